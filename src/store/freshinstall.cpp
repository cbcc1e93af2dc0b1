/*
 * Builds a throwaway database in a temporary folder with a random key, adds the archive table, and
 * reads back what it starts with: each index definition, parsed from its CREATE INDEX text, and
 * every row of every schema table. contents() does this at most once per process under a mutex and
 * hands out copies of the cached result. A failed load caches nothing, so the next call builds the
 * file again.
 */
#include "freshinstall.h"

#include "query.h"
#include "schema.h"

#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

namespace store::fresh {

namespace {

// Trims the name and strips one pair of surrounding double quotes, turning doubled quotes inside
// into single ones; for example ` "a""b" ` becomes a"b, while an unquoted name only loses its
// spaces.
QString unquoted(QString name)
{
    name = name.trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return name;
}

Status load(Contents* out)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return Status::failure(QStringLiteral("无法建立临时文件夹：%1").arg(folder.errorString()));
    // Declared after the folder, so on every return the connection is destroyed before the folder
    // and its file are removed.
    Database db;
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (Status s = db.create(folder.filePath(QStringLiteral("fresh.db")), key); !s)
        return s;
    // The printed-page archive joins a database at its first open.
    if (Status s = schema::createArchiveTable(db); !s)
        return s;

    Query q(&db);
    // "sql IS NOT NULL" leaves out the indexes the database makes by itself for UNIQUE
    // constraints, which have no text; ordering by rowid keeps creation order.
    q.setSql(QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                            "ORDER BY rowid"));
    if (Status s = q.open(); !s)
        return s;
    // Captures the table after ON, quoted or the shortest run of non-spaces, and everything inside
    // the final parentheses; for example CREATE INDEX i ON "t" ("a", "b") gives "t" and "a", "b",
    // then split on commas into a and b.
    static const QRegularExpression shape(QStringLiteral(R"(\bON\s+("[^"]+"|\S+?)\s*\((.*)\)\s*$)"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    for (q.first(); !q.eof(); q.next()) {
        const QString sql = q.text(QStringLiteral("sql"));
        const auto m = shape.match(sql);
        if (!m.hasMatch())
            return Status::failure(QStringLiteral("无法读懂索引定义：%1").arg(sql));
        Index index{q.text(QStringLiteral("name")), unquoted(m.captured(1)), {}};
        for (const QString& c : m.captured(2).split(QLatin1Char(',')))
            index.columns << unquoted(c);
        out->indexes << index;
    }

    for (const schema::Table& t : schema::tables()) {
        // Ordering by _rowid_ gives the rows in insertion order, as Contents promises.
        q.setSql(QStringLiteral("SELECT * FROM \"%1\" ORDER BY _rowid_").arg(t.name));
        if (Status s = q.open(); !s)
            return s;
        const QStringList columns = q.columnNames();
        for (q.first(); !q.eof(); q.next()) {
            Row row{t.name, {}, {}};
            // Null cells are left out, so a row carries only the columns that hold values, and may
            // name fewer columns than its table has.
            for (const QString& c : columns)
                if (!q.isNull(c)) {
                    row.columns << c;
                    row.values << q.value(c);
                }
            out->rows << row;
        }
    }
    q.close();
    db.close();
    return {};
}

} // namespace

Status contents(Contents* out)
{
    static QMutex lock;
    static bool loaded = false;
    static Contents cached;
    QMutexLocker locker(&lock);
    // loaded is set only after a successful load, so a failure is returned and retried on the next
    // call.
    if (!loaded) {
        Contents c;
        if (Status s = load(&c); !s)
            return s;
        cached = c;
        loaded = true;
    }
    *out = cached;
    return {};
}

} // namespace store::fresh
