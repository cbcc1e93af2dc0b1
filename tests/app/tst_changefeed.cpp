// Two desks on one server: what one commits the other shows, keeping what
// its operator typed; an alarm acknowledged at one stops sounding at the
// other; the change feed comes back after the server restarts. On the file
// the feed is silent and the status bar names no server.
#include "appfixture.h"
#include "changefeed.h"
#include "conventions.h"
#include "duealarms.h"
#include "oprecord.h"
#include "pgconnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Message boxes that stay open while the test does something else, as an
// operator who has not closed one yet.
class ShownDialogs : public FakeDialogs {
public:
    // Runs with each message's text after the base class has recorded it, so a test can act while
    // that message is still open; left empty, a message is only recorded.
    std::function<void(const QString& text)> whileShown;
    void message(const QString& title, const QString& text, Icon icon) override
    {
        FakeDialogs::message(title, text, icon);
        if (whileShown)
            whileShown(text);
    }
};

// One desk: an installation of its own, on the server database given (or
// its own database).
struct Desk {
    TempInstall install{true};
    ShownDialogs dialogs;
    FakeClock clock;
    FakeMediaPlayer player;
    FakeShell shell;
    FakePagePrinter printer;
    std::unique_ptr<MainWindow> window;

    // With a server text, the settings file gets database/server before the window is built, so
    // startUp reads it; an empty text keeps the installation on its own database.
    explicit Desk(const QString& server = {})
    {
        if (!server.isEmpty()) {
            store::Settings settings(install.settingsFile());
            settings.setText(QStringLiteral("database/server"), server);
            settings.save();
        }
        window = std::make_unique<MainWindow>(install.path(), Services{&dialogs, &clock, &player, &shell, &printer});
        // Sign-in comes between building the window and startUp, for a desk on the shared server
        // or any desk given a server; a desk on the file signs in to nothing.
        if (TempInstall::onServer() || !server.isEmpty())
            signInAsTestManager(install.db());
        // On failure the test stops and prints every message the fake dialogs received, joined by
        // '|'.
        if (!window->startUp())
            qFatal("start-up failed: %s", qPrintable(dialogs.texts().join(QLatin1Char('|'))));
        window->show();
    }
    // The window is reset first, so printing::openArchive(nullptr, {}) runs only after it is gone;
    // the fakes and the install are declared before window and outlive it.
    ~Desk()
    {
        window.reset();
        printing::openArchive(nullptr, {});
    }
    // Finds a child of the window by object name; gives null when no child of type T has that
    // name.
    template <typename T> T* find(const char* name) const { return window->findChild<T*>(QString::fromLatin1(name)); }
    QComboBox* combo(const char* name) const { return find<QComboBox>(name); }
    // Clicks the item-th entry of the navigation's BusinessGroup, as an operator opens a page.
    void open(int item) { QTest::mouseClick(window->navigation()->item(MainWindow::BusinessGroup, item), Qt::LeftButton); }
};

// Copies a combo box's texts in order so whole lists can be compared; an empty box gives an empty
// list.
QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Picks by exact text, then emits activated, since setCurrentIndex alone never emits it and the
// desk's handlers listen for it; a text not found leaves index -1 and the check names it.
void choose(QComboBox* box, const QString& text)
{
    box->setCurrentIndex(box->findText(text));
    QVERIFY2(box->currentIndex() >= 0, qPrintable(text));
    emit box->activated(box->currentIndex());
}

// A vehicle waiting to be rented, as the registration stores it.
void addVehicle(store::Database& db, const QString& plate)
{
    // The 28 values bind to the named columns in order; only the plate differs between calls, and
    // 状态 is set to WAITTING.
    const store::Status s = db.exec(
        "INSERT INTO cheliangxinxi (车牌号码, 汽车类型, 汽车品牌, 汽车型号, 车身主色, 使用年限, 燃油类型, 行驶证号, "
        "运营证号, 保单证号, 授权_时租, 时租价, 时_km, 授权_日租, 日租价, 日_km, 超程价, 超时价, 行驶证_随车, "
        "运营证_随车, 保单证_随车, 最终码表数字, 状态, 车主姓名, 车主手机, 车主家庭电话, 车辆备注, 租借备注) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {plate, QStringLiteral("轿车"), QStringLiteral("大众"), QStringLiteral("桑塔纳"), QStringLiteral("白色"),
         QStringLiteral("0-1年"), QStringLiteral("93#汽油"), QStringLiteral("XS-001"), QString(), QStringLiteral("BD-009"),
         QStringLiteral("是"), QStringLiteral("30"), QStringLiteral("30"), QStringLiteral("是"), QStringLiteral("300"),
         QStringLiteral("200"), QStringLiteral("0.5"), QStringLiteral("30"), QStringLiteral("是"), QStringLiteral("否"),
         QStringLiteral("是"), QStringLiteral("23456"), QStringLiteral("WAITTING"), QStringLiteral("王车主"),
         QStringLiteral("13900000001"), QStringLiteral("0517-8366"), QString(), QString()});
    QVERIFY2(s.ok(), qPrintable(s.error()));
}

// A new renter takes plate for 3 days at the desk, as its operator does it.
void rent(Desk& d, const QString& plate)
{
    // The rental page is filled field by field, then SpeedButton4 is clicked. ComboBox9 and
    // ComboBox14 go through choose, so their activated handlers run; ComboBox12 and ComboBox6 are
    // only set. The plate must already be listed in ComboBox9.
    d.open(1);
    choose(d.combo("ComboBox9"), plate);
    d.find<QLineEdit>("Edit30")->setText(QStringLiteral("李四"));
    d.combo("ComboBox12")->setCurrentIndex(0);
    d.find<QLineEdit>("Edit32")->setText(QStringLiteral("320811198001010011"));
    d.find<QLineEdit>("Edit34")->setText(QStringLiteral("淮安市人民路8号"));
    d.find<QLineEdit>("Edit7")->setText(QStringLiteral("0517"));
    d.find<QLineEdit>("Edit35")->setText(QStringLiteral("83661111"));
    d.find<QLineEdit>("Edit14")->setText(QStringLiteral("13912345678"));
    d.find<QCheckBox>("CheckBox26")->setChecked(true);
    d.combo("ComboBox6")->setCurrentIndex(d.combo("ComboBox6")->findText(QStringLiteral("200")));
    choose(d.combo("ComboBox14"), QStringLiteral("3"));
    QTest::mouseClick(d.find<QToolButton>("SpeedButton4"), Qt::LeftButton);
    // Success is judged by the exact confirmation text, trailing spaces included.
    QVERIFY2(d.dialogs.texts().contains(QStringLiteral("租车协议处理成功，可以办理车辆交接手续！  ")),
             qPrintable(d.dialogs.texts().join(QLatin1Char('|'))));
}

// The status of db.scalar is not looked at: a failed query or no row leaves v null, which gives an
// empty string, so callers check for emptiness.
QString scalar(store::Database& db, const QString& sql, const QVariantList& params = {})
{
    QVariant v;
    db.scalar(sql, params, &v);
    return v.toString();
}

// A cluster of its own made by scripts/pgcluster.sh: restarting the shared
// one would disturb the other suites.
class Cluster {
public:
    // Stops only a cluster whose start succeeded; the temporary folder member is removed
    // afterwards with its contents.
    ~Cluster()
    {
        if (started_)
            run(QStringLiteral("stop"));
    }
    QString start()
    {
        QFile::setPermissions(folder_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ExeGroup | QFileDevice::ExeOther);
        QProcess p;
        // A non-empty return is the script's trimmed standard error and means failure; on success
        // the trimmed standard output is kept as the connection text.
        if (!run(QStringLiteral("start"), &p))
            return QString::fromUtf8(p.readAllStandardError()).trimmed();
        conninfo_ = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        started_ = true;
        return {};
    }
    bool restart() { return run(QStringLiteral("restart")); }
    const QString& conninfo() const { return conninfo_; }

private:
    // Runs "bash script command folder/pg". Callers that want the output pass their own QProcess;
    // otherwise a local one is used and thrown away. Not finishing within 180 s, or a non-zero
    // exit, gives false.
    bool run(const QString& command, QProcess* out = nullptr)
    {
        QProcess own;
        QProcess& p = out ? *out : own;
        p.start(QStringLiteral("bash"),
                {QStringLiteral(RENTALMGR_PGCLUSTER), command, folder_.filePath(QStringLiteral("pg"))});
        return p.waitForFinished(180000) && p.exitCode() == 0;
    }
    QTemporaryDir folder_;
    QString conninfo_;
    bool started_ = false;
};

void requireServer()
{
    if (!TempInstall::onServer())
        QSKIP("two desks share a database server only");
}

} // namespace

// Each slot builds its own desks or connections, so slots share no state; QTest runs them in
// declaration order.
class TestChangeFeed : public QObject {
    Q_OBJECT

private slots:
    void silentOnTheFile();
    void otherDesksFollowARental();
    void registrationLatency();
    void alarmAcknowledgedAtOneStopsAtTheOther();
    void rolledBackCommandIsNotAnnounced();
    void feedComesBackAfterServerRestart();
};

// Only without a server: the feed is inactive and the server pane hidden.
void TestChangeFeed::silentOnTheFile()
{
    if (TempInstall::onServer())
        QSKIP("the file only");
    Desk d;
    QVERIFY(!d.window->changeFeed()->active());
    QVERIFY(d.window->serverPane()->isHidden());
}

void TestChangeFeed::otherDesksFollowARental()
{
    requireServer();
    Desk a;
    // B is given A's server, so both desks work on one database.
    Desk b(a.install.server());
    const QString server = b.window->database().serverName();
    QVERIFY(b.window->changeFeed()->connected());
    QVERIFY(b.window->serverPane()->isVisible());
    QCOMPARE(b.window->serverPane()->toolTip(), QStringLiteral("服务器：%1 已连接").arg(server));
    // Only the start and end of the pane's text are checked; the tooltip carries the exact server
    // name.
    QVERIFY(b.window->serverPane()->text().startsWith(QStringLiteral("服务器：")));
    QVERIFY(b.window->serverPane()->text().endsWith(QStringLiteral(" 已连接")));

    addVehicle(a.window->database(), QStringLiteral("苏CA10001"));
    addVehicle(a.window->database(), QStringLiteral("苏CA10002"));
    // Desk B has its return and settlement desks open, and its operator is
    // in the middle of a rental of the other vehicle.
    b.open(2);
    // Before A's rental ComboBox23 is empty and ComboBox18 lists both vehicles; afterwards
    // 苏CA10001 must be in ComboBox23 only, gone from ComboBox18 and from ComboBox9.
    QVERIFY(items(b.combo("ComboBox23")).isEmpty());
    b.open(3);
    QCOMPARE(items(b.combo("ComboBox18")), (QStringList{"苏CA10001", "苏CA10002"}));
    b.open(1);
    choose(b.combo("ComboBox9"), QStringLiteral("苏CA10002"));
    b.find<QLineEdit>("Edit30")->setText(QStringLiteral("王五"));
    // A typed name and a cursor at 1, which the refresh must both leave alone.
    b.find<QLineEdit>("Edit30")->setCursorPosition(1);

    rent(a, QStringLiteral("苏CA10001"));

    // Each QTRY waits, processing events, until B's feed has brought A's commit in, or times out.
    QTRY_COMPARE(items(b.combo("ComboBox23")), QStringList{"苏CA10001"});
    QTRY_COMPARE(items(b.combo("ComboBox18")), QStringList{"苏CA10002"});
    QTRY_VERIFY(!items(b.combo("ComboBox9")).contains(QStringLiteral("苏CA10001")));
    // What B's operator chose and typed stays.
    QCOMPARE(b.combo("ComboBox9")->currentText(), QStringLiteral("苏CA10002"));
    // The refreshed ComboBox23 now has an item but no selection.
    QCOMPARE(b.combo("ComboBox23")->currentIndex(), -1);
    QCOMPARE(b.find<QLineEdit>("Edit30")->text(), QStringLiteral("王五"));
    QCOMPARE(b.find<QLineEdit>("Edit30")->cursorPosition(), 1);
    // The rental's due time counts at B too.
    const QString due = scalar(a.window->database(), QStringLiteral("SELECT 应回时间 FROM zuchejilu"));
    // Non-empty, so the comparison at B cannot pass on two empty strings.
    QVERIFY(!due.isEmpty());
    QTRY_COMPARE(b.window->alarms()->alarmTime(), due);
    // B showed no message through any of this.
    QCOMPARE(b.dialogs.texts(), QStringList());
}

void TestChangeFeed::registrationLatency()
{
    requireServer();
    Desk a;
    Desk b(a.install.server());
    b.open(1);
    b.find<QLineEdit>("Edit30")->setText(QStringLiteral("王五"));
    store::Database& db = a.window->database();
    // From the commit at A to B's list showing the vehicle; the desk's
    // slot runs before this one.
    QElapsedTimer clock;
    QString awaited;
    qint64 shownAfter = -1;
    // Connected after the desk's own slot, so it runs once B has refreshed; it records a time only
    // when the awaited plate is already listed.
    connect(b.window->changeFeed(), &store::ChangeFeed::changed, this, [&] {
        if (items(b.combo("ComboBox9")).contains(awaited))
            shownAfter = clock.nsecsElapsed();
    });
    QList<double> ms;
    // Twenty registrations, plates 苏CB20000 to 苏CB20019, each a vehicle row and a record in one
    // transaction.
    for (int i = 0; i < 20; ++i) {
        awaited = QStringLiteral("苏CB%1").arg(20000 + i);
        shownAfter = -1;
        {
            store::Transaction tx(db);
            QVERIFY(tx.begun());
            addVehicle(db, awaited);
            QVERIFY(store::appendRecord(db, {QStringLiteral("存车登记"), {QString::number(i)}, awaited, {}, {}}));
            QVERIFY(tx.commit());
            // Started just after the commit returns, so writing time is not counted.
            clock.start();
        }
        QTRY_VERIFY(shownAfter >= 0);
        ms << shownAfter / 1e6;
    }
    // After sorting, index size/2 is the median: with 20 values that is ms[10], the upper of the
    // two middle ones; last() is the slowest.
    std::sort(ms.begin(), ms.end());
    qInfo("refresh after another desk's commit: median %.1f ms, slowest %.1f ms (%lld registrations)",
          ms[ms.size() / 2], ms.last(), qint64(ms.size()));
    // The name typed at B survived all twenty refreshes.
    QCOMPARE(b.find<QLineEdit>("Edit30")->text(), QStringLiteral("王五"));
}

void TestChangeFeed::alarmAcknowledgedAtOneStopsAtTheOther()
{
    requireServer();
    Desk a;
    Desk b(a.install.server());
    addVehicle(a.window->database(), QStringLiteral("苏CA10001"));
    rent(a, QStringLiteral("苏CA10001"));
    const QString due = scalar(a.window->database(), QStringLiteral("SELECT 应回时间 FROM zuchejilu"));
    QTRY_COMPARE(b.window->alarms()->alarmTime(), due);
    QCOMPARE(a.window->alarms()->alarmTime(), due);

    // The alarm goes off at both desks; B's operator has not closed its
    // message yet when A's acknowledges.
    a.clock.moment = b.clock.moment = store::parseDateTimeText(due).addSecs(1);
    bool acknowledgedAtA = false;
    // When B's due-alarm message is shown, B must be sounding; A then acknowledges through its
    // Timer4Timer, and B must fall silent while its message is still open. acknowledgedAtA limits
    // this to the first such message.
    b.dialogs.whileShown = [&](const QString& text) {
        if (!text.contains(QStringLiteral("当前有事项需处理")) || acknowledgedAtA)
            return;
        QVERIFY(b.window->alarms()->sounding());
        acknowledgedAtA = true;
        a.window->alarms()->Timer4Timer();
        QVERIFY(!a.window->alarms()->sounding());
        QTRY_VERIFY(!b.window->alarms()->sounding());
    };
    // B's timer shows the message, and the handler does the rest before this call returns.
    b.window->alarms()->Timer4Timer();
    QVERIFY(acknowledgedAtA);
    QVERIFY(!b.window->alarms()->sounding());
    QCOMPARE(b.window->alarms()->alarmTime(), QString());
    // Acknowledged once, at A.
    store::Database& db = b.window->database();
    // Read through B: no baojing rows remain and there is exactly one acknowledgement record.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM baojing")), QStringLiteral("0"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM caozuojilu WHERE 操作 = ?"), {QStringLiteral("确认到期报警")}),
             QStringLiteral("1"));
}

void TestChangeFeed::rolledBackCommandIsNotAnnounced()
{
    requireServer();
    // No desks here: a bare installation, a second connection b on the same server, and a feed
    // given that server and b.
    TempInstall a;
    store::Database b;
    QVERIFY(b.openServer(a.server()));
    store::ChangeFeed feed;
    QVERIFY(feed.start(a.server(), &b));
    QSignalSpy changed(&feed, &store::ChangeFeed::changed);
    {
        store::Transaction tx(a.db());
        QVERIFY(store::appendRecord(a.db(), {QStringLiteral("还车"), {QStringLiteral("C1")}, QStringLiteral("苏CA1"), {}, {}}));
    } // rolled back
    {
        // The desk's own command.
        store::Transaction tx(b);
        QVERIFY(store::appendRecord(b, {QStringLiteral("租车"), {QStringLiteral("C2")}, QStringLiteral("苏CA2"), {}, {}}));
        QVERIFY(tx.commit());
    }
    {
        store::Transaction tx(a.db());
        QVERIFY(store::appendRecord(a.db(), {QStringLiteral("车主结算"), {QStringLiteral("S3")}, QStringLiteral("苏CA3"), {}, {}}));
        QVERIFY(tx.commit());
    }
    // After the one expected change, 200 ms more must bring no second signal.
    QTRY_COMPARE(changed.size(), 1);
    QTest::qWait(200);
    QCOMPARE(changed.size(), 1);
    const auto change = changed.first().first().value<store::Change>();
    QCOMPARE(change.commands, QStringList{"车主结算"});
    QCOMPARE(change.plates, QStringList{"苏CA3"});
    QCOMPARE(change.numbers, QStringList{"S3"});
    // A 车主结算 record concerns Vehicles but not Rentals.
    QVERIFY(change.concerns(store::Change::Vehicles));
    QVERIFY(!change.concerns(store::Change::Rentals));
}

void TestChangeFeed::feedComesBackAfterServerRestart()
{
    requireServer();
    Cluster cluster;
    if (const QString why = cluster.start(); !why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no PostgreSQL server could be started: ") + why));
    store::ChangeFeed feed;
    QSignalSpy changed(&feed, &store::ChangeFeed::changed);
    QSignalSpy connection(&feed, &store::ChangeFeed::connectionChanged);
    QVERIFY(feed.start(cluster.conninfo()));
    QVERIFY(feed.connected());
    // A plain connection that sends notifications as another desk would.
    store::pg::Connection other;
    QVERIFY(other.connect(cluster.conninfo()));
    // Notifies changeChannel with the sender's backend pid as text, followed by the payload for a
    // single command.
    auto announce = [&other](const QString& command) {
        return other.exec(QStringLiteral("SELECT pg_notify($1, CAST(pg_backend_pid() AS TEXT) || $2)"),
                          {store::changeChannel(), store::changePayload({command, {}, {}, {}, {}})});
    };
    QVERIFY(announce(QStringLiteral("存车登记")));
    QTRY_COMPARE(changed.size(), 1);

    QVERIFY(cluster.restart());
    // Up to 20 s for the restart; among the connectionChanged signals, the second must report the
    // connection lost and the third regained.
    QTRY_VERIFY_WITH_TIMEOUT(connection.size() >= 3, 20000);
    QCOMPARE(connection.at(1).first().toBool(), false);
    QCOMPARE(connection.at(2).first().toBool(), true);
    QVERIFY(feed.connected());
    // Whatever was announced meanwhile is read again: a change of everything.
    QTRY_COMPARE(changed.size(), 2);
    // The change after reconnecting names no command: its topics are Everything.
    QCOMPARE(changed.at(1).first().value<store::Change>().topics, int(store::Change::Everything));
    // And it hears the desks again (the sender's first command after the
    // restart fails whole; the next connects again).
    QVERIFY(!other.exec(QStringLiteral("SELECT 1")));
    QVERIFY(announce(QStringLiteral("还车")));
    QTRY_COMPARE(changed.size(), 3);
    // The third change carries the command sent after the restart.
    QCOMPARE(changed.at(2).first().value<store::Change>().commands, QStringList{"还车"});
}

// QTEST_MAIN builds the application and runs every private slot.
QTEST_MAIN(TestChangeFeed)
#include "tst_changefeed.moc"
