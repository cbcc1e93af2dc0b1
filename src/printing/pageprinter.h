// Prints a page straight to the default printer, or into a PDF file.
#pragma once

#include <QDateTime>
#include <QList>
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

class Shell;
namespace store { class Database; }

namespace printing {

// The print sequence of every printed page: ask, print one copy, offer a
// second. Where no printer works the operator is told and may save the page
// as a PDF file instead. Every page the operator agreed to print is also
// kept in the archive (see openArchive) under archiveName (pdfName when
// empty), e.g. its record number and page title; a print on request (see
// onRequest) is archived as archiveName + "_未确认".
void printSequence(Dialogs* dialogs, PagePrinter* printer, const QString& question, const QString& pdfName,
                   const DrawPage& draw, const QString& archiveName = {});

// Runs print, the toolbar's print of the desk shown, as a print on request:
// the desk has not confirmed what it prints, so its pages are archived
// under a name that says so and never stand for a confirmed record's page.
void onRequest(const std::function<void()>& print);

// The archive of printed pages lives in the encrypted database (a table of
// its own, written in a statement of its own after each page is drawn).
// openArchive creates the table when absent, moves the plain PDF files that
// earlier versions kept in <dataFolder>/archive into it once (deleting each
// file once its row is written) and removes viewer copies that an earlier
// run left in <dataFolder>/archive-view. Empty text on success, else why
// not; a null database keeps no archive.
QString openArchive(store::Database* db, const QString& dataFolder);
// The folder of the viewer's owner-only copies, empty without an archive.
QString viewFolder();

// One archived page.
struct ArchivedPage {
    qint64 id = 0;
    QString name;   // record number and page title, e.g. "【租】202403050001_汽车租赁合同"
    QString moment; // "yyyy-mm-dd hh:nn:ss"
};

// Draws the page into the archive, stamped with moment (now when invalid);
// empty text on success, else why not. Earlier pages of the same name stay.
QString archivePage(const QString& name, const DrawPage& draw, const QDateTime& moment = {});
// The archived pages whose names start with prefix: pages of confirmed
// records first, then those printed on request, each newest first.
QList<ArchivedPage> findArchived(const QString& prefix);
// The PDF bytes of an archived page; empty when there is none.
QByteArray archivedPdf(qint64 id);
// Writes an archived page to an owner-only (0600) file in the owner-only
// view folder for the viewer; the file's path, or empty text and error set.
// The copies are removed when the program ends and at the next start.
QString viewCopy(const ArchivedPage& page, QString* error);
// "打开合同存档" for the record numbered number: the newest page of the
// record goes to the viewer through an owner-only copy; a record without
// pages, or a copy that cannot be written, is told to the operator.
void openArchived(const QString& number, Shell* shell, Dialogs* dialogs);

} // namespace printing
