// Prints a page straight to the default printer, or into a PDF file.
#pragma once

#include <QString>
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
// as a PDF file instead.
void printSequence(Dialogs* dialogs, PagePrinter* printer, const QString& question, const QString& pdfName,
                   const DrawPage& draw);

} // namespace printing
