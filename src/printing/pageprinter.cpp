/*
 * Sends a page-drawing function to the default printer or into an A4 PDF, and keeps an archive of
 * printed pages as PDF bytes in the hetongcundang table. The shared state is one Archive record.
 * openArchive sets it up first: it sets the database and the folder for viewer copies, clears old
 * copies, and moves PDF files from older runs into the table. printSequence asks the operator,
 * stores the archive copy (marked unconfirmed inside onRequest), prints once and offers a second
 * copy; when printing fails, it offers saving as PDF instead. findArchived, viewCopy and
 * openArchived read pages back and write an owner-only copy for an outside viewer.
 */
#include "pageprinter.h"
#include "database.h"
#include "dialogs.h"
#include "query.h"
#include "savefile.h"
#include "schema.h"
#include "shell.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QBuffer>
#include <QCoreApplication>
#include <QPrinterInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Full-page mode puts the painter's origin at the paper's corner, where the page drawers measure
// from. resolution / 25.4 turns dots per inch into dots per millimetre.
QString paint(QPrinter& printer, const DrawPage& draw)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("打印机无法使用");
    draw(painter, printer.resolution() / 25.4);
    if (!painter.end())
        return QStringLiteral("打印失败");
    return {};
}

} // namespace

QString QtPagePrinter::printPage(const DrawPage& draw)
{
    // With no default printer, nothing is drawn and the message is returned; printOnce then offers
    // the PDF.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return QStringLiteral("本机没有安装打印机");
    QPrinter printer(info, QPrinter::HighResolution);
    return paint(printer, draw);
}

namespace {

// The page as an A4 PDF in memory; empty and error set on failure.
QByteArray pdfBytes(const DrawPage& draw, QString* error)
{
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 1200 dpi the drawing gets 1200 / 25.4 ≈ 47.24 dots per mm, and zero margins keep its
        // origin at the paper's corner.
        writer.setResolution(1200);
        QPainter painter;
        // The comma operator runs draw only after begin succeeded and then tests end. A failure at
        // either step gives empty bytes.
        if (!painter.begin(&writer) || (draw(painter, writer.resolution() / 25.4), !painter.end())) {
            *error = QStringLiteral("无法生成PDF文件");
            return {};
        }
    }
    // An end that reports success but leaves no bytes still counts as a failure.
    if (pdf.isEmpty())
        *error = QStringLiteral("无法生成PDF文件");
    return pdf;
}

} // namespace

QString QtPagePrinter::savePdf(const QString& file, const DrawPage& draw)
{
    // Drawn in memory, then written whole through a staged file, so a
    // failed write leaves no broken PDF and is reported.
    QString error;
    const QByteArray pdf = pdfBytes(draw, &error);
    if (pdf.isEmpty())
        return error;
    return files::writeWhole(file, pdf);
}

namespace printing {

namespace {

// When db is null, archiving is off: archivePage returns empty text and the readers find nothing.
// When views is empty, no viewer copy is written. onRequest counts nested onRequest calls; while
// it is above zero, archived names get kUnconfirmed.
struct Archive {
    store::Database* db = nullptr;
    QString views;   // the folder of the viewer's copies
    int onRequest = 0;
};

Archive& archive()
{
    // A function-local static, so every function here shares one record.
    static Archive a;
    return a;
}

// Suffix for pages printed inside onRequest; findArchived sorts names that end with it after all
// others.
const QString kUnconfirmed = QStringLiteral("_未确认");

// Keeps file names to what every file system takes.
QString safeName(QString name)
{
    // Each listed character and each control character below 32 becomes an underscore, then outer
    // spaces are trimmed: " A/B:1 " becomes "A_B_1".
    static const QString bad = QStringLiteral("/\\:*?\"<>|");
    for (QChar& ch : name)
        if (bad.contains(ch) || ch.unicode() < 32)
            ch = QLatin1Char('_');
    return name.trimmed();
}

QString momentText(const QDateTime& moment) { return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// An owner-only folder: made 0700, or set to it when it is there.
bool privateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // An existing path (EEXIST) is accepted, and chmod then sets owner-only access either way.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return ::chmod(path.constData(), 0700) == 0;
}

// Writes bytes owner-only (0600) from the first byte, through a staged file
// renamed into place; empty text on success.
QString writePrivate(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray staged = target + ".part";
    ::unlink(staged.constData());
    // O_EXCL with mode 0600 creates a fresh file that is owner-only from its creation, and never
    // opens an existing one.
    const int fd = ::open(staged.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)));
    qsizetype done = 0;
    // Writes until every byte is out, retrying calls interrupted by EINTR. Any other failure, or a
    // zero-byte write, stops the loop with done short.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    const bool whole = done == bytes.size() && ::fsync(fd) == 0;
    // errno from a failed write or fsync is kept before close can change it. When those succeeded
    // and only rename failed, rename's errno is reported instead.
    const int saved = errno;
    ::close(fd);
    // The rename happens only after the whole file is written and synced, so the target holds
    // either its old contents or the complete new ones.
    if (!whole || ::rename(staged.constData(), target.constData()) != 0) {
        ::unlink(staged.constData());
        return QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path),
                                                   QString::fromLocal8Bit(std::strerror(whole ? errno : saved)));
    }
    return {};
}

void removeViewCopies()
{
    // Removes every file in the views folder, hidden and system files included, but not
    // subfolders. An empty views path does nothing.
    const QString folder = archive().views;
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}

// Moves the plain PDF files of earlier versions into the table, deleting
// each once its row is in the database; a file whose row is already there
// (a run killed between the two) is only deleted.
QString moveOldArchive(store::Database& db, const QString& folder)
{
    // With no old folder there is nothing to move, and this is no error.
    if (!QFileInfo(folder).isDir())
        return {};
    QStringList failed;
    QDirIterator it(folder, {QStringLiteral("*.pdf"), QStringLiteral("*.part")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QFileInfo info = it.fileInfo();
        // Leftover staged files are deleted and not imported.
        if (info.suffix() == QLatin1String("part")) {
            QFile::remove(file); // a page whose writing was cut short
            continue;
        }
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            failed << file;
            continue;
        }
        const QByteArray pdf = in.readAll();
        in.close();
        const QString name = info.completeBaseName();
        // The row's name is the file name without its last suffix ("123_合同.pdf" gives "123_合同"),
        // and its print time is the file's modification time.
        const QString moment = momentText(info.lastModified());
        QVariant there;
        // The check on name, time and bytes together makes a rerun after an interruption skip the
        // insert.
        store::Status s = db.scalar(QStringLiteral("SELECT count(*) FROM hetongcundang WHERE 名称 = ? AND 打印时间 = ? AND 页面 = ?"),
                                    {name, moment, pdf}, &there);
        if (s && there.toInt() == 0)
            s = db.exec(QStringLiteral("INSERT INTO hetongcundang (名称, 打印时间, 页面) VALUES (?, ?, ?)"), {name, moment, pdf});
        // A file that fails stays on disk, so the next openArchive tries it again; only the first
        // failed path is named in the error.
        if (!s || !QFile::remove(file))
            failed << file;
    }
    // The emptied month and year folders, then the folder itself.
    QDirIterator dirs(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList found;
    while (dirs.hasNext())
        found << dirs.next();
    // Longest paths first, so subfolders go before their parents. rmdir removes only empty
    // folders, so folders still holding failed files stay.
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& d : found)
        QDir().rmdir(d);
    QDir().rmdir(folder);
    if (!failed.isEmpty())
        return QStringLiteral("以前的合同存档文件未能移入数据库：%1").arg(QDir::toNativeSeparators(failed.first()));
    return {};
}

const QString kTitle = QStringLiteral("提示信息");

// One copy; false when nothing could be printed (the operator was told and
// offered the PDF file).
bool printOnce(Dialogs* dialogs, PagePrinter* printer, const QString& pdfName, const DrawPage& draw)
{
    const QString error = printer->printPage(draw);
    if (error.isEmpty())
        return true;
    if (!dialogs->question(kTitle, QStringLiteral("无法打印：%1。\n是否将本页保存为PDF文件？    ").arg(error)))
        return false;
    QString file = dialogs->saveFile(QStringLiteral("保存为PDF文件"), QStringLiteral("PDF文件 (*.pdf)"),
                                     QDir::home().filePath(pdfName + QStringLiteral(".pdf")));
    if (file.isEmpty())
        return false;
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    const QString pdfError = printer->savePdf(file, draw);
    dialogs->message(kTitle, pdfError.isEmpty() ? QStringLiteral("已保存为PDF文件：%1    ").arg(QDir::toNativeSeparators(file))
                                                : QStringLiteral("无法保存PDF文件：%1").arg(pdfError));
    // False even after the PDF was saved, so printSequence offers no second copy.
    return false;
}

} // namespace

QString openArchive(store::Database* db, const QString& dataFolder)
{
    Archive& a = archive();
    // Runs before views is reset, so calling openArchive again also clears copies in the previous
    // folder.
    removeViewCopies();
    a.db = db;
    a.views.clear();
    if (!db)
        return {};
    a.views = QDir(dataFolder).filePath(QStringLiteral("archive-view"));
    // The end-of-application cleanup is registered once per process, however often openArchive
    // runs; it clears whatever folder is current at that time.
    static bool cleanAtEnd = false;
    if (!cleanAtEnd) {
        qAddPostRoutine(removeViewCopies);
        cleanAtEnd = true;
    }
    if (QFileInfo(a.views).isDir())
        removeViewCopies(); // copies an earlier run left
    // An unopened database keeps its pointer but skips table creation and the move; archivePage
    // creates the table later.
    if (!db->isOpen())
        return {};
    if (const store::Status s = store::schema::createArchiveTable(*db); !s)
        return s.error();
    return moveOldArchive(*db, QDir(dataFolder).filePath(QStringLiteral("archive")));
}

QString viewFolder() { return archive().views; }

// Leave's destructor decrements the count even if print throws, so nested calls keep it balanced.
void onRequest(const std::function<void()>& print)
{
    ++archive().onRequest;
    struct Leave {
        ~Leave() { --archive().onRequest; }
    } leave;
    print();
}

// With archiving off this reports success. An invalid moment is replaced by the current time.
QString archivePage(const QString& name, const DrawPage& draw, const QDateTime& moment)
{
    store::Database* db = archive().db;
    if (!db)
        return {};
    if (!db->isOpen())
        return QStringLiteral("数据库未打开");
    QString error;
    const QByteArray pdf = pdfBytes(draw, &error);
    if (pdf.isEmpty())
        return error;
    // Created here too, for a database opened after openArchive ran.
    store::Status s = store::schema::createArchiveTable(*db);
    if (s)
        s = db->exec(QStringLiteral("INSERT INTO hetongcundang (名称, 打印时间, 页面) VALUES (?, ?, ?)"),
                     {name, momentText(moment.isValid() ? moment : QDateTime::currentDateTime()), pdf});
    return s ? QString() : s.error();
}

QList<ArchivedPage> findArchived(const QString& prefix)
{
    QList<ArchivedPage> pages;
    store::Database* db = archive().db;
    if (!db || !db->isOpen() || prefix.isEmpty())
        return pages;
    // substr(名称, -n) takes the last n characters (n is the suffix length). The comparison yields 0
    // or 1, so names without the unconfirmed suffix sort first, then the newest print time, then
    // the newest row.
    store::Query q(db);
    // Names are compared as text: substr rather than LIKE, whose % and _
    // would be wildcards in a record number.
    q.setSql(QStringLiteral("SELECT _rowid_ AS id, 名称, 打印时间 FROM hetongcundang WHERE substr(名称, 1, ?) = ? "
                            "ORDER BY (substr(名称, -%1) = ?), 打印时间 DESC, _rowid_ DESC")
                 .arg(kUnconfirmed.size()),
             {int(prefix.size()), prefix, kUnconfirmed});
    if (!q.open())
        return pages;
    for (q.first(); !q.eof(); q.next())
        pages.append({q.value(QStringLiteral("id")).toLongLong(), q.text(QStringLiteral("名称")),
                      q.text(QStringLiteral("打印时间"))});
    return pages;
}

QByteArray archivedPdf(qint64 id)
{
    store::Database* db = archive().db;
    if (!db || !db->isOpen())
        return {};
    store::Query q(db);
    q.setSql(QStringLiteral("SELECT 页面 FROM hetongcundang WHERE _rowid_ = ?"), {id});
    // A failed query or a missing row gives empty bytes, which viewCopy reports as a missing page.
    if (!q.open() || q.rowCount() == 0)
        return {};
    q.first();
    return q.blob(QStringLiteral("页面"));
}

QString viewCopy(const ArchivedPage& page, QString* error)
{
    const QByteArray pdf = archivedPdf(page.id);
    if (pdf.isEmpty()) {
        *error = QStringLiteral("存档中没有这一页");
        return {};
    }
    const QString folder = archive().views;
    if (folder.isEmpty() || !privateFolder(folder)) {
        *error = QStringLiteral("无法建立文件夹 %1").arg(QDir::toNativeSeparators(folder));
        return {};
    }
    // A page opened again reuses the same file name, and the rename replaces the earlier copy.
    const QString path = QDir(folder).filePath(safeName(page.name) + QStringLiteral(".pdf"));
    *error = writePrivate(path, pdf);
    return error->isEmpty() ? path : QString();
}

void openArchived(const QString& number, Shell* shell, Dialogs* dialogs)
{
    // The trailing underscore keeps record 12 from matching pages of record 123. The first page
    // found is the newest confirmed one when one exists.
    const QList<ArchivedPage> found = findArchived(number + QLatin1Char('_'));
    if (found.isEmpty())
        return dialogs->message(kTitle, QStringLiteral("记录%1没有已打印的合同存档！    ").arg(number));
    QString error;
    const QString copy = viewCopy(found.first(), &error);
    if (copy.isEmpty())
        return dialogs->message(kTitle, QStringLiteral("无法打开合同存档：%1    ").arg(error));
    openOrTell(*shell, *dialogs, copy);
}

void printSequence(Dialogs* dialogs, PagePrinter* printer, const QString& question, const QString& pdfName,
                   const DrawPage& draw, const QString& archiveName)
{
    if (!dialogs->question(kTitle, question))
        return;
    // The archive copy never stops the print: a failure is told once.
    QString name = archiveName.isEmpty() ? pdfName : archiveName;
    if (archive().onRequest > 0)
        name += kUnconfirmed;
    // The page is archived before printing, so it is stored even when printing then fails or is
    // declined.
    const QString archiveError = archivePage(name, draw);
    if (!archiveError.isEmpty())
        dialogs->message(kTitle, QStringLiteral("本页未能存入合同存档：%1    ").arg(archiveError));
    if (!printOnce(dialogs, printer, pdfName, draw))
        return;
    // A second copy is offered only after the first one printed.
    if (dialogs->question(kTitle, QStringLiteral("需要打印第二份吗？    ")))
        printOnce(dialogs, printer, pdfName, draw);
}

} // namespace printing
