// Copies of a server database: a pg_dump archive (custom format) of our
// tables in the installation's backup folder, checked by reading it back
// with pg_restore --list, and the restore of such an archive into the
// server in one transaction. The connection string reaches the server's
// programs through their environment, never on a command line.
#pragma once

#include "database.h"

#include <QDateTime>
#include <QStringList>

#include <atomic>

namespace store::pg {

// The file name of a copy made at moment: xuesheng-yyyyMMdd-hhmmss.dump;
// a suffix "-N" names a copy kept aside before a restore.
QString dumpName(const QDateTime& moment, const QString& suffix = {});
// The extension listBackups() is given for the server's copies.
inline constexpr char dumpExtension[] = ".dump";

// The folder of the newest pg_dump and pg_restore Debian has installed
// (/usr/lib/postgresql/N/bin); a refusal when there is none or when it is
// older than the server (serverVersion as PQserverVersion gives it).
Status clientTools(int serverVersion, QString* folder);

// Makes a copy of our tables of the server database conninfo names in
// folder under dumpName(moment, suffix): written under a temporary name, owner-
// only, and kept only once pg_restore --list has read it back as a copy of
// ours (its path in *made). With stop set, the copy ends without a copy.
Status dumpServer(const QString& conninfo, const QString& folder, const QDateTime& moment, QString* made = nullptr,
                  const std::atomic<bool>* stop = nullptr, const QString& suffix = {});

// Reads a copy's table of contents with pg_restore --list and checks that
// it holds our tables and their rows and nothing else (no other table, no
// function, no statement of another program). *entries (optional) gets
// the accepted lines, the list a restore is limited to.
Status verifyDump(const QString& path, int serverVersion, QStringList* entries = nullptr);

// Replaces our tables on the server by the copy path holds, in one
// transaction: the copy is checked first, and a restore that fails on the
// way changes nothing.
Status restoreServer(const QString& path, const QString& conninfo);

// The lines of a pg_restore --list output that belong to a copy of ours:
// each object must be one of tables (a table, its rows, its identity
// counter, index, constraint or trigger). *refused gets the first line
// that does not fit; false when there is one or when a table's rows are
// missing.
bool acceptedEntries(const QString& listing, const QStringList& tables, QStringList* accepted, QString* refused);

} // namespace store::pg
