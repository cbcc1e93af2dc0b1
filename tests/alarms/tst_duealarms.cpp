/*
 * Tests the due-return alarms of a main window built on a temporary installation with fake
 * dialogs, clock, media player, shell and printer. Each test writes rental, renter and alarm rows
 * straight into the database, then start() builds the window and runs its start-up. After that the
 * test drives the watch by hand: it moves the fake clock and calls the timer slot, or asks for a
 * rebuild. Rows written before start() are picked up at start-up; rows written later appear only
 * after a rebuild (the SpeedButton1 click or RebuildAlarms). WatchingDialogs lets a test read the
 * header, the status panes and the music state at the moment the modal alarm box would be open,
 * and cleanup() resets the fakes and the clock between tests.
 */
#include "appfixture.h"
#include "backgroundmusic.h"
#include "duealarms.h"
#include "fakedialogs.h"
#include "fakes.h"
#include "mainwindow.h"
#include "query.h"
#include "tempinstall.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

// Records every message and lets a test look at the window while a message
// box would be open.
class WatchingDialogs : public FakeDialogs {
public:
    // Runs after the fake has recorded the call, so it sees the window as it is while a real box
    // would be shown; left null, messages are only recorded.
    std::function<void(const QString&)> onMessage;
    void message(const QString& title, const QString& text, Icon icon = Icon::Warning) override
    {
        FakeDialogs::message(title, text, icon);
        if (onMessage)
            onMessage(text);
    }
};

// kBox, with its surrounding spaces, is the text of the alarm box; kFiring, without them, is what
// the third status pane shows while the alarm fires.
const QString kBox = QStringLiteral(" 当前有事项需处理，请查看！ ");
const QString kFiring = QStringLiteral("当前有事项需处理，请查看！");

// Parses only the "yyyy-MM-dd hh:mm:ss" form; any other text gives an invalid QDateTime, which
// would make the comparisons that use it fail.
QDateTime at(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd hh:mm:ss"); }

} // namespace

class TestDueAlarms : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void countdownText_data();
    void countdownText();
    void rebuildAddsMissingRowsOnly();
    void tick_data();
    void tick();
    void firingAndAcknowledgement();
    void sirenThatCannotBeCopied();
    void stopWithoutSirenOnlyChangesTrack();
    void overdueAtStartUpFireInOrder();
    void unreadableAlarmTimeLeavesTheWatch();
    void sirenLeftBehindIsRemovedAtStartUp();

private:
    // Creates the installation only if an add* call has not already done so, so rows seeded before
    // start() land in the same database the window opens; startUp must succeed or the test stops
    // here.
    void start();
    void addRental(const QString& contract, const QString& plate, const QString& renterNo, const QString& renter,
                   const QString& mobile, const QString& due, const QString& returned = {});
    // The default flag is the waiting state the watch picks up; a row flagged otherwise, such as
    // the one flagged 完成 in the rebuild test, is neither watched nor fired.
    void addAlarm(const QString& time, const QString& text, const QString& flag = QStringLiteral("等待"));
    // Alarm rows as "time|text|flag", in time order.
    QStringList alarmRows();
    // Valid only between start() and cleanup(), while the window exists.
    DueAlarms* alarms() const { return window->alarms(); }
    QString musicFile(const QString& name) const { return install->path() + QStringLiteral("/Music/") + name; }

    // The fakes are declared before the window, so the window, which holds pointers to them
    // through Services, is destroyed first even without cleanup().
    std::unique_ptr<TempInstall> install;
    WatchingDialogs dialogs;
    FakeClock clock;
    FakeMediaPlayer player;
    FakeShell shell;
    FakePagePrinter printer;
    std::unique_ptr<MainWindow> window;
};

void TestDueAlarms::start()
{
    if (!install)
        install = std::make_unique<TempInstall>(true);
    window = std::make_unique<MainWindow>(install->path(), Services{&dialogs, &clock, &player, &shell, &printer});
    // On a database server the tests must sign in as the test manager before start-up.
    if (TempInstall::onServer())
        signInAsTestManager(install->db());
    QVERIFY(window->startUp());
}

// The window is released before the installation so that it lets go of the database before the
// temporary folder goes; the clock is set back to 09:30 on a fixed day, which later tests count
// from.
void TestDueAlarms::cleanup()
{
    window.reset();
    install.reset();
    dialogs.calls.clear();
    dialogs.onMessage = nullptr;
    player.log.clear();
    clock.moment = QDateTime(QDate(2024, 3, 5), QTime(9, 30, 0));
}

void TestDueAlarms::addRental(const QString& contract, const QString& plate, const QString& renterNo,
                              const QString& renter, const QString& mobile, const QString& due,
                              const QString& returned)
{
    if (!install)
        install = std::make_unique<TempInstall>(true);
    store::Database& db = install->db();
    // With no mobile number no renter row is written, which gives a rental whose renter row is
    // missing.
    if (!mobile.isEmpty())
        QVERIFY(db.exec(QStringLiteral("INSERT INTO zucherenxinxi (租车人编号, 姓名, 本人手机) VALUES (?, ?, ?)"),
                        {renterNo, renter, mobile}));
    // An empty returned time is stored as NULL, i.e. a rental still out, which is what the alarms
    // are built from.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO zuchejilu (合同编号, 车牌号码, 租车人编号, 租车人姓名, 应回时间, 归还时间) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    {contract, plate, renterNo, renter, due, returned.isEmpty() ? QVariant() : QVariant(returned)}));
}

void TestDueAlarms::addAlarm(const QString& time, const QString& text, const QString& flag)
{
    if (!install)
        install = std::make_unique<TempInstall>(true);
    QVERIFY(install->db().exec(QStringLiteral("INSERT INTO baojing (设定报警时间, 设定报警提示, 标志) VALUES (?, ?, ?)"),
                               {time, text, flag}));
}

// A failed query yields a one-element marker list, so a comparison fails visibly instead of
// matching an expected empty list.
QStringList TestDueAlarms::alarmRows()
{
    store::Query q(&install->db());
    q.setSql(QStringLiteral("SELECT 设定报警时间, 设定报警提示, 标志 FROM baojing ORDER BY 设定报警时间"));
    if (!q.open())
        return {QStringLiteral("query failed")};
    QStringList rows;
    for (q.first(); !q.eof(); q.next())
        rows << q.text(QStringLiteral("设定报警时间")) + QLatin1Char('|') + q.text(QStringLiteral("设定报警提示"))
                    + QLatin1Char('|') + q.text(QStringLiteral("标志"));
    return rows;
}

// Worked: 86400 + 3*3600 + 5*60 = 97500 s gives 1天3时5分0秒; part seconds are truncated, so 1999 ms
// shows 1 s and 31 ms shows 0 s; across midnight 00:10:00 minus 23:50:30 is 19 min 30 s; at or
// after the alarm the text is empty.
void TestDueAlarms::countdownText_data()
{
    QTest::addColumn<QDateTime>("alarm");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");
    const QDateTime alarm = at("2024-03-06 12:00:00");
    QTest::newRow("one second before") << alarm << alarm.addSecs(-1) << "0天0时0分1秒";
    QTest::newRow("1 d 3 h 5 min") << alarm << alarm.addSecs(-(86400 + 3 * 3600 + 5 * 60)) << "1天3时5分0秒";
    QTest::newRow("part seconds are cut") << alarm << alarm.addMSecs(-1999) << "0天0时0分1秒";
    QTest::newRow("under a second") << alarm << alarm.addMSecs(-31) << "0天0时0分0秒";
    QTest::newRow("many days") << alarm << alarm.addSecs(-(40 * 86400 + 23 * 3600 + 59 * 60 + 59))
                               << "40天23时59分59秒";
    QTest::newRow("over midnight") << at("2024-03-06 00:10:00") << at("2024-03-05 23:50:30") << "0天0时19分30秒";
    QTest::newRow("at the time") << alarm << alarm << "";
    QTest::newRow("past") << alarm << alarm.addSecs(3600) << "";
}

void TestDueAlarms::countdownText()
{
    QFETCH(QDateTime, alarm);
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    QCOMPARE(CountdownText(alarm, now), text);
}

// Only the finished row exists at start-up, so nothing is watched, the timer is stopped and the
// third pane is empty.
void TestDueAlarms::rebuildAddsMissingRowsOnly()
{
    const QString old = QStringLiteral("旧的提示");
    addAlarm(QStringLiteral("2024-03-05 08:00:00"), QStringLiteral("已处理的提示"), QStringLiteral("完成"));
    start();
    QCOMPARE(alarms()->alarmTime(), QString());
    QVERIFY(!alarms()->timer()->isActive());
    QCOMPARE(window->statusText(2), QString());

    addAlarm(QStringLiteral("2024-03-05 10:00:00"), old);
    addRental(QStringLiteral("【租】202403050001"), QStringLiteral("苏CA1234"), QStringLiteral("202403050001"),
              QStringLiteral("张三"), QStringLiteral("13900000001"), QStringLiteral("2024-03-05 10:00:00"));
    // Two rentals due at the same second: the first processed writes the text.
    addRental(QStringLiteral("【租】202403050002"), QStringLiteral("苏CB0002"), QStringLiteral("202403050002"),
              QStringLiteral("李四'); DROP TABLE baojing;--"), QStringLiteral("13900000002"),
              QStringLiteral("2024-03-07 18:30:00"));
    addRental(QStringLiteral("【租】202403050003"), QStringLiteral("苏CC0003"), QStringLiteral("202403050003"),
              QStringLiteral("王五"), QStringLiteral("13900000003"), QStringLiteral("2024-03-07 18:30:00"));
    // A returned rental and one whose renter row is missing get no alarm.
    addRental(QStringLiteral("【租】202403050004"), QStringLiteral("苏CD0004"), QStringLiteral("202403050004"),
              QStringLiteral("赵六"), QStringLiteral("13900000004"), QStringLiteral("2024-03-06 09:00:00"),
              QStringLiteral("2024-03-05 09:00:00"));
    addRental(QStringLiteral("【租】202403050005"), QStringLiteral("苏CE0005"), QStringLiteral("209999999999"),
              QStringLiteral("孙七"), QString(), QStringLiteral("2024-03-06 10:00:00"));

    QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("SpeedButton1")), Qt::LeftButton);
    // One row is added: the rental due at 10:00 finds the row already there and keeps its text,
    // the second rental at 18:30 adds nothing, and the returned rental and the one without a
    // renter row get none; the renter name with quotes and semicolons comes through literally, and
    // the table is still readable.
    const QStringList expected = {
        QStringLiteral("2024-03-05 08:00:00|已处理的提示|完成"),
        QStringLiteral("2024-03-05 10:00:00|") + old + QStringLiteral("|等待"),
        QStringLiteral("2024-03-07 18:30:00|请拔打电话13900000002，通知租车人李四'); DROP TABLE baojing;--，尽快还车(苏CB0002)。|等待"),
    };
    QCOMPARE(alarmRows(), expected);
    // The watch takes the earliest waiting row and skips the finished one that comes before it.
    QCOMPARE(alarms()->alarmTime(), QStringLiteral("2024-03-05 10:00:00"));
    QCOMPARE(alarms()->alarmText(), old);
    QVERIFY(alarms()->timer()->isActive());
    QVERIFY(dialogs.calls.isEmpty());

    // A second rebuild adds nothing.
    alarms()->RebuildAlarms();
    // Rebuilding again leaves the same rows, so a rebuild never duplicates.
    QCOMPARE(alarmRows(), expected);
}

// msBefore is how long before the due time the tick runs; negative means late. Worked: 97500000 ms
// is 1 d 3 h 5 min; 31 ms early still counts down with 0 s shown, while 30 ms early already fires,
// like on time or a day late.
void TestDueAlarms::tick_data()
{
    QTest::addColumn<qint64>("msBefore");
    QTest::addColumn<QString>("pane");   // the third pane after the tick
    QTest::addColumn<bool>("fires");
    QTest::newRow("1 d 3 h 5 min") << qint64(97500000) << "1天3时5分0秒之后有车应回来" << false;
    QTest::newRow("one second") << qint64(1000) << "0天0时0分1秒之后有车应回来" << false;
    QTest::newRow("31 ms") << qint64(31) << "0天0时0分0秒之后有车应回来" << false;
    QTest::newRow("30 ms early") << qint64(30) << "" << true;
    QTest::newRow("on time") << qint64(0) << "" << true;
    QTest::newRow("a day late") << qint64(-86400000) << "" << true;
}

// With a single alarm, firing shows the box once, deletes the row, clears the watch and stops the
// timer since nothing is left to watch.
void TestDueAlarms::tick()
{
    QFETCH(qint64, msBefore);
    QFETCH(QString, pane);
    QFETCH(bool, fires);
    addRental(QStringLiteral("【租】202403050001"), QStringLiteral("苏CA1234"), QStringLiteral("202403050001"),
              QStringLiteral("张三"), QStringLiteral("13900000001"), QStringLiteral("2024-03-06 12:00:00"));
    start();
    QVERIFY(alarms()->timer()->isActive());
    clock.moment = at("2024-03-06 12:00:00").addMSecs(-msBefore);
    alarms()->Timer4Timer();
    QCOMPARE(window->statusText(2), pane);
    QCOMPARE(dialogs.texts(), fires ? QStringList{kBox} : QStringList());
    QCOMPARE(alarms()->alarmTime(), fires ? QString() : QStringLiteral("2024-03-06 12:00:00"));
    QCOMPARE(alarmRows().size(), fires ? 0 : 1);
    QCOMPARE(alarms()->timer()->isActive(), !fires);
}

// Two rentals an hour apart: the first fires and is acknowledged, the second becomes the watched
// one and then fires last.
void TestDueAlarms::firingAndAcknowledgement()
{
    addRental(QStringLiteral("【租】202403050001"), QStringLiteral("苏CA1234"), QStringLiteral("202403050001"),
              QStringLiteral("张三"), QStringLiteral("13900000001"), QStringLiteral("2024-03-05 12:00:00"));
    addRental(QStringLiteral("【租】202403050002"), QStringLiteral("苏CB5678"), QStringLiteral("202403050002"),
              QStringLiteral("李四"), QStringLiteral("13900000002"), QStringLiteral("2024-03-05 13:00:00"));
    start();
    const QString text = QStringLiteral("请拔打电话13900000001，通知租车人张三，尽快还车(苏CA1234)。");
    auto* loop = window->findChild<QAction*>(QStringLiteral("musicLoop"));
    auto* on = window->findChild<QAction*>(QStringLiteral("musicOn"));
    // The music is set to looping and then switched off first, to show that the siren overrides
    // these settings and that afterwards the music is on and not looping.
    loop->trigger(); // looping, then the music switched off
    window->findChild<QAction*>(QStringLiteral("musicOff"))->trigger();
    QVERIFY(loop->isChecked());
    QVERIFY(!on->isChecked());

    // While the box is open: the siren loops, the header and the third
    // pane show the alarm, the watch is stopped.
    QStringList seen;
    // Checked while the box would be open: the siren has been copied into the Music folder as
    // Police.mp3 and is playing; ending the track and running the music timer must reopen and play
    // it again, which proves it loops.
    dialogs.onMessage = [&](const QString&) {
        seen << window->header() << window->statusText(2) << window->statusText(0)
             << QString::number(alarms()->timer()->isActive()) << QString::number(on->isChecked())
             << window->music()->playList().join(QLatin1Char(','));
        QCOMPARE(player.current, musicFile(QStringLiteral("Police.mp3")));
        QCOMPARE(player.state, MediaPlayer::Mode::Playing);
        QVERIFY(QFile::exists(musicFile(QStringLiteral("Police.mp3"))));
        player.finish();
        player.log.clear();
        window->music()->Timer1Timer();
        QCOMPARE(player.log, (QStringList{QStringLiteral("open ") + musicFile(QStringLiteral("Police.mp3")),
                                          QStringLiteral("play")}));
        player.log.clear();
    };
    clock.moment = at("2024-03-05 12:00:00");
    alarms()->Timer4Timer();
    // Expected: header shows the alarm text, third pane kFiring, first pane the siren's name, the
    // watch timer stopped ("0"), music on ("1"), and the play list holding only the siren.
    QCOMPARE(seen, (QStringList{text, kFiring, QStringLiteral("Police.mp3"), "0", "1", "Police.mp3"}));
    QCOMPARE(dialogs.texts(), QStringList{kBox});
    QCOMPARE(dialogs.calls.first().title, QStringLiteral("提示信息"));

    // Acknowledged: the row is gone, the next alarm is watched, the siren
    // left the Music folder and a track of the list plays, not looping.
    QCOMPARE(alarmRows(), QStringList{QStringLiteral(
                              "2024-03-05 13:00:00|请拔打电话13900000002，通知租车人李四，尽快还车(苏CB5678)。|等待")});
    QCOMPARE(alarms()->alarmTime(), QStringLiteral("2024-03-05 13:00:00"));
    QVERIFY(alarms()->timer()->isActive());
    QVERIFY(!QFile::exists(musicFile(QStringLiteral("Police.mp3"))));
    // Hidden files are listed too, so a leftover siren would show; only the two tracks of the
    // installation remain.
    QCOMPARE(QDir(install->path() + QStringLiteral("/Music")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("晚风.mp3"), QStringLiteral("晨曲.mp3")}));
    QCOMPARE(window->music()->playList().size(), 2);
    QVERIFY(window->music()->playList().contains(QFileInfo(player.current).fileName()));
    QCOMPARE(player.state, MediaPlayer::Mode::Playing);
    QCOMPARE(window->statusText(0), QFileInfo(player.current).fileName());
    QVERIFY(!loop->isChecked());
    QVERIFY(on->isChecked());
    QCOMPARE(window->header(), QString());
    // The header is empty after this acknowledgement, while headerCopy still holds the name of the
    // open work.
    QCOMPARE(window->headerCopy(), QStringLiteral("租车业务"));

    // The last alarm: afterwards nothing is watched, the third pane is
    // empty and the header names the open work again.
    dialogs.onMessage = nullptr;
    // At the second due time the last alarm fires; afterwards the table is empty and the header
    // names the open work again.
    clock.moment = at("2024-03-05 13:00:00");
    alarms()->Timer4Timer();
    QCOMPARE(dialogs.texts(), (QStringList{kBox, kBox}));
    QCOMPARE(alarmRows(), QStringList());
    QCOMPARE(alarms()->alarmTime(), QString());
    QVERIFY(!alarms()->timer()->isActive());
    QCOMPARE(window->statusText(2), QString());
    QCOMPARE(window->header(), QStringLiteral("租车业务"));
}

void TestDueAlarms::sirenThatCannotBeCopied()
{
    addRental(QStringLiteral("【租】202403050001"), QStringLiteral("苏CA1234"), QStringLiteral("202403050001"),
              QStringLiteral("张三"), QStringLiteral("13900000001"), QStringLiteral("2024-03-05 12:00:00"));
    start();
    // Removing the siren's source from the data folder makes the copy into Music fail.
    QVERIFY(QFile::remove(install->dataPath() + QStringLiteral("/police.mp3")));
    clock.moment = at("2024-03-05 12:00:00");
    alarms()->Timer4Timer();
    // The failure is reported, the alarm still shows and is acknowledged.
    const QStringList texts = dialogs.texts();
    QCOMPARE(texts.size(), 2);
    QVERIFY(texts.first().startsWith(QStringLiteral("报警声音无法复制到：")));
    QCOMPARE(texts.last(), kBox);
    QCOMPARE(alarmRows(), QStringList());
    // The Music folder keeps just its two tracks and the play list goes on playing.
    QCOMPARE(QDir(install->path() + QStringLiteral("/Music")).entryList(QDir::Files | QDir::Hidden).size(), 2);
    QCOMPARE(player.state, MediaPlayer::Mode::Playing);
}

// With no alarm firing, the stop button leaves the alarm row and the watch alone and only changes
// the background track.
void TestDueAlarms::stopWithoutSirenOnlyChangesTrack()
{
    addRental(QStringLiteral("【租】202403050001"), QStringLiteral("苏CA1234"), QStringLiteral("202403050001"),
              QStringLiteral("张三"), QStringLiteral("13900000001"), QStringLiteral("2024-03-05 12:00:00"));
    start();
    player.log.clear();
    auto* stop = window->findChild<QPushButton*>(QStringLiteral("SpeedButton8"));
    QCOMPARE(stop->text(), QStringLiteral("停止"));
    QCOMPARE(stop->toolTip(), QStringLiteral("停止当前报警/更换背景音乐"));
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(alarmRows().size(), 1);
    QCOMPARE(alarms()->alarmTime(), QStringLiteral("2024-03-05 12:00:00"));
    QVERIFY(alarms()->timer()->isActive());
    // close, open and play, in that order; the track opened is a Music file other than the siren.
    QCOMPARE(player.log.size(), 3);
    QCOMPARE(player.log.at(0), QStringLiteral("close"));
    QVERIFY(player.log.at(1).startsWith(QStringLiteral("open ") + musicFile(QString())));
    QVERIFY(!player.log.at(1).endsWith(QStringLiteral("Police.mp3")));
    QCOMPARE(player.log.at(2), QStringLiteral("play"));
    QVERIFY(dialogs.calls.isEmpty());
}

// All three are overdue at start-up; each tick fires one, earliest time first.
void TestDueAlarms::overdueAtStartUpFireInOrder()
{
    // Entered out of time order; they fire in ascending order of their time.
    addRental(QStringLiteral("【租】202403010001"), QStringLiteral("苏CA0001"), QStringLiteral("202403010001"),
              QStringLiteral("甲"), QStringLiteral("13900000001"), QStringLiteral("2024-03-04 18:00:00"));
    addRental(QStringLiteral("【租】202403010002"), QStringLiteral("苏CA0002"), QStringLiteral("202403010002"),
              QStringLiteral("乙"), QStringLiteral("13900000002"), QStringLiteral("2024-03-02 08:00:00"));
    addRental(QStringLiteral("【租】202403010003"), QStringLiteral("苏CA0003"), QStringLiteral("202403010003"),
              QStringLiteral("丙"), QStringLiteral("13900000003"), QStringLiteral("2024-03-03 12:30:00"));
    start();
    QVERIFY(alarms()->timer()->isActive());
    QStringList headers;
    dialogs.onMessage = [&](const QString&) { headers << window->header(); };
    for (int i = 0; i < 3; ++i)
        alarms()->Timer4Timer();
    QCOMPARE(headers, (QStringList{QStringLiteral("请拔打电话13900000002，通知租车人乙，尽快还车(苏CA0002)。"),
                                   QStringLiteral("请拔打电话13900000003，通知租车人丙，尽快还车(苏CA0003)。"),
                                   QStringLiteral("请拔打电话13900000001，通知租车人甲，尽快还车(苏CA0001)。")}));
    QCOMPARE(alarmRows(), QStringList());
    // Once all are acknowledged nothing is watched and the timer stops.
    QVERIFY(!alarms()->timer()->isActive());
    // The rentals are still open: the next rebuild watches them again.
    alarms()->RebuildAlarms();
    // None of the rentals has a return time, so a rebuild creates their rows again and watches the
    // earliest.
    QCOMPARE(alarmRows().size(), 3);
    QCOMPARE(alarms()->alarmTime(), QStringLiteral("2024-03-02 08:00:00"));
}

// The first alarm's time names a day that does not exist; as text it sorts first, so it is watched
// first.
void TestDueAlarms::unreadableAlarmTimeLeavesTheWatch()
{
    addAlarm(QStringLiteral("2024-02-30 10:00:00"), QStringLiteral("坏时间的提示"));
    addAlarm(QStringLiteral("2024-03-05 11:00:00"), QStringLiteral("好时间的提示"));
    start();
    QCOMPARE(alarms()->alarmTime(), QStringLiteral("2024-02-30 10:00:00"));
    alarms()->Timer4Timer();
    // The tick reports the unreadable time once, naming its time and text, then watches the next
    // row.
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY(dialogs.texts().first().contains(QStringLiteral("2024-02-30 10:00:00")));
    QVERIFY(dialogs.texts().first().contains(QStringLiteral("坏时间的提示")));
    QCOMPARE(alarms()->alarmTime(), QStringLiteral("2024-03-05 11:00:00"));
    QVERIFY(alarms()->timer()->isActive());
    alarms()->Timer4Timer();
    alarms()->RebuildAlarms();
    alarms()->Timer4Timer();
    // Later ticks and a rebuild do not report it again.
    QCOMPARE(dialogs.texts().size(), 1);
    // Worked: the clock reset to 09:30 and the next alarm at 11:00 give 1 h 30 min left.
    QCOMPARE(window->statusText(2), QStringLiteral("0天1时30分0秒之后有车应回来"));
    // The unreadable row stays in the table; it is only left out of the watch.
    QCOMPARE(alarmRows().size(), 2);
}

// A siren left in the Music folder, as after a run that ended while an alarm fired, is deleted at
// start-up and kept out of the play list.
void TestDueAlarms::sirenLeftBehindIsRemovedAtStartUp()
{
    install = std::make_unique<TempInstall>(true);
    QVERIFY(QFile::copy(install->dataPath() + QStringLiteral("/police.mp3"), musicFile(QStringLiteral("Police.mp3"))));
    start();
    QVERIFY(!QFile::exists(musicFile(QStringLiteral("Police.mp3"))));
    QCOMPARE(window->music()->playList().size(), 2);
    QVERIFY(!window->music()->playList().contains(QStringLiteral("Police.mp3")));
}

QTEST_MAIN(TestDueAlarms)
#include "tst_duealarms.moc"
