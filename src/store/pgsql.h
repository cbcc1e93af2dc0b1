// The store's statements and schema on a PostgreSQL server: the statement
// texts the program writes for its file, turned into the server's dialect,
// and the server's tables, indexes and seed rows made from the file's schema.
#pragma once

#include "database.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantList>

namespace store::pg {

class Connection;

// The server's name for the row id the file keeps for every row: a hidden
// identity column, first in every table of ours.
inline constexpr char rowIdColumn[] = "__rowid";

// Turns one statement text written for the file into the server's text:
// ? placeholders become $1..$n, the row id becomes "__rowid", SELECT * on a
// table of ours lists its columns without the row id, LIKE compares as the
// file does (ASCII letters without case, no escape character), NULLs sort
// first as in the file, IFNULL, ==, X'..' blobs, negative substr starts,
// the file's lenient CAST to INTEGER, INSERT OR IGNORE, LIMIT -1 and
// LIMIT offset, count are rewritten, and sqlite_master and
// PRAGMA table_info are answered from the server's catalogue. Everything
// else passes unchanged: string literals and quoted names are never touched.
QString translate(const QString& sqliteText);

// A statement with its bound values, in the server's text.
struct Statement {
    QString sql;
    QVariantList params;
};

// The tables and indexes of a new server database, in order: every table of
// the business with its hidden row id, text columns as text compared byte by
// byte (as the file compares them) and photos as bytea; the printed-page
// archive; the photo and preview tables; the file's indexes, those on the
// record numbers and the vehicle plate unique.
Status schemaStatements(QStringList* out);
// The seed rows of a fresh installation, as inserts in the server's text;
// taken from the file's own seeding, so both start alike.
Status seedStatements(QList<Statement>* out);
// Runs the schema's statements and then the seed rows on the connection,
// inside the caller's transaction: a fresh installation's database.
Status layOutFresh(Connection& connection);

// After rows were copied with their row ids, moves each table's row id
// counter past the largest one, so new rows do not collide.
QStringList rowIdCounterResets();

// The tables a server database of ours holds, and the columns of each (row
// id not included), in the order the server keeps them.
QStringList serverTables();
QStringList serverColumns(const QString& table);
// The tables whose column is unique on the server (record numbers, plates).
QString uniqueColumn(const QString& table);

// What a server database holds: nothing of anyone's, exactly our tables, or
// tables of another program (or ours in a form this program does not know).
enum class Contents { Empty, Ours, Foreign };
struct Inspection {
    Contents contents = Contents::Empty;
    QStringList foreignTables;   // tables that are not ours
    QStringList missingTables;   // tables of ours that are absent
    QStringList alteredTables;   // tables of ours whose columns differ
};
// Classifies the tables (and their columns) found in the database.
Inspection classify(const QHash<QString, QStringList>& columnsByTable);
// Reads the tables of the connection's database (every schema but the
// server's own) and classifies them.
Status inspect(Connection& connection, Inspection* out);
// A database of the version before: ours but for the small previews' table.
bool onlySmallPreviewsMissing(const Inspection& found);
// Adds the tables of ours that a database laid out by an earlier version
// lacks (missing), every index it lacks, and the photo delete function
// again when a photo table is among them; one transaction.
Status addMissingTables(Connection& connection, const QStringList& missing);

// Server versions this program runs on: 13 and newer (PQserverVersion form,
// e.g. 150004 for 15.4).
inline constexpr int minimumServerVersion = 130000;
// Empty when the server runs a version we support, else the operator's
// sentence, naming the server.
QString versionProblem(int serverVersion, const QString& serverName);

} // namespace store::pg
