// Writes a query result as an .xlsx workbook: one sheet, row 1 the column
// titles, then one row per record with the texts the grid shows. The file
// is written under a temporary name beside the target and renamed into
// place, so a failed or cancelled export leaves no partial file. The
// workbook gets the permissions the user's umask gives a new file.
#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace queries {

class ResultModel;

// A cell of the result that was longer than a spreadsheet cell holds.
struct CutCell {
    int row = 0;    // the result's row, from 0
    int column = 0; // the result's column, from 0
};

struct ExportOutcome {
    bool ok = false;
    bool cancelled = false;
    QString error;       // why the file could not be written
    QList<CutCell> cut;  // cells written cut at kCellLimit characters
};

// The most characters (UTF-16 units) a spreadsheet cell holds.
constexpr int kCellLimit = 32767;

// The text cut to at most kCellLimit UTF-16 units, never inside a surrogate
// pair; the text itself when it fits.
QByteArray fitCell(const QByteArray& utf8, bool* wasCut = nullptr);

// progress(done, total) is called now and then; returning false cancels.
ExportOutcome exportWorkbook(const ResultModel& model, const QString& sheetName, const QString& file,
                             const std::function<bool(int done, int total)>& progress = {});

} // namespace queries
