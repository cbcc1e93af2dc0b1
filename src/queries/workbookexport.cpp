#include "workbookexport.h"
#include "resultmodel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <xlsxwriter.h>

namespace queries {

namespace {

QString libraryError(lxw_error e) { return QString::fromUtf8(lxw_strerror(e)); }

// The mode a new file gets from open(2) with 0666 under the user's umask.
// Read from the process status rather than by setting and restoring the
// umask, which would open a moment in which other threads create files
// with a mask of 0. Unreadable: owner-only.
mode_t ordinaryFileMode()
{
    mode_t mask = 077;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint m = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = mode_t(m);
                break;
            }
        }
    }
    return 0666 & ~mask;
}

// A text's width in the spreadsheet's units (the width of "0"): wide
// characters (Chinese, full-width punctuation) take two.
int displayWidth(const QString& text)
{
    int width = 0;
    for (const QChar ch : text)
        if (!ch.isLowSurrogate())
            width += ch.unicode() >= 0x2e80 ? 2 : 1;
    return width;
}

// The width of a fitted column whose widest text is that wide: a little
// room beside it; a very long text does not make a column wider than a
// screen.
int columnWidthFor(int widestText) { return qBound(8, widestText + 2, 100); }

} // namespace

QByteArray fitCell(const QByteArray& utf8, bool* wasCut)
{
    if (wasCut)
        *wasCut = false;
    // A UTF-8 text never has more UTF-16 units than bytes.
    if (utf8.size() <= kCellLimit)
        return utf8;
    QString text = QString::fromUtf8(utf8);
    if (text.size() <= kCellLimit)
        return utf8;
    qsizetype end = kCellLimit;
    if (text.at(end - 1).isHighSurrogate())
        --end; // the pair would be split: it goes whole
    text.truncate(end);
    if (wasCut)
        *wasCut = true;
    return text.toUtf8();
}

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
        // A result with width samples gets columns that fit what they hold,
        // set once every row is written; the others as wide as their titles.
        const bool fit = !model.widthSamples().isEmpty();
        QList<int> widest(titles.size(), 0);
        for (int c = 0; c < titles.size(); ++c) {
            worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c].toUtf8().constData(), bold);
            if (fit)
                widest[c] = displayWidth(titles[c]);
            else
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
                    // A text longer than a cell holds is cut rather than
                    // failing the whole export; the caller names the cells.
                    bool wasCut = false;
                    const QByteArray cell = fitCell(texts[c], &wasCut);
                    if (fit && c < widest.size())
                        widest[c] = qMax(widest[c], displayWidth(QString::fromUtf8(cell)));
                    if (wasCut)
                        out.cut.append({row, c});
                    const lxw_error e = worksheet_write_string(sheet, lxw_row_t(row + 1), lxw_col_t(c),
                                                               cell.constData(), nullptr);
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
        for (int c = 0; fit && c < widest.size(); ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), columnWidthFor(widest[c]), nullptr);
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
    // The staged name was created private to us; the workbook is an
    // ordinary file of the user's and gets what the umask allows, never more.
    if (::chmod(stagedName.constData(), ordinaryFileMode()) != 0) {
        out.error = QString::fromLocal8Bit(std::strerror(errno));
        return out;
    }
    if (std::rename(stagedName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        out.error = QString::fromLocal8Bit(std::strerror(errno));
        return out;
    }
    staged.setAutoRemove(false); // renamed away
    out.ok = true;
    return out;
}

} // namespace queries
