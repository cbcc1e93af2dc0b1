// Prints a page straight to the default printer, or into a PDF file.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class QPainter;

// Draws one page; dotsPerMm converts millimetres to the device's dots.
using DrawPage = std::function<void(QPainter& painter, double dotsPerMm)>;

class PagePrinter {
public:
    virtual ~PagePrinter() = default;
    // One copy on the default printer; empty text on success, else why not.
    virtual QString printPage(const DrawPage& draw) = 0;
    // The page as an A4 PDF file; empty text on success.
    virtual QString savePdf(const QString& file, const DrawPage& draw) = 0;
};

class QtPagePrinter : public PagePrinter {
public:
    QString printPage(const DrawPage& draw) override;
    QString savePdf(const QString& file, const DrawPage& draw) override;
};

class Dialogs;

namespace printing {

// The print sequence of every printed page: ask, print one copy, offer a
// second. Where no printer works the operator is told and may save the page
// as a PDF file instead. Every page the operator agreed to print is also
// kept as a PDF in the archive (see setArchiveFolder) under archiveName
// (pdfName when empty), e.g. its record number and page title.
void printSequence(Dialogs* dialogs, PagePrinter* printer, const QString& question, const QString& pdfName,
                   const DrawPage& draw, const QString& archiveName = {});

// The archive of printed pages: <folder>/<yyyy>/<mm>/<name>.pdf. Empty (the
// default) keeps no archive.
void setArchiveFolder(const QString& folder);
QString archiveFolder();
// Where a page named name printed at moment goes in the archive.
QString archivePath(const QString& name, const QDate& date);
// Writes the page into the archive through a staged file; empty text on
// success, else why not. A page already archived under the same name is
// replaced.
QString archivePage(const QString& name, const DrawPage& draw);
// The archived pages whose names start with prefix, newest first.
QStringList findArchived(const QString& prefix);

} // namespace printing
