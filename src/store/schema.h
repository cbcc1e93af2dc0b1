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

int tableCount();
// The table names quoted for an SQL IN list.
QString tableNameList();

Status createTables(Database& db);
// Seed lists of a fresh installation: regions, colours, fuel types,
// service-life bands, a few types with brands and models, and a small
// catalogue of violations and damage items.
Status seed(Database& db);

} // namespace store::schema
