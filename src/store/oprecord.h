// The record of operations: one row for every command that writes, in the
// same transaction as its writes, saying when, who, at which desk, what and
// with which record numbers, plate and amounts. Each row carries the hash of
// the row before it and its own, so a row removed, altered or moved is
// found by walking the chain. The program only ever appends to it.
#pragma once

#include "database.h"

#include <QDateTime>
#include <QStringList>

namespace store {

struct RecordEntry {
    QString command;      // the command in the operator's words, e.g. "租车"
    QStringList numbers;  // the record numbers it touched
    QString plate;        // the vehicle's plate, when one
    QStringList amounts;  // the amounts it stored, as "名称：金额"
    QDateTime moment;     // invalid: now
};

// The table and its columns in order.
QString recordTable();
QStringList recordColumns();
// The statement that makes the table when it is absent (the file's text;
// the server translates it).
QString recordTableSql();
Status createRecordTable(Database& db);

// The operator whose name goes into rows appended from now on; empty while
// sign-in is off. The desk is this machine's host name.
void setRecordOperator(const QString& name);
QString recordOperator();
QString recordDesk();

// One amount as the record stores it.
QString recordAmount(const QString& name, const QString& amount);

// Appends one row inside the caller's open transaction (it opens none of its
// own), chained to the last row read in that same transaction; the table is
// made first when absent. A rollback of the caller's transaction takes the
// row with it.
Status appendRecord(Database& db, const RecordEntry& entry);

// Walks the chain from its first row. *where is empty when it is whole, else
// the sentence that says at which sequence number it breaks and how (rows
// deleted, a row altered, rows moved). *rows (optional) gets the row count.
Status verifyRecord(Database& db, QString* where, int* rows = nullptr);
// The same check, which also holds the record to the last row a check at
// this desk found ("number:hash", empty: none): a row removed from the end
// since then is found too. *tail gets the last row now (empty: no rows).
Status verifyRecord(Database& db, const QString& checkedBefore, QString* where, int* rows, QString* tail);

// The hash a row holds: SHA-256 (hex) of the previous row's hash and the
// row's fields in a fixed order.
QString recordHash(const QString& previous, const QStringList& fields);

} // namespace store
