#include "pageprinter.h"
#include "dialogs.h"
#include "savefile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QBuffer>
#include <QPrinterInfo>

namespace {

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
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return QStringLiteral("本机没有安装打印机");
    QPrinter printer(info, QPrinter::HighResolution);
    return paint(printer, draw);
}

QString QtPagePrinter::savePdf(const QString& file, const DrawPage& draw)
{
    // Drawn in memory, then written whole through a staged file, so a
    // failed write leaves no broken PDF and is reported.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(1200);
        QPainter painter;
        if (!painter.begin(&writer))
            return QStringLiteral("无法生成PDF文件");
        draw(painter, writer.resolution() / 25.4);
        if (!painter.end())
            return QStringLiteral("无法生成PDF文件");
    }
    return files::writeWhole(file, pdf);
}

namespace printing {

namespace {

QString& archiveRoot()
{
    static QString root;
    return root;
}

// Keeps file names to what every file system takes.
QString safeName(QString name)
{
    static const QString bad = QStringLiteral("/\\:*?\"<>|");
    for (QChar& ch : name)
        if (bad.contains(ch) || ch.unicode() < 32)
            ch = QLatin1Char('_');
    return name.trimmed();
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
    return false;
}

} // namespace

void setArchiveFolder(const QString& folder) { archiveRoot() = folder; }
QString archiveFolder() { return archiveRoot(); }

QString archivePath(const QString& name, const QDate& date)
{
    return QDir(archiveRoot()).filePath(QStringLiteral("%1/%2/%3.pdf")
                                            .arg(date.year(), 4, 10, QLatin1Char('0'))
                                            .arg(date.month(), 2, 10, QLatin1Char('0'))
                                            .arg(safeName(name)));
}

QString archivePage(const QString& name, const DrawPage& draw)
{
    if (archiveRoot().isEmpty())
        return {};
    const QString target = archivePath(name, QDate::currentDate());
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return QStringLiteral("无法建立存档文件夹 %1").arg(QFileInfo(target).absolutePath());
    // Drawn into a staged file and renamed into place, so an archive file is
    // either the whole page or absent.
    const QString staged = target + QStringLiteral(".part");
    QFile::remove(staged);
    QString error = QtPagePrinter().savePdf(staged, draw);
    if (error.isEmpty() && QFileInfo(staged).size() == 0)
        error = QStringLiteral("写入失败");
    if (error.isEmpty()) {
        QFile::remove(target);
        if (!QFile::rename(staged, target))
            error = QStringLiteral("无法写入 %1").arg(target);
    }
    if (!error.isEmpty())
        QFile::remove(staged);
    return error;
}

QStringList findArchived(const QString& prefix)
{
    if (archiveRoot().isEmpty() || prefix.isEmpty())
        return {};
    QList<QFileInfo> found;
    QDirIterator it(archiveRoot(), {safeName(prefix) + QStringLiteral("*.pdf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        found << it.fileInfo();
    }
    std::sort(found.begin(), found.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    QStringList paths;
    for (const QFileInfo& f : found)
        paths << f.absoluteFilePath();
    return paths;
}

void printSequence(Dialogs* dialogs, PagePrinter* printer, const QString& question, const QString& pdfName,
                   const DrawPage& draw, const QString& archiveName)
{
    if (!dialogs->question(kTitle, question))
        return;
    // The archive copy never stops the print: a failure is told once.
    const QString archiveError = archivePage(archiveName.isEmpty() ? pdfName : archiveName, draw);
    if (!archiveError.isEmpty())
        dialogs->message(kTitle, QStringLiteral("本页未能存入合同存档：%1    ").arg(archiveError));
    if (!printOnce(dialogs, printer, pdfName, draw))
        return;
    if (dialogs->question(kTitle, QStringLiteral("需要打印第二份吗？    ")))
        printOnce(dialogs, printer, pdfName, draw);
}

} // namespace printing
