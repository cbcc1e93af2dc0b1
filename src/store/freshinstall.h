// What a fresh installation's file holds besides its tables: its indexes and
// its seed rows, read from a new file the store makes for the purpose, so
// other backends start from exactly what the file starts from.
#pragma once

#include "database.h"

#include <QList>
#include <QStringList>
#include <QVariantList>

namespace store::fresh {

struct Index {
    QString name;
    QString table;
    QStringList columns;
};

struct Row {
    QString table;
    QStringList columns;
    QVariantList values;
};

struct Contents {
    QList<Index> indexes;   // in creation order
    QList<Row> rows;        // table by table in the schema's order, rows in insertion order
};

// The contents of a new file (made once per process in a temporary folder
// and removed at once).
Status contents(Contents* out);

} // namespace store::fresh
