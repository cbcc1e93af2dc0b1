// The standing questions of the combined query panel: one statement per
// query code, with its columns, conditions and order.
#pragma once

#include "resultmodel.h"

#include <QDateTime>

namespace queries {

// Codes of the four choice groups by item, and the two period codes.
QString queryCode(int group, int item);   // group 0..3 ("状态查询" .. "业务查询")
QString periodCode(int businessItem);     // "T10_4_1_1" or "T10_4_2_1"

// The statement of a code. period is the period text of the two period
// codes; now is the moment the overdue rentals are measured against.
// An unknown code gives a query with an empty code.
ResultQuery standingQuery(const QString& code, const QString& period = {}, const QDateTime& now = {});

// The columns of the current row that give the renter number and the
// plate, empty when the code gives none.
// The code's rows read the record of operations (the record itself, or who
// rented, returned or settled).
bool readsRecord(const QString& code);
// Makes the record's table and its index by command and number when a
// file has them not yet (a file's record joins it at its first write).
store::Status prepareRecord(store::Database& db);

QString renterColumnOf(const QString& code);
QString plateColumnOf(const QString& code);

} // namespace queries
