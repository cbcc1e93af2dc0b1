#include "workbookexport.h"
#include "resultmodel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

namespace queries {

namespace {

QString libraryError(lxw_error e) { return QString::fromUtf8(lxw_strerror(e)); }

} // namespace

ExportOutcome exportWorkbook(const ResultModel& model, const QString& sheetName, const QString& file,
                             const std::function<bool(int, int)>& progress)
{
    ExportOutcome out;
    const QFileInfo target(file);
    // Reserve a temporary name in the target's folder: the rename into
    // place then stays on one file system.
    QTemporaryFile staged(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    if (!staged.open()) {
        out.error = staged.errorString();
        return out;
    }
    staged.close();
    const QByteArray stagedName = QFile::encodeName(staged.fileName());

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(stagedName.constData(), &options);
    if (!book) {
        out.error = QStringLiteral("无法创建工作簿");
        return out;
    }
    const QByteArray name = sheetName.toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book, name.constData());
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);

    bool cancelled = false;
    QString writeError;
    if (!sheet) {
        writeError = QStringLiteral("无法创建工作表");
    } else {
        const QStringList titles = model.titles();
        for (int c = 0; c < titles.size(); ++c) {
            worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c].toUtf8().constData(), bold);
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), qMax(8, int(titles[c].size()) * 2 + 2), nullptr);
        }
        const int total = model.rowCount();
        if (progress && !progress(0, total))
            cancelled = true;
        store::Status s;
        if (!cancelled)
            s = model.walk([&](int row, const QList<QByteArray>& texts) {
                for (int c = 0; c < texts.size(); ++c) {
                    if (texts[c].isEmpty())
                        continue;
                    const lxw_error e = worksheet_write_string(sheet, lxw_row_t(row + 1), lxw_col_t(c),
                                                               texts[c].constData(), nullptr);
                    if (e != LXW_NO_ERROR) {
                        writeError = libraryError(e);
                        return false;
                    }
                }
                if (progress && (row + 1) % 500 == 0 && !progress(row + 1, total)) {
                    cancelled = true;
                    return false;
                }
                return true;
            });
        if (!s)
            writeError = s.error();
        // A cancel up to the last row still leaves no file.
        if (!cancelled && writeError.isEmpty() && progress && !progress(total, total))
            cancelled = true;
    }
    const lxw_error closed = workbook_close(book);
    if (cancelled) {
        out.cancelled = true;
        return out; // the staged file goes with its QTemporaryFile
    }
    if (!writeError.isEmpty() || closed != LXW_NO_ERROR) {
        out.error = writeError.isEmpty() ? libraryError(closed) : writeError;
        return out;
    }
    if (std::rename(stagedName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        out.error = QString::fromLocal8Bit(std::strerror(errno));
        return out;
    }
    staged.setAutoRemove(false); // renamed away
    // The staged name was private to us; the workbook is an ordinary file.
    QFile::setPermissions(target.absoluteFilePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    out.ok = true;
    return out;
}

} // namespace queries
