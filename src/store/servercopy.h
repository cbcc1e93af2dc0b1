// The copy of an installation's database file onto an empty database on a
// PostgreSQL server: every row of every table of ours, in one transaction,
// checked against the file before it is committed.
#pragma once

#include "database.h"

#include <QList>
#include <QString>
#include <functional>

namespace store::pg {

struct CopiedTable {
    QString table;
    qint64 rows = 0;
    qint64 bytes = 0;  // of the values copied
};

struct CopyReport {
    QList<CopiedTable> tables;
    qint64 rows = 0;
    qint64 bytes = 0;        // of the values copied
    qint64 serverBytes = 0;  // the server database's size after the copy
    qint64 milliseconds = 0;
    QString serverName;
};

// Copies every table of ours from the open file to the server conninfo
// names: the schema is laid out and every row inserted with its row id
// (identity values kept, rows in row id order, photos byte for byte), the
// row id counters moved past the largest copied, and each table's rows
// read back and compared with the file's (row count and a checksum over
// every cell) before the one transaction commits. A server database that
// holds tables already (ours with rows, or another program's), an
// unreachable server or a failed step leaves the server as it was.
// say (optional) gets the progress, a line at a time.
Status copyFileToServer(Database& file, const QString& conninfo, const std::function<void(const QString&)>& say,
                        CopyReport* report);

// A row-order independent checksum of a table's rows: each row's cells
// (null, or the bytes of the text or blob) hashed, the row hashes summed.
// Computed the same way over the file's and the server's rows.
class TableChecksum {
public:
    void add(const QVariantList& row);
    qint64 rows() const { return rows_; }
    bool operator==(const TableChecksum& o) const { return rows_ == o.rows_ && a_ == o.a_ && b_ == o.b_; }
    bool operator!=(const TableChecksum& o) const { return !(*this == o); }

private:
    qint64 rows_ = 0;
    quint64 a_ = 0;
    quint64 b_ = 0;
};

} // namespace store::pg
