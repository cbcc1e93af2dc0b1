// Tables, columns and seed rows of the rental database.
#pragma once

#include "database.h"

#include <QStringList>

namespace store::schema {

struct Table {
    QString name;
    QStringList columns;
};

// Every table in creation order with its columns in order.
const QList<Table>& tables();
// A column holds JPEG bytes (blob) rather than text.
bool isPhotoColumn(const QString& table, const QString& column);
// The columns of a table as the file stores them: text first, photos last.
// A row's text is then read without walking its photos' pages; statements
// name their columns, so results keep the listed order.
QStringList storedColumns(const Table& table);

int tableCount();
// The table names quoted for an SQL IN list.
QString tableNameList();

Status createTables(Database& db);
// The indexes of the tables; those a database already has are kept, so an
// older database gets the ones added since (one transaction).
Status createIndexes(Database& db);
// Rebuilds each table of an older database that stores a photo before
// text, keeping rows, row ids and indexes, in one transaction; rows move one
// at a time into the pages they leave, so the file does not double.
// rebuilt (optional) gets the names of the tables rebuilt.
Status storePhotosLast(Database& db, QStringList* rebuilt = nullptr);
// Every table stores its columns as storedColumns() lists them.
bool hasCurrentLayout(Database& db);
// The archive of printed pages (table hetongcundang: 名称, 打印时间 as
// "yyyy-mm-dd hh:nn:ss", 页面 the PDF bytes), kept inside the encrypted
// database rather than as plain files. It is no table of the business
// listed above; it is created when absent, so databases of earlier versions
// get it at their first open.
Status createArchiveTable(Database& db);

// Seed lists of a fresh installation: regions, colours, fuel types,
// service-life bands, a few types with brands and models, and a small
// catalogue of violations and damage items.
Status seed(Database& db);

} // namespace store::schema
