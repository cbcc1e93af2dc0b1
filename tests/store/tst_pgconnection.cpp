// The store on a PostgreSQL server: statement texts in the server's dialect,
// the server schema and what a database holds, bytea, transactions, the
// refusals of a connection, a server restarted mid-session and notifications.
// Runs on the server of RENTALMGR_TEST_SERVER when set, else on a throwaway
// cluster of its own; skipped (never passed) when no server can be started.
#include "freshinstall.h"
#include "pgconnection.h"
#include "pgsql.h"
#include "query.h"
#include "schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

#include <poll.h>

using namespace store;
using namespace store::pg;

namespace {

// A cluster made by scripts/pgcluster.sh in a temporary folder, stopped
// and removed with the object.
class Cluster {
public:
    // Stops the cluster when the object goes away; stop does nothing if start never succeeded, so
    // calling it twice is harmless.
    ~Cluster() { stop(); }

    // Empty on success, else why the cluster could not start.
    QString start()
    {
        // Without a valid temporary folder there is nowhere to put the cluster, and the folder's
        // own error becomes the reason.
        if (!folder_.isValid())
            return folder_.errorString();
        // Run as root the server runs as another user, who must reach
        // the folder.
        QFile::setPermissions(folder_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ExeGroup | QFileDevice::ExeOther);
        dir_ = folder_.filePath(QStringLiteral("pg"));
        QProcess p;
        p.start(QStringLiteral("bash"), {QStringLiteral(RENTALMGR_PGCLUSTER), QStringLiteral("start"), dir_});
        // The script may take up to three minutes. A timeout or a nonzero exit returns its
        // standard error as the reason and leaves started_ false.
        if (!p.waitForFinished(180000) || p.exitCode() != 0)
            return QString::fromUtf8(p.readAllStandardError()).trimmed();
        // On success the script prints the connection string for the new cluster on standard
        // output.
        conninfo_ = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        started_ = true;
        return {};
    }
    bool restart()
    {
        QProcess p;
        p.start(QStringLiteral("bash"), {QStringLiteral(RENTALMGR_PGCLUSTER), QStringLiteral("restart"), dir_});
        // True only when the restart script finishes within the time limit and exits with 0.
        return p.waitForFinished(180000) && p.exitCode() == 0;
    }
    void stop()
    {
        if (!started_)
            return;
        QProcess p;
        p.start(QStringLiteral("bash"), {QStringLiteral(RENTALMGR_PGCLUSTER), QStringLiteral("stop"), dir_});
        // The result of stopping is not checked; started_ is reset anyway, so the later destructor
        // call does nothing.
        p.waitForFinished(120000);
        started_ = false;
    }
    const QString& conninfo() const { return conninfo_; }

private:
    QTemporaryDir folder_;
    QString dir_;
    QString conninfo_;
    bool started_ = false;
};

// The connection string with one setting replaced or added.
QString with(const QString& conninfo, const QString& key, const QString& value)
{
    QString out = conninfo;
    // Removes every key=value token for this key, where \b keeps a key from matching inside a
    // longer word. For example, "host=/s dbname=a" with key dbname becomes "host=/s " and then,
    // after simplified, "host=/s dbname=t_x".
    out.remove(QRegularExpression(QStringLiteral("\\b%1=\\S*").arg(key)));
    return out.simplified() + QLatin1Char(' ') + key + QLatin1Char('=') + value;
}

QString setting(const QString& conninfo, const QString& key)
{
    // Returns the value after key=, or an empty string when the key is not in the connection
    // string.
    const auto m = QRegularExpression(QStringLiteral("\\b%1=(\\S*)").arg(key)).match(conninfo);
    return m.captured(1);
}

} // namespace

class TestPgConnection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void translate_data();
    void translate();

    void schemaOnAnEmptyDatabase();
    void sameAnswersAsTheFile_data();
    void sameAnswersAsTheFile();
    void contentsTold_data();
    void contentsTold();
    void byteaRoundTrip();
    void transactionRolledBackLeavesNothing();
    void failedStepFailsTheCommit();
    void pipelineRunsInOrderAndFailsWhole();
    void refusals_data();
    void refusals();
    void restartMidSession();
    void notificationReachesAListener();

private:
    // A new empty database on the server, and its connection string.
    QString freshDatabase();
    void requireServer();

    // A file and a server database of ours holding the same rows.
    struct Twins {
        QTemporaryDir folder;
        Database file;
        Connection server;
    };
    // Built on the first data row of sameAnswersAsTheFile and shared by the later rows, so the
    // twin rows are inserted only once; it is released in cleanupTestCase.
    std::unique_ptr<Twins> twins_;

    Cluster own_;
    QString server_;      // connection string of the server used
    // When this is not empty, every test that calls requireServer skips with this text instead of
    // failing.
    QString skipReason_;
    // A connection to server_ used to create databases and roles for the tests.
    Connection admin_;
};

void TestPgConnection::initTestCase()
{
    server_ = qEnvironmentVariable("RENTALMGR_TEST_SERVER");
    if (server_.isEmpty()) {
        // Without a server from the environment, a throwaway cluster is started. If that fails,
        // the reason is recorded rather than the suite failing, so the tests that need no server,
        // such as translate, still run.
        if (const QString why = own_.start(); !why.isEmpty()) {
            skipReason_ = QStringLiteral("no PostgreSQL server could be started: ") + why;
            return;
        }
        server_ = own_.conninfo();
    }
    if (Status s = admin_.connect(server_); !s)
        skipReason_ = QStringLiteral("the test server refuses connections: ") + s.error();
}

void TestPgConnection::cleanupTestCase()
{
    // The twins' server connection is closed before the cluster it may be connected to is stopped.
    twins_.reset();
    admin_.close();
    own_.stop();
}

void TestPgConnection::requireServer()
{
    if (!skipReason_.isEmpty())
        QSKIP(qPrintable(skipReason_));
}

QString TestPgConnection::freshDatabase()
{
    // The name is "t_" followed by the 128-bit id as plain hex digits, which makes a lower-case
    // name that is safe to use unquoted and differs on every call.
    const QString name = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128);
    const Status s = admin_.exec(QStringLiteral("CREATE DATABASE ") + name);
    // A failed CREATE DATABASE only logs a warning; the connection string is still returned, so
    // the test's own connect is what fails.
    if (!s)
        qWarning() << s.error();
    return with(server_, QStringLiteral("dbname"), name);
}

void TestPgConnection::translate_data()
{
    QTest::addColumn<QString>("sqlite");
    QTest::addColumn<QString>("server");
    // Placeholders are numbered $1, $2 … in order of appearance, while question marks inside
    // quoted strings and quoted names are left as they are.
    QTest::newRow("placeholders, not in literals or names")
        << "SELECT 'a?b', \"c?\" FROM t WHERE x = ? AND y = ?"
        << "SELECT 'a?b', \"c?\" FROM t WHERE x = $1 AND y = $2";
    // SQLite's row id names become the quoted "__rowid" column, but not where they appear inside
    // other names. Ascending ORDER BY terms get NULLS FIRST, because SQLite puts nulls first and
    // PostgreSQL puts them last.
    QTest::newRow("row id, not inside other names")
        << "SELECT _rowid_ AS __rowid FROM t WHERE rowid = ? ORDER BY _rowid_"
        << "SELECT \"__rowid\" AS __rowid FROM t WHERE \"__rowid\" = $1 ORDER BY \"__rowid\" NULLS FIRST";
    // For one of the program's tables, * expands to its listed columns, so the hidden row id
    // column is left out unless it is named.
    QTest::newRow("star of a table of ours leaves the row id out")
        << "SELECT * , _rowid_ FROM \"qc_pp\" WHERE _rowid_ > ?"
        << "SELECT \"所属类型\", \"品牌\" , \"__rowid\" FROM \"qc_pp\" WHERE \"__rowid\" > $1";
    QTest::newRow("count star kept") << "SELECT COUNT(*) FROM qc_pp" << "SELECT COUNT(*) FROM qc_pp";
    // SQLite's LIKE ignores ASCII case and has no default escape. It therefore becomes ILIKE with
    // an empty ESCAPE, and an ESCAPE already written is kept.
    QTest::newRow("like as the file's, existing escape kept")
        << "SELECT a FROM t WHERE a LIKE ? AND b NOT LIKE 'x\\_%' AND c LIKE ? ESCAPE '!'"
        << "SELECT a FROM t WHERE a ILIKE $1 ESCAPE '' AND b NOT ILIKE 'x\\_%' ESCAPE '' AND c ILIKE $2 ESCAPE '!'";
    QTest::newRow("ifnull and ==") << "SELECT IFNULL(MAX(_rowid_), 0) FROM t WHERE a == 1"
                                   << "SELECT COALESCE(MAX(\"__rowid\"), 0) FROM t WHERE a = 1";
    QTest::newRow("blob literal") << "SELECT X'00ff'" << "SELECT '\\x00ff'::bytea";
    // A negative start counts from the end. With no length, substr(x, -4) becomes right(x, 4);
    // with a length, the start is rewritten as length(a) - 2 + 1.
    QTest::newRow("negative substr starts")
        << "SELECT substr(名称, -4) = ?, substr(a, -2, 1), substr(名称, 1, ?)"
        << "SELECT right(名称, 4) = $1, substr(a, length(a) - 2 + 1, 1), substr(名称, 1, $2)";
    // DESC terms get NULLS LAST, and all other terms get NULLS FIRST, matching SQLite's treatment
    // of null as the smallest value.
    QTest::newRow("descending order puts nulls last")
        << "SELECT a FROM t ORDER BY (x = ?), b DESC, c LIMIT 1"
        << "SELECT a FROM t ORDER BY (x = $1) NULLS FIRST, b DESC NULLS LAST, c NULLS FIRST LIMIT 1";
    QTest::newRow("limit forms") << "SELECT a FROM t LIMIT -1" << "SELECT a FROM t LIMIT ALL";
    // SQLite's "LIMIT 5, 10" puts the offset first, so it becomes LIMIT 10 OFFSET 5.
    QTest::newRow("limit offset, count") << "SELECT a FROM t LIMIT 5, 10" << "SELECT a FROM t LIMIT 10 OFFSET 5";
    QTest::newRow("insert or ignore") << "INSERT OR IGNORE INTO t (a) VALUES (?)"
                                      << "INSERT INTO t (a) VALUES ($1) ON CONFLICT DO NOTHING";
    // PostgreSQL folds unquoted names to lower case, so mixed-case columns and aliases are quoted
    // to keep their case.
    QTest::newRow("mixed-case columns and aliases keep their case")
        << "SELECT 时_ItemIndex AS Total, CAST(a AS VARCHAR(20)) FROM cheliangxinxi"
        << "SELECT \"时_ItemIndex\" AS \"Total\", CAST(a AS VARCHAR(20)) FROM cheliangxinxi";
    // The translated cast keeps null as null and takes the leading signed integer after any
    // blanks, or 0 when there is none, clamped to the 64-bit range. For example, '12abc' gives 12,
    // '' gives 0 and ' -5' gives -5.
    QTest::newRow("the file's lenient integer cast")
        << "SELECT SUM(CAST(\"实收租金\" AS INTEGER) >> 32) FROM zuchejilu"
        << "SELECT SUM((CASE WHEN CAST((\"实收租金\") AS text) IS NULL THEN NULL ELSE CAST(GREATEST(LEAST(CAST(COALESCE(substring("
           "CAST((\"实收租金\") AS text) FROM '^\\s*([-+]?[0-9]+)'), '0') AS numeric), 9223372036854775807), "
           "-9223372036854775808) AS bigint) END) >> 32) FROM zuchejilu";
    QTest::newRow("comments keep their question marks") << "SELECT a -- why?\nFROM t WHERE b = ?"
                                                         << "SELECT a -- why?\nFROM t WHERE b = $1";
}

void TestPgConnection::translate()
{
    QFETCH(QString, sqlite);
    QFETCH(QString, server);
    // translate works on the text alone, so this test needs no server.
    QCOMPARE(pg::translate(sqlite), server);
}

void TestPgConnection::schemaOnAnEmptyDatabase()
{
    requireServer();
    Connection c;
    QVERIFY2(c.connect(freshDatabase()).ok(), "connect");
    QStringList ddl;
    Status s = schemaStatements(&ddl);
    QVERIFY2(s, qPrintable(s.error()));
    QList<Statement> seeds;
    s = seedStatements(&seeds);
    QVERIFY2(s, qPrintable(s.error()));
    // The whole schema and its seed rows go in as one transaction.
    QVERIFY(c.begin());
    for (const QString& sql : ddl)
        QVERIFY2(c.exec(sql), qPrintable(sql));
    for (const Statement& st : seeds)
        QVERIFY2(c.exec(st.sql, st.params), qPrintable(st.sql));
    QVERIFY(c.commit());

    // Every table with its columns (row id first), photos as bytea.
    for (const QString& table : serverTables()) {
        Result r;
        QVERIFY(c.exec(QStringLiteral("SELECT column_name::text, data_type::text FROM information_schema.columns "
                                      "WHERE table_name = $1 ORDER BY ordinal_position"),
                       {table}, &r));
        QStringList names;
        for (const QVariantList& row : r.rows) {
            names << row[0].toString();
            // A column is expected as bytea if it is 页面 or tu, or if it is a listed photo column
            // (or datatimeimage's 内容) in a table other than hetongcundang, the zhaopian tables and
            // yulan.
            const bool bytes = row[0] == QStringLiteral("页面") || row[0] == QStringLiteral("tu")
                               || (table != QStringLiteral("hetongcundang") && !table.startsWith(QStringLiteral("zhaopian"))
                                   && table != QStringLiteral("yulan")
                                   && serverColumns(table).contains(row[0].toString())
                                   && (row[0].toString().contains(QStringLiteral("照片"))
                                       || (table == QStringLiteral("datatimeimage") && row[0] == QStringLiteral("内容"))));
            // Numbers that order a table are numbers on the server too.
            const bool number = row[0] == QStringLiteral("hang") || row[0] == QStringLiteral("__rowid")
                                || row[0] == QStringLiteral("hao")
                                || (table == QStringLiteral("caozuojilu") && row[0] == QStringLiteral("序号"));
            // The ordering number columns are left out of the type check; every other column must
            // be text or bytea as decided above.
            if (!number)
                QCOMPARE(row[1].toString(), bytes ? QStringLiteral("bytea") : QStringLiteral("text"));
        }
        const bool hidden = !QStringList{QStringLiteral("zhaopian"), QStringLiteral("yulan"), QStringLiteral("xiaotu")}.contains(table);
        // When `hidden` is true (for any table other than zhaopian, yulan and xiaotu), the column
        // list must start with __rowid and then follow serverColumns in order.
        QCOMPARE(names, (hidden ? QStringList{QStringLiteral("__rowid")} : QStringList()) + serverColumns(table));
    }

    // The file's indexes, the record numbers and plates unique.
    fresh::Contents fresh;
    QVERIFY(fresh::contents(&fresh));
    QVERIFY(!fresh.indexes.isEmpty());
    for (const fresh::Index& index : fresh.indexes) {
        QVariant def;
        QVERIFY(c.scalar(QStringLiteral("SELECT indexdef FROM pg_indexes WHERE indexname = $1"), {index.name}, &def));
        QVERIFY2(!def.isNull(), qPrintable(index.name));
    }
    for (const QString& table : {QStringLiteral("cunquchejilu"), QStringLiteral("zucherenxinxi"),
                                 QStringLiteral("zuchejilu"), QStringLiteral("cheliangxinxi")}) {
        // The same 'X-1' number is inserted twice into each table's unique column. The second
        // insert must fail with the program's own duplicate-number message, not the server's raw
        // error text.
        const QString insert = QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES ('X-1')").arg(table, uniqueColumn(table));
        QVERIFY(c.exec(insert));
        const Status twice = c.exec(insert);
        QVERIFY2(!twice, qPrintable(table));
        QVERIFY2(twice.error().startsWith(QStringLiteral("这个编号已有记录")), qPrintable(twice.error()));
    }

    // The seed rows, as many per table as a new file holds.
    QHash<QString, int> perTable;
    // Counts the seed rows per table that a new file holds, and then requires the same counts on
    // the server.
    for (const fresh::Row& row : fresh.rows)
        ++perTable[row.table];
    QVERIFY(perTable.value(QStringLiteral("qc_xh")) > 0 && perTable.value(QStringLiteral("weizhang")) > 0);
    for (auto it = perTable.begin(); it != perTable.end(); ++it) {
        QVariant n;
        QVERIFY(c.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(it.key()), {}, &n));
        QCOMPARE(n.toInt(), it.value());
    }
    // Rows copied with their row ids: the counter moves past them.
    QVERIFY(c.exec(pg::translate(QStringLiteral("INSERT INTO qc_lx (_rowid_, 类型) VALUES (?, ?)")),
                   {100, QStringLiteral("卡车")}));
    // A row inserted with an explicit id of 100 does not move the server's id counter. After the
    // resets, the next generated id must be 101.
    for (const QString& sql : rowIdCounterResets())
        QVERIFY2(c.exec(sql), qPrintable(sql));
    QVariant id;
    QVERIFY(c.scalar(QStringLiteral("INSERT INTO qc_lx (\"类型\") VALUES ('客车') RETURNING \"__rowid\""), {}, &id));
    QCOMPARE(id.toInt(), 101);

    QVariant brand;
    QVERIFY(c.scalar(pg::translate(QStringLiteral("SELECT 所属品牌 FROM qc_xh WHERE 型号 = ?")),
                     {QStringLiteral("帕萨特")}, &brand));
    QCOMPARE(brand.toString(), QStringLiteral("大众"));
}

void TestPgConnection::sameAnswersAsTheFile_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<int>("rows");   // the file's count, so an empty answer on both cannot pass
    const QVariantList none;
    QTest::newRow("rent sums with the lenient integer cast")
        << QStringLiteral("SELECT SUM(CAST(\"实收租金\" AS INTEGER) >> 32) AS high, "
                          "SUM(CAST(\"实收租金\" AS INTEGER) & 4294967295) AS low, "
                          "SUM(CASE WHEN CAST(CAST(\"实收租金\" AS INTEGER) AS VARCHAR(20)) = \"实收租金\" "
                          "THEN 0 ELSE 1 END) AS bad "
                          "FROM zuchejilu WHERE \"车牌号码\" = ? AND \"结算时间\" > ? AND \"结算时间\" < ?")
        << QVariantList{QStringLiteral("苏CA1"), QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("2024-12-31 23:59:59")}
        << QStringList{QStringLiteral("high"), QStringLiteral("low"), QStringLiteral("bad")} << 1;
    // '苏ca%' matches C1 to C6 (苏CA1) and C7 (苏cA2) regardless of ASCII case, giving 7 rows.
    QTest::newRow("like without ASCII case, nulls first")
        << QStringLiteral("SELECT 合同编号 FROM zuchejilu WHERE 车牌号码 LIKE ? ORDER BY 结算时间, 合同编号")
        << QVariantList{QStringLiteral("苏ca%")} << QStringList{QStringLiteral("合同编号")} << 7;
    QTest::newRow("a list of a subquery's values, comparisons as 1 or 0")
        << QStringLiteral("SELECT group_concat(n, ',') AS list FROM (SELECT 合同编号 || '/' || (结算时间 IS NULL) "
                          "|| (车牌号码 LIKE ?) AS n FROM zuchejilu ORDER BY 合同编号)")
        << QVariantList{QStringLiteral("苏ca%")} << QStringList{QStringLiteral("list")} << 1;
    // The pattern is A\%; with the backslash taken literally it matches only "A\B" (C8), not AxB,
    // giving 1 row.
    QTest::newRow("like takes a backslash as itself")
        << QStringLiteral("SELECT 合同编号 FROM zuchejilu WHERE 车牌号码 LIKE ?") << QVariantList{QStringLiteral("A\\%")}
        << QStringList{QStringLiteral("合同编号")} << 1;
    // Times are compared as text: three of the settlement times sort after the bound, and the rows
    // with null times are left out.
    QTest::newRow("times compared as text")
        << QStringLiteral("SELECT 合同编号 FROM zuchejilu WHERE 结算时间 > ? ORDER BY 结算时间 DESC")
        << QVariantList{QStringLiteral("2024-03-01 00:00:00")} << QStringList{QStringLiteral("合同编号")} << 3;
    // Three pages begin with HT001. Those whose last four characters are not _未确认 sort first, each
    // group newest print time first.
    QTest::newRow("archived pages by prefix, unconfirmed last")
        << QStringLiteral("SELECT _rowid_ AS id, 名称, 打印时间 FROM hetongcundang WHERE substr(名称, 1, ?) = ? "
                          "ORDER BY (substr(名称, -4) = ?), 打印时间 DESC, _rowid_ DESC")
        << QVariantList{5, QStringLiteral("HT001"), QStringLiteral("_未确认")}
        << QStringList{QStringLiteral("id"), QStringLiteral("名称")} << 3;
    QTest::newRow("largest row id") << QStringLiteral("SELECT IFNULL(MAX(_rowid_), 0) AS m FROM qc_lx") << none
                                    << QStringList{QStringLiteral("m")} << 1;
    QTest::newRow("every column of a table, row id hidden")
        << QStringLiteral("SELECT * FROM qc_pp WHERE 品牌 = ?") << QVariantList{QStringLiteral("丰田")}
        << QStringList{QStringLiteral("所属类型"), QStringLiteral("品牌")} << 1;
    QTest::newRow("columns of a table") << QStringLiteral("PRAGMA table_info(qc_xh)") << none
                                        << QStringList{QStringLiteral("cid"), QStringLiteral("name")} << 2;
    QTest::newRow("our tables by name")
        << QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('qc_xh', 'jishi') ORDER BY name")
        << none << QStringList{QStringLiteral("name")} << 2;
}

void TestPgConnection::sameAnswersAsTheFile()
{
    requireServer();
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QFETCH(QStringList, columns);
    QFETCH(int, rows);
    // If a QVERIFY fails before the move into twins_, t is destroyed and the next data row builds
    // the twins again from scratch.
    if (!twins_) {
        auto t = std::make_unique<Twins>();
        QVERIFY(t->folder.isValid());
        QVERIFY(t->file.create(t->folder.filePath(QStringLiteral("twin.db")), QStringLiteral("twin-key")));
        // The file gets the archive table as well, since the page rows below are inserted into it.
        QVERIFY(schema::createArchiveTable(t->file));
        QVERIFY(t->server.connect(freshDatabase()));
        QStringList ddl;
        QList<Statement> seeds;
        QVERIFY(schemaStatements(&ddl) && seedStatements(&seeds));
        for (const QString& s : ddl)
            QVERIFY(t->server.exec(s));
        for (const Statement& s : seeds)
            QVERIFY(t->server.exec(s.sql, s.params));
        const QString rental = QStringLiteral("INSERT INTO zuchejilu (合同编号, 车牌号码, 实收租金, 结算时间) VALUES (?, ?, ?, ?)");
        const QVariant null;
        // The rent values cover the lenient cast. 9000000000 needs more than 32 bits, so the high
        // and low halves are summed apart; '12abc', '', null and ' -5' test prefixes, empty text,
        // null and leading blanks. C7's lower-case c and C8's backslash test LIKE, and the null
        // times test null ordering.
        const QList<QVariantList> rentals = {
            {QStringLiteral("C1"), QStringLiteral("苏CA1"), QStringLiteral("100"), QStringLiteral("2024-02-01 10:00:00")},
            {QStringLiteral("C2"), QStringLiteral("苏CA1"), QStringLiteral("9000000000"), QStringLiteral("2024-03-05 09:00:00")},
            {QStringLiteral("C3"), QStringLiteral("苏CA1"), QStringLiteral("12abc"), QStringLiteral("2024-01-15 08:30:00")},
            {QStringLiteral("C4"), QStringLiteral("苏CA1"), QString(""), QStringLiteral("2024-04-01 00:00:00")},
            {QStringLiteral("C5"), QStringLiteral("苏CA1"), null, QStringLiteral("2024-05-01 00:00:00")},
            {QStringLiteral("C6"), QStringLiteral("苏CA1"), QStringLiteral(" -5"), QStringLiteral("2023-12-31 23:00:00")},
            {QStringLiteral("C7"), QStringLiteral("苏cA2"), QStringLiteral("7"), null},
            {QStringLiteral("C8"), QStringLiteral("A\\B"), QStringLiteral("1"), null},
            {QStringLiteral("C9"), QStringLiteral("AxB"), QStringLiteral("1"), null},
        };
        const QString page = QStringLiteral("INSERT INTO hetongcundang (名称, 打印时间, 页面) VALUES (?, ?, ?)");
        // Each page body is six bytes with a NUL inside, so the bytes must survive on both sides.
        const QList<QVariantList> pages = {
            {QStringLiteral("HT001_未确认"), QStringLiteral("2024-01-02 10:00:00"), QByteArray("%PDF\0a", 6)},
            {QStringLiteral("HT001"), QStringLiteral("2024-01-01 10:00:00"), QByteArray("%PDF\0b", 6)},
            {QStringLiteral("HT001"), QStringLiteral("2024-01-03 10:00:00"), QByteArray("%PDF\0c", 6)},
            {QStringLiteral("HT002"), QStringLiteral("2024-01-03 10:00:00"), QByteArray("%PDF\0d", 6)},
        };
        for (const auto& [statement, list] : {std::pair{rental, rentals}, std::pair{page, pages}})
            for (const QVariantList& values : list) {
                QVERIFY(t->file.exec(statement, values));
                // The same values go into both stores, with the statement translated for the
                // server.
                QVERIFY(t->server.exec(pg::translate(statement), values));
            }
        twins_ = std::move(t);
    }

    Query q(&twins_->file);
    q.setSql(sql, params);
    const Status opened = q.open();
    QVERIFY2(opened, qPrintable(opened.error()));
    QList<QStringList> fromFile;
    for (q.first(); !q.eof(); q.next()) {
        QStringList row;
        for (const QString& c : columns)
            row << (q.isNull(c) ? QStringLiteral("NULL") : q.text(c));
        fromFile << row;
    }
    QCOMPARE(fromFile.size(), rows);

    Result r;
    const Status ran = twins_->server.exec(pg::translate(sql), params, &r);
    QVERIFY2(ran, qPrintable(ran.error() + QLatin1Char('\n') + pg::translate(sql)));
    QList<QStringList> fromServer;
    for (const QVariantList& cells : r.rows) {
        QStringList row;
        for (const QString& c : columns) {
            // Server columns are looked up by name, so only the listed columns and their values
            // have to agree, not the column order.
            const qsizetype i = r.columns.indexOf(c);
            QVERIFY2(i >= 0, qPrintable(c));
            row << (cells[i].isNull() ? QStringLiteral("NULL") : cells[i].toString());
        }
        fromServer << row;
    }
    QCOMPARE(fromServer, fromFile);
}

void TestPgConnection::contentsTold_data()
{
    QTest::addColumn<bool>("ourSchema");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<int>("contents");
    QTest::addColumn<QStringList>("foreign");
    QTest::newRow("empty") << false << QString() << int(Contents::Empty) << QStringList();
    QTest::newRow("ours") << true << QString() << int(Contents::Ours) << QStringList();
    QTest::newRow("another program's") << false << QStringLiteral("CREATE TABLE orders (id int)")
                                       << int(Contents::Foreign) << QStringList{QStringLiteral("orders")};
    QTest::newRow("ours and a stranger") << true << QStringLiteral("CREATE TABLE orders (id int)")
                                         << int(Contents::Foreign) << QStringList{QStringLiteral("orders")};
    QTest::newRow("another schema's table")
        << false << QStringLiteral("CREATE SCHEMA shop; CREATE TABLE shop.orders (id int)") << int(Contents::Foreign)
        << QStringList{QStringLiteral("shop.orders")};
    // A table that only shares a name with one of the program's tables, without the rest of the
    // schema, still counts as foreign, but no foreign table names are listed.
    QTest::newRow("one of our names only") << false << QStringLiteral("CREATE TABLE jishi (x text)")
                                           << int(Contents::Foreign) << QStringList();
}

void TestPgConnection::contentsTold()
{
    requireServer();
    QFETCH(bool, ourSchema);
    QFETCH(QString, extra);
    QFETCH(int, contents);
    QFETCH(QStringList, foreign);
    Connection c;
    QVERIFY(c.connect(freshDatabase()));
    if (ourSchema) {
        QStringList ddl;
        QVERIFY(schemaStatements(&ddl));
        for (const QString& sql : ddl)
            QVERIFY(c.exec(sql));
    }
    // Several statements in one data string are separated by "; " and run one at a time.
    for (const QString& sql : extra.split(QStringLiteral("; "), Qt::SkipEmptyParts))
        QVERIFY(c.exec(sql));
    Inspection seen;
    QVERIFY(inspect(c, &seen));
    QCOMPARE(int(seen.contents), contents);
    QCOMPARE(seen.foreignTables, foreign);
}

void TestPgConnection::byteaRoundTrip()
{
    requireServer();
    Connection c;
    QVERIFY(c.connect(freshDatabase()));
    QVERIFY(c.exec(QStringLiteral("CREATE TABLE b (tu bytea, t text)")));
    QByteArray bytes;
    // The bytes are every byte value three times, followed by 1000 zero bytes, so 1768 bytes in
    // total, which the server's length() must also report.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 256; ++i)
            bytes.append(char(i));
    bytes.append(QByteArray(1000, '\0'));
    // Text that looks like bytea hex output must come back as the same text, not be turned into
    // bytes.
    QVERIFY(c.exec(pg::translate(QStringLiteral("INSERT INTO b (tu, t) VALUES (?, ?)")),
                   {bytes, QStringLiteral("\\x00 不是字节")}));
    Result r;
    QVERIFY(c.exec(pg::translate(QStringLiteral("SELECT tu, t, length(tu) FROM b WHERE tu = ?")), {bytes}, &r));
    QCOMPARE(r.rows.size(), 1);
    QCOMPARE(r.rows[0][0].typeId(), QMetaType::QByteArray);
    QCOMPARE(r.rows[0][0].toByteArray(), bytes);
    QCOMPARE(r.rows[0][1].toString(), QStringLiteral("\\x00 不是字节"));
    QCOMPARE(r.rows[0][2].toInt(), bytes.size());
    // An empty photo is no null one.
    QVERIFY(c.exec(QStringLiteral("UPDATE b SET tu = $1"), {QByteArray("")}));
    QVERIFY(c.exec(QStringLiteral("SELECT tu FROM b"), {}, &r));
    QVERIFY(!r.rows[0][0].isNull());
    QCOMPARE(r.rows[0][0].toByteArray(), QByteArray());
}

void TestPgConnection::transactionRolledBackLeavesNothing()
{
    requireServer();
    Connection c;
    QVERIFY(c.connect(freshDatabase()));
    QVERIFY(c.exec(QStringLiteral("CREATE TABLE r (a text)")));
    QVERIFY(c.begin());
    QVERIFY(c.exec(QStringLiteral("INSERT INTO r VALUES ('outer')")));
    // A begin inside a transaction opens a savepoint, and depth() counts the levels.
    QVERIFY(c.begin());
    QVERIFY(c.exec(QStringLiteral("INSERT INTO r VALUES ('inner')")));
    QVERIFY(c.commit());   // the savepoint only
    QCOMPARE(c.depth(), 1);
    // Rolling back the outer level also discards the inner insert, whose savepoint had already
    // been released.
    QVERIFY(c.rollback());
    QCOMPARE(c.depth(), 0);
    QVariant n;
    QVERIFY(c.scalar(QStringLiteral("SELECT count(*) FROM r"), {}, &n));
    QCOMPARE(n.toInt(), 0);

    // An inner rollback keeps what the outer transaction wrote.
    QVERIFY(c.begin());
    QVERIFY(c.exec(QStringLiteral("INSERT INTO r VALUES ('kept')")));
    QVERIFY(c.begin());
    QVERIFY(c.exec(QStringLiteral("INSERT INTO r VALUES ('undone')")));
    QVERIFY(c.rollback());
    QVERIFY(c.commit());
    Result r;
    QVERIFY(c.exec(QStringLiteral("SELECT a FROM r"), {}, &r));
    QCOMPARE(r.rows, (QList<QVariantList>{{QStringLiteral("kept")}}));
}

void TestPgConnection::failedStepFailsTheCommit()
{
    requireServer();
    Connection c;
    QVERIFY(c.connect(freshDatabase()));
    QVERIFY(c.exec(QStringLiteral("CREATE TABLE r (a text UNIQUE)")));
    QVERIFY(c.begin());
    QVERIFY(c.exec(QStringLiteral("INSERT INTO r VALUES ('1')")));
    // The failed insert leaves the transaction in a failed state on the server.
    QVERIFY(!c.exec(QStringLiteral("INSERT INTO r VALUES ('1')")));
    const Status committed = c.commit();
    QVERIFY(!committed);
    QVERIFY(!committed.error().isEmpty());
    // The failed commit still ends the transaction, so depth() is back to 0 and neither row was
    // written.
    QCOMPARE(c.depth(), 0);
    QVariant n;
    QVERIFY(c.scalar(QStringLiteral("SELECT count(*) FROM r"), {}, &n));
    QCOMPARE(n.toInt(), 0);
}

void TestPgConnection::pipelineRunsInOrderAndFailsWhole()
{
    requireServer();
    Connection c;
    QVERIFY(c.connect(freshDatabase()));
    QVERIFY(c.exec(QStringLiteral("CREATE TABLE r (n bigint UNIQUE, a text, b bytea)")));
    // The second statement reads what the first wrote; the same texts again
    // use what was prepared, with other values of the same kinds.
    const QString insert = QStringLiteral("INSERT INTO r VALUES (CAST($1 AS bigint), $2, $3)");
    const QString copy =
        QStringLiteral("INSERT INTO r SELECT max(n) + 100, $1 || max(a), NULL FROM r WHERE n = CAST($2 AS bigint)");
    const QByteArray blob("\0\x01\xff", 3);
    // In each round, copy finds the row insert has just written, so round 1 also writes n = 101
    // with 抄第1. The second round runs the same texts again with new values.
    for (int i = 1; i <= 2; ++i)
        QVERIFY(c.pipeline({{insert, {QString::number(i), QStringLiteral("第%1").arg(i), blob}},
                            {copy, {QStringLiteral("抄"), QString::number(i)}}}));
    Result r;
    QVERIFY(c.exec(QStringLiteral("SELECT n, a, b FROM r ORDER BY n"), {}, &r));
    QCOMPARE(r.rows, (QList<QVariantList>{{QStringLiteral("1"), QStringLiteral("第1"), blob},
                                          {QStringLiteral("2"), QStringLiteral("第2"), blob},
                                          {QStringLiteral("101"), QStringLiteral("抄第1"), QVariant()},
                                          {QStringLiteral("102"), QStringLiteral("抄第2"), QVariant()}}));

    // A failing statement fails the flight; the one after it never runs,
    // and the surrounding transaction commits nothing.
    QVERIFY(c.begin());
    // n = 1 already exists, so the insert fails as a unique violation and copy never runs.
    const Status s = c.pipeline({{insert, {QStringLiteral("1"), QStringLiteral("重复"), blob}},
                                 {copy, {QStringLiteral("不该有"), QStringLiteral("2")}}});
    QVERIFY(!s);
    QVERIFY(s.uniqueViolation());
    // The failed step leaves the transaction unable to commit; the table still holds the four
    // earlier rows.
    QVERIFY(!c.commit());
    QVERIFY(c.exec(QStringLiteral("SELECT count(*) FROM r"), {}, &r));
    QCOMPARE(r.rows.first().first().toInt(), 4);
    // The connection is usable again outside the pipeline.
    QVERIFY(c.pipeline({{insert, {QStringLiteral("3"), QStringLiteral("第3"), blob}}}));
}

void TestPgConnection::refusals_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("password");   // empty: none given
    QTest::addColumn<QString>("reason");     // empty: connects
    QTest::newRow("unreachable") << "host" << "/nonexistent-socket-folder" << "" << "无法连到服务器";
    QTest::newRow("no such database") << "dbname" << "nosuchdb" << "" << "服务器上没有这个数据库";
    QTest::newRow("no such user") << "user" << "nosuchrole" << "" << "服务器上没有这个用户";
    QTest::newRow("password refused") << "user" << "pwdesk" << "wrong-secret" << "服务器拒绝了口令";
    QTest::newRow("password missing") << "user" << "pwdesk" << "" << "服务器要求口令";
    QTest::newRow("right password") << "user" << "pwdesk" << "right-secret" << "";
    QTest::newRow("password from the pass file") << "user" << "pwdesk" << "@pgpass" << "";
}

void TestPgConnection::refusals()
{
    requireServer();
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, password);
    QFETCH(QString, reason);

    // A role that must give its password; the rest of the server trusts
    // the local socket.
    const QString host = setting(server_, QStringLiteral("host"));
    QVariant exists;
    QVERIFY(admin_.scalar(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = 'pwdesk'"), {}, &exists));
    // The role and its rule are set up once per server and reused by the later data rows.
    if (exists.toInt() == 0) {
        QVERIFY(admin_.exec(QStringLiteral("CREATE ROLE pwdesk LOGIN PASSWORD 'right-secret'")));
        QFile hba(host + QStringLiteral("/data/pg_hba.conf"));
        if (!hba.open(QIODevice::ReadOnly))
            QSKIP("the test server's pg_hba.conf is out of reach: a password cannot be required here");
        const QByteArray rules = hba.readAll();
        hba.close();
        QVERIFY(hba.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // pg_hba.conf rules are matched in order, so prepending this line makes only pwdesk need a
        // SCRAM password on the local socket.
        hba.write("local all pwdesk scram-sha-256\n" + rules);
        hba.close();
        // The new rule takes effect only once the server reloads its configuration.
        QVERIFY(admin_.exec(QStringLiteral("SELECT pg_reload_conf()")));
    }

    QTemporaryDir home;
    const QString passFile = home.filePath(QStringLiteral("pgpass"));
    QFile pass(passFile);
    QVERIFY(pass.open(QIODevice::WriteOnly));
    // The pass file matches any host, port and database for pwdesk.
    pass.write("*:*:*:pwdesk:right-secret\n");
    pass.close();
    // libpq ignores a pass file that others can read, so access is narrowed to the owner.
    pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Unless this row uses the pass file, PGPASSFILE points at a path that does not exist, so no
    // password file of the user running the tests can supply one.
    qputenv("PGPASSFILE", password == QLatin1String("@pgpass") ? passFile.toUtf8() : QByteArray("/nonexistent"));

    QString conninfo = with(server_, key, value);
    if (!password.isEmpty() && password != QLatin1String("@pgpass"))
        conninfo = with(conninfo, QStringLiteral("password"), password);
    Connection c;
    const Status s = c.connect(conninfo);
    // PGPASSFILE is unset again so it does not carry into other data rows.
    qunsetenv("PGPASSFILE");
    if (reason.isEmpty()) {
        QVERIFY2(s, qPrintable(s.error()));
        return;
    }
    QVERIFY(!s);
    QVERIFY2(s.error().contains(reason), qPrintable(s.error()));
    // Every refusal begins with the same lead-in and the server's name, which must contain the
    // socket folder in use (the bad one in the unreachable case).
    QVERIFY2(s.error().startsWith(QStringLiteral("无法连接数据库服务器 ") + c.serverName()), qPrintable(s.error()));
    QVERIFY(c.serverName().contains(key == QLatin1String("host") ? value : host));
    // Both passwords contain "secret", so this checks that no password is ever echoed in the
    // message.
    QVERIFY(!s.error().contains(QStringLiteral("secret")));
}

void TestPgConnection::restartMidSession()
{
    requireServer();
    // A server of its own: restarting the shared one would disturb other
    // suites.
    Cluster cluster;
    if (const QString why = cluster.start(); !why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no PostgreSQL server could be started: ") + why));
    Connection c, listener;
    QVERIFY(c.connect(cluster.conninfo()));
    QVERIFY(c.exec(QStringLiteral("CREATE TABLE r (a text)")));
    QVERIFY(listener.connect(cluster.conninfo()));
    QVERIFY(listener.listen(QStringLiteral("desk")));

    // Idle when the server restarts: the next command fails whole, the
    // one after connects again.
    QVERIFY(cluster.restart());
    // The connection was idle during the restart: this command fails with the disconnect message
    // rather than being replayed.
    Status s = c.exec(QStringLiteral("INSERT INTO r VALUES ('lost')"));
    QVERIFY(!s);
    QVERIFY2(s.error().contains(QStringLiteral("连接断开")), qPrintable(s.error()));
    QVERIFY2(c.exec(QStringLiteral("INSERT INTO r VALUES ('after')")), "reconnects");
    // A flight of prepared statements likewise, prepared again on the new
    // connection.
    const QString insert = QStringLiteral("INSERT INTO r VALUES ($1)");
    QVERIFY(c.pipeline({{insert, {QStringLiteral("prepared")}}}));
    QVERIFY(cluster.restart());
    // The statement prepared on the old connection is gone. This flight fails, and the next one
    // must prepare it again on the new connection.
    s = c.pipeline({{insert, {QStringLiteral("lost")}}});
    QVERIFY(!s);
    QVERIFY2(s.error().contains(QStringLiteral("连接断开")), qPrintable(s.error()));
    QVERIFY2(c.pipeline({{insert, {QStringLiteral("again")}}}), "prepares again");
    // Leaves only 'after' in the table, so the transaction part can show that it wrote nothing.
    QVERIFY(c.exec(QStringLiteral("DELETE FROM r WHERE a IN ('prepared', 'again')")));

    // Inside a transaction: every step fails until it is rolled back, and
    // nothing of it is written.
    QVERIFY(c.begin());
    QVERIFY(c.exec(QStringLiteral("INSERT INTO r VALUES ('half')")));
    QVERIFY(cluster.restart());
    // While a transaction is open, a lost connection is not silently replaced: every step fails
    // until a rollback.
    QVERIFY(!c.exec(QStringLiteral("INSERT INTO r VALUES ('half 2')")));
    QVERIFY(!c.exec(QStringLiteral("INSERT INTO r VALUES ('half 3')")));
    QVERIFY(!c.commit());
    QVERIFY(c.rollback());
    QCOMPARE(c.depth(), 0);
    Result r;
    QVERIFY(c.exec(QStringLiteral("SELECT a FROM r ORDER BY a"), {}, &r));
    QCOMPARE(r.rows, (QList<QVariantList>{{QStringLiteral("after")}}));

    // A listener made again listens to its channels again.
    // Its socket reports the end of the connection.
    for (int i = 0; i < 100 && listener.socket() != -1; ++i) {
        pollfd fd{listener.socket(), POLLIN, 0};
        ::poll(&fd, 1, 100);
        QVERIFY(listener.consumeNotifications().isEmpty());
    }
    QCOMPARE(listener.socket(), -1);
    // Reconnecting must listen to the "desk" channel again, or the notification below would never
    // arrive.
    QVERIFY(listener.reconnectIfLost());
    QVERIFY(c.notify(QStringLiteral("desk"), QStringLiteral("again")));
    QList<QPair<QString, QString>> got;
    for (int i = 0; i < 100 && got.isEmpty(); ++i) {
        pollfd fd{listener.socket(), POLLIN, 0};
        ::poll(&fd, 1, 100);
        got += listener.consumeNotifications();
    }
    QCOMPARE(got, (QList<QPair<QString, QString>>{{QStringLiteral("desk"), QStringLiteral("again")}}));
}

void TestPgConnection::notificationReachesAListener()
{
    requireServer();
    const QString db = freshDatabase();
    Connection listener, sender;
    QVERIFY(listener.connect(db));
    QVERIFY(sender.connect(db));
    QVERIFY(listener.listen(QStringLiteral("车辆")));
    QVERIFY(sender.begin());
    // A notification sent inside a transaction is delivered only when that transaction commits.
    QVERIFY(sender.notify(QStringLiteral("车辆"), QStringLiteral("苏CA1234")));
    // Nothing before the commit.
    QVERIFY(listener.consumeNotifications().isEmpty());
    QVERIFY(sender.commit());

    QList<QPair<QString, QString>> got;
    // Waits for the notification by polling the listener's socket, at most 100 times for about 100
    // ms each.
    for (int i = 0; i < 100 && got.isEmpty(); ++i) {
        pollfd fd{listener.socket(), POLLIN, 0};
        ::poll(&fd, 1, 100);
        got += listener.consumeNotifications();
    }
    QCOMPARE(got, (QList<QPair<QString, QString>>{{QStringLiteral("车辆"), QStringLiteral("苏CA1234")}}));
}

QTEST_GUILESS_MAIN(TestPgConnection)
#include "tst_pgconnection.moc"
