// mkinstall --server CONNINFO --from-file: an installation's file with
// vehicles and photos copied onto a fresh server database, and the copies
// that are refused or fail, which leave the server and the settings alone.
#include "database.h"
#include "jpeg.h"
#include "oprecord.h"
#include "pgconnection.h"
#include "photostore.h"
#include "settings.h"
#include "tempinstall.h"

#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <unistd.h>

using namespace store;

namespace {

const QString kVehicles = QStringLiteral("cheliangxinxi");

QString sharedServer() { return qEnvironmentVariable("RENTALMGR_TEST_SERVER"); }

// A photo of noise: every byte matters.
QByteArray photo(quint32 seed)
{
    // The fixed seed yields the same bytes on every call, so a photo can be rebuilt from its seed.
    // The top byte is forced to 0xff because Format_RGB32 expects opaque pixels. Random pixels
    // give a JPEG with no long runs, so a single changed byte would show in a comparison.
    QImage image(64, 48, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    return photos::encodeJpeg(image, 90);
}

// A database of its own on the test server, dropped at the end.
class ServerDatabase {
public:
    ServerDatabase()
    {
        static int made = 0;
        // The process id together with a counter keeps names distinct across parallel test
        // processes and across several objects in one process. If creation fails, qFatal aborts
        // the whole run instead of letting cases run against a missing database.
        name_ = QStringLiteral("rmcopy_%1_%2").arg(::getpid()).arg(++made);
        pg::Connection admin;
        Status s = admin.connect(sharedServer());
        if (s)
            s = admin.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(name_));
        if (!s)
            qFatal("cannot make a test database: %s", qPrintable(s.error()));
    }
    // FORCE drops the database even while test connections are still open on it. Errors are
    // ignored because the destructor has no way to report them.
    ~ServerDatabase()
    {
        pg::Connection admin;
        if (admin.connect(sharedServer()))
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name_));
    }
    QString conninfo() const { return sharedServer() + QStringLiteral(" dbname=") + name_; }

    // Every table's name with its row count: what "unchanged" compares.
    QStringList contents() const
    {
        // If the connection or the table listing fails, the result is a single "unreadable" entry.
        // The before and after lists then still compare. A count that fails leaves n invalid,
        // which yields an entry ending in "=".
        pg::Connection c;
        pg::Result r;
        if (!c.connect(conninfo())
            || !c.exec(QStringLiteral("SELECT relname::text FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                      "WHERE n.nspname = 'public' AND relkind = 'r' ORDER BY 1"),
                       {}, &r))
            return {QStringLiteral("unreadable")};
        QStringList out;
        for (const QVariantList& row : r.rows) {
            QVariant n;
            c.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(row.value(0).toString()), {}, &n);
            out << row.value(0).toString() + QLatin1Char('=') + n.toString();
        }
        return out;
    }

private:
    QString name_;
};

struct Run {
    int exit = -1;
    QString out;
    QString err;
};

Run mkinstall(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(RENTALMGR_MKINSTALL), args);
    // The wait is up to 120 s. A crash ends the process abnormally and is reported as exit -1, so
    // it is never taken for success.
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Inserts one parked vehicle and writes the first `photos` of the three photo columns, so `photos`
// ranges from 0 to 3. The seed id*10+i gives every photo distinct bytes.
qint64 addVehicle(Database& db, const QString& plate, int photos)
{
    if (!db.exec(QStringLiteral("INSERT INTO cheliangxinxi (车牌号码, 状态) VALUES (?, '在库')"), {plate}))
        qFatal("insert failed: %s", qPrintable(db.lastError()));
    const qint64 id = db.lastInsertId();
    const QStringList columns = {QStringLiteral("车辆照片"), QStringLiteral("车辆照片2"), QStringLiteral("车主照片")};
    for (int i = 0; i < photos; ++i)
        if (Status s = photostore::writePhoto(db, kVehicles, id, columns[i], photo(quint32(id * 10 + i))); !s)
            qFatal("photo not written: %s", qPrintable(s.error()));
    return id;
}

// Every row of a table with its row id (or the photo number), in order.
QList<QVariantList> fileRows(Database& db, const QString& sql)
{
    // A failing statement aborts the run, so it cannot pass as an empty row list.
    Rows r;
    if (Status s = db.select(sql, {}, &r); !s)
        qFatal("%s", qPrintable(s.error()));
    return r.rows;
}

QList<QVariantList> serverRows(pg::Connection& c, const QString& sql)
{
    pg::Result r;
    if (Status s = c.exec(sql, {}, &r); !s)
        qFatal("%s", qPrintable(s.error()));
    return r.rows;
}

} // namespace

class TestServerCopy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void copiesEveryRowAndPhotoThenSwitches();
    void refusedOrFailedCopyChangesNothing_data();
    void refusedOrFailedCopyChangesNothing();
};

void TestServerCopy::initTestCase()
{
    // Every case needs both a reachable server and a source installation kept in a file.
    if (sharedServer().isEmpty())
        QSKIP("RENTALMGR_TEST_SERVER is not set (./test.sh starts a throwaway server)");
    if (TempInstall::onServer())
        QSKIP("the copy starts from a database file");
}

void TestServerCopy::copiesEveryRowAndPhotoThenSwitches()
{
    TempInstall install;
    Database& db = install.db();
    // The vehicles get 3, 1, 2 and 0 photos, which is 6 photo rows. Deleting `gone` removes its
    // one photo, leaving 5. Rewriting a photo of `first` keeps that count but uses a new photo
    // number.
    const qint64 first = addVehicle(db, QStringLiteral("苏A10001"), 3);
    const qint64 gone = addVehicle(db, QStringLiteral("苏A10002"), 1);
    addVehicle(db, QStringLiteral("苏A10003"), 2);
    addVehicle(db, QStringLiteral("苏A10004"), 0);
    // A deleted row leaves a gap in the row ids, and a replaced photo a gap
    // in the photo numbers: both are kept.
    QVERIFY(db.exec(QStringLiteral("DELETE FROM cheliangxinxi WHERE rowid = ?"), {gone}));
    QVERIFY(photostore::writePhoto(db, kVehicles, first, QStringLiteral("车辆照片"), photo(99)));
    // Adds an operation-log row, so the caozuojilu check below has rows to compare.
    QVERIFY(appendRecord(db, {QStringLiteral("存车登记"), {QStringLiteral("1")}, QStringLiteral("苏A10001"), {}, {}}));
    install.db().close();

    ServerDatabase server;
    const Run run = mkinstall({QStringLiteral("--server"), server.conninfo(), QStringLiteral("--from-file"), install.path()});
    QVERIFY2(run.exit == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("copied")) && run.out.contains(QStringLiteral("rows")), qPrintable(run.out));
    // A successful copy switches the installation over: its settings now name the server.
    QCOMPARE(Settings(install.settingsFile()).text(QStringLiteral("database/server")), server.conninfo());

    Database file;
    QVERIFY(file.open(install.dbFile(), install.password(), false));
    pg::Connection c;
    QVERIFY(c.connect(server.conninfo()));
    // Each pair reads one table from the file and from the server. On the server the row id is
    // __rowid and the column names are quoted. Both sides order by row id or photo number, so gaps
    // must match position for position.
    const QStringList checks[] = {
        {QStringLiteral("SELECT rowid, 车牌号码, 状态 FROM cheliangxinxi ORDER BY rowid"),
         QStringLiteral("SELECT __rowid, \"车牌号码\", \"状态\" FROM cheliangxinxi ORDER BY __rowid")},
        {QStringLiteral("SELECT hao, biao, hang, lie, tu FROM zhaopian ORDER BY hao"),
         QStringLiteral("SELECT hao, biao, hang, lie, tu FROM zhaopian ORDER BY hao")},
        {QStringLiteral("SELECT biao, hang, lie, tu FROM yulan ORDER BY biao, hang, lie"),
         QStringLiteral("SELECT biao, hang, lie, tu FROM yulan ORDER BY biao, hang, lie")},
        {QStringLiteral("SELECT rowid, 序号, 本行散列 FROM caozuojilu ORDER BY rowid"),
         QStringLiteral("SELECT __rowid, \"序号\", \"本行散列\" FROM caozuojilu ORDER BY __rowid")},
        {QStringLiteral("SELECT rowid, 类型 FROM qc_lx ORDER BY rowid"),
         QStringLiteral("SELECT __rowid, \"类型\" FROM qc_lx ORDER BY __rowid")},
    };
    for (const QStringList& check : checks) {
        const QList<QVariantList> here = fileRows(file, check[0]);
        // Guards against two empty lists comparing equal and passing.
        QVERIFY2(!here.isEmpty(), qPrintable(check[0]));
        QCOMPARE(serverRows(c, check[1]), here);
    }
    QCOMPARE(serverRows(c, QStringLiteral("SELECT count(*) FROM zhaopian")).value(0).value(0).toInt(), 5);

    // New rows continue after the copied ones; deleting a vehicle on the
    // server takes its photos along, as in the file.
    QVariant id;
    QVERIFY(c.scalar(QStringLiteral("INSERT INTO cheliangxinxi (\"车牌号码\") VALUES ('苏A10005') RETURNING __rowid"), {}, &id));
    // The four vehicles went into an empty table one after another, so first+3 is the highest
    // copied id. A larger new id shows that numbering continues after the copied rows.
    QVERIFY(id.toLongLong() > first + 3);
    QVERIFY(c.exec(QStringLiteral("DELETE FROM cheliangxinxi WHERE __rowid = $1"), {first}));
    // `first` had three photos, so the 5 photo rows drop to 2, those of the third vehicle.
    QCOMPARE(serverRows(c, QStringLiteral("SELECT count(*) FROM zhaopian WHERE hang = %1").arg(first)).value(0).value(0).toInt(), 0);
    QCOMPARE(serverRows(c, QStringLiteral("SELECT count(*) FROM zhaopian")).value(0).value(0).toInt(), 2);
}

void TestServerCopy::refusedOrFailedCopyChangesNothing_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("said");
    // Two vehicles of one plate: the server's unique plate index stops the
    // copy midway, after rows and photos went in.
    QTest::newRow("fails midway") << "duplicate plate" << QStringLiteral("服务器上的数据库仍是空的");
    // `said` is a fragment the tool's error output must contain. For "unreachable" it is the
    // socket directory named in the conninfo.
    QTest::newRow("rows of ours") << "copied before" << QStringLiteral("已经存有本程序的表");
    QTest::newRow("another program") << "foreign table" << QStringLiteral("其他程序的表");
    QTest::newRow("unreachable") << "unreachable" << QStringLiteral("/nonexistent");
}

void TestServerCopy::refusedOrFailedCopyChangesNothing()
{
    QFETCH(QString, situation);
    QFETCH(QString, said);
    TempInstall install;
    addVehicle(install.db(), QStringLiteral("苏B20001"), 2);
    addVehicle(install.db(), QStringLiteral("苏B20002"), 1);
    ServerDatabase server;
    QString conninfo = server.conninfo();
    if (situation == QLatin1String("duplicate plate")) {
        // Repeats a plate already present, which trips the server's unique plate index partway
        // through the copy.
        addVehicle(install.db(), QStringLiteral("苏B20002"), 1);
    } else if (situation == QLatin1String("copied before")) {
        TempInstall earlier;
        addVehicle(earlier.db(), QStringLiteral("苏B20009"), 1);
        earlier.db().close();
        // A successful earlier copy from a second installation leaves the program's tables and
        // rows on the server.
        const Run first = mkinstall({QStringLiteral("--server"), conninfo, QStringLiteral("--from-file"), earlier.path()});
        QVERIFY2(first.exit == 0, qPrintable(first.err));
    } else if (situation == QLatin1String("foreign table")) {
        pg::Connection c;
        QVERIFY(c.connect(conninfo));
        QVERIFY(c.exec(QStringLiteral("CREATE TABLE invoices (a int)")));
        QVERIFY(c.exec(QStringLiteral("INSERT INTO invoices VALUES (1)")));
    } else {
        // Only the tool gets this unreachable conninfo. The real test database stays reachable, so
        // contents() still reads it before and after.
        conninfo = QStringLiteral("host=/nonexistent port=1 dbname=x");
    }
    install.db().close();
    const QStringList before = server.contents();
    // The settings file is kept as raw bytes, so any rewrite, even one that saves equal values,
    // fails the comparison. A missing file is kept as an empty array.
    const QByteArray settingsBefore = [&] {
        QFile f(install.settingsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    const Run run = mkinstall({QStringLiteral("--server"), conninfo, QStringLiteral("--from-file"), install.path()});
    QVERIFY(run.exit != 0);
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    // The server must show the same tables with the same row counts. For "fails midway" this means
    // the rows and photos already copied were undone.
    QCOMPARE(server.contents(), before);
    QFile f(install.settingsFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), settingsBefore);
}

QTEST_GUILESS_MAIN(TestServerCopy)
#include "tst_servercopy.moc"
