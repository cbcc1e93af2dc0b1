#include "pageprinter.h"
#include "dialogs.h"
#include "savefile.h"

#include <QDir>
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

void printSequence(Dialogs* dialogs, PagePrinter* printer, const QString& question, const QString& pdfName,
                   const DrawPage& draw)
{
    if (!dialogs->question(kTitle, question))
        return;
    if (!printOnce(dialogs, printer, pdfName, draw))
        return;
    if (dialogs->question(kTitle, QStringLiteral("需要打印第二份吗？    ")))
        printOnce(dialogs, printer, pdfName, draw);
}

} // namespace printing
