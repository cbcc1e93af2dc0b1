// Writes a query result as an .xlsx workbook: one sheet, row 1 the column
// titles, then one row per record with the texts the grid shows. The file
// is written under a temporary name beside the target and renamed into
// place, so a failed or cancelled export leaves no partial file.
#pragma once

#include <QString>
#include <functional>

namespace queries {

class ResultModel;

struct ExportOutcome {
    bool ok = false;
    bool cancelled = false;
    QString error;  // why the file could not be written
};

// progress(done, total) is called now and then; returning false cancels.
ExportOutcome exportWorkbook(const ResultModel& model, const QString& sheetName, const QString& file,
                             const std::function<bool(int done, int total)>& progress = {});

} // namespace queries
