/*
 * Runs the office screens through an `AppFixture` that is created fresh before each test and
 * destroyed after it, so no player, dialog, shell or install state carries over between tests. The
 * tests cover the notes panels, the music actions (both menu and tray copies), music uploads,
 * track deletion, the background pictures, the messages shown when a launcher finds nothing to
 * open with, and a failed write of Temp.jpg. The fixture records what would have gone outside the
 * window: dialogs asked or shown, shell opens and starts, and player calls. Each test drives the
 * window by actions, clicks, keys or direct slot calls, then checks those records.
 */
#include "appfixture.h"
#include "background.h"
#include "backgroundpictures.h"
#include "navbar.h"
#include "notespanel.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QApplication>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QToolButton>

#include <csignal>
#include <sys/resource.h>

namespace {

// Digest of the whole file, so a test can show that a file kept its exact bytes without holding a
// copy of them.
QByteArray hashOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestOffice : public QObject {
    Q_OBJECT
private slots:
    // A new fixture for every test slot; `cleanup` drops it, so each test starts with the same
    // install, playlist and records.
    void init() { f = std::make_unique<AppFixture>(); }
    void cleanup() { f.reset(); }

    void entryHeader();
    void notebooksKeepEachOther();
    void enteringAddsHeaderEachTime();
    void reopeningDropsUnsavedText();
    void musicOnOffOnlyInTheirStates();
    void loopingRestartsSameTrack();
    void uploadNeverOverwrites();
    void deletingLastTrack();
    void pictureClickReplacesTemp();
    void deletingOnlyPictureKeepsIt();
    void unplayableTrackReportedOnce();
    void launchers_data();
    void launchers();
    void launchersTellWhatIsMissing_data();
    void launchersTellWhatIsMissing();
    void failedTempWriteKeepsTemp();

private:
    QAction* act(const char* name) { return f->find<QAction>(QString::fromLatin1(name)); }
    // Order is menu on, tray on, menu off, tray off; {true, true, false, false} means both menus
    // show music as playing.
    QList<bool> musicChecks()
    {
        return {act("musicOn")->isChecked(), act("trayMusicOn")->isChecked(), act("musicOff")->isChecked(),
                act("trayMusicOff")->isChecked()};
    }
    // Item 0 of the notes group brings up Memo14 (the work log) and item 1 brings up Memo15 (the
    // tips), as the tests below use them.
    void openNotes(int item) { QTest::mouseClick(f->window->navigation()->item(MainWindow::NotesGroup, item), Qt::LeftButton); }
    std::unique_ptr<AppFixture> f;
};

// The header is a rule of 97 '=' signs, the date line, a second rule, then four newlines. The
// month and day are not padded (3-5) but the time is (09:05:07), and the weekday sits in brackets
// between them.
void TestOffice::entryHeader()
{
    const QString rule(97, QLatin1Char('='));
    QCOMPARE(NotesPanel::entryHeader(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 7))),
             rule + "\n2024-3-5(星期二)09:05:07\n" + rule + "\n\n\n\n");
    QVERIFY(NotesPanel::entryHeader(QDateTime(QDate(2008, 12, 14), QTime(23, 0, 0))).contains("2008-12-14(星期日)23:00:00"));
}

// Both memos are saved by the same `SpeedButton4`, yet the table ends with one row that holds both
// texts, so the second save updates that row instead of adding one.
void TestOffice::notebooksKeepEachOther()
{
    QCOMPARE(f->install.count("jishi"), 0);
    openNotes(0);
    auto* log = f->find<QPlainTextEdit>("Memo14");
    log->setPlainText("今天收车三辆");
    QTest::mouseClick(f->find<QToolButton>("SpeedButton4"), Qt::LeftButton);

    openNotes(1);
    QVERIFY(f->find<QWidget>("Panel5")->isVisible());
    QCOMPARE(f->window->header(), QStringLiteral("重要提示"));
    auto* tips = f->find<QPlainTextEdit>("Memo15");
    tips->setPlainText("周五交保险");
    QTest::mouseClick(f->find<QToolButton>("SpeedButton4"), Qt::LeftButton);

    QCOMPARE(f->install.count("jishi"), 1);
    QVariant v;
    // Joins the two columns with '|' so a single scalar checks both texts at once.
    f->install.db().scalar("SELECT 工作随笔 || '|' || 重要记事 FROM jishi", {}, &v);
    QCOMPARE(v.toString(), QStringLiteral("今天收车三辆|周五交保险"));
    QVERIFY(f->dialogs.calls.isEmpty());

    // Returning to the log after saving the tips must still show the log's own text.
    openNotes(0);
    QCOMPARE(log->toPlainText(), QStringLiteral("今天收车三辆"));
}

// Each focus-in adds a header, and each header has two rules, so two entries give four rules.
void TestOffice::enteringAddsHeaderEachTime()
{
    openNotes(0);
    auto* log = f->find<QPlainTextEdit>("Memo14");
    for (int i = 0; i < 2; ++i) {
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(log, &in);
    }
    QCOMPARE(log->toPlainText().count(QString(97, QLatin1Char('='))), 4);
    QVERIFY(log->toPlainText().contains("2024-3-5(星期二)09:30:00"));
}

// `SpeedButton4Click` saves directly. The second edit is never saved, so reopening the tips
// reloads the stored text and drops it.
void TestOffice::reopeningDropsUnsavedText()
{
    openNotes(1);
    auto* tips = f->find<QPlainTextEdit>("Memo15");
    tips->setPlainText("已保存");
    f->window->SpeedButton4Click();
    tips->setPlainText("未保存的修改");
    openNotes(1);
    QCOMPARE(tips->toPlainText(), QStringLiteral("已保存"));
    QVERIFY(f->find<QWidget>("Panel5")->isVisible());
    QCOMPARE(f->window->header(), QStringLiteral("重要提示"));
}

// Music on while playing and music off while paused change nothing. F12 and `SpeedButton12` toggle
// between playing and paused. Pausing sets status section 0 to width 216 and stops `Timer2`.
void TestOffice::musicOnOffOnlyInTheirStates()
{
    QCOMPARE(musicChecks(), (QList<bool>{true, true, false, false}));
    act("musicOn")->trigger(); // playing already: nothing
    QCOMPARE(musicChecks(), (QList<bool>{true, true, false, false}));
    QCOMPARE(f->player.state, MediaPlayer::Mode::Playing);

    act("trayMusicOff")->trigger();
    QCOMPARE(f->player.state, MediaPlayer::Mode::Paused);
    QCOMPARE(musicChecks(), (QList<bool>{false, false, true, true}));
    QCOMPARE(f->window->statusWidth(0), 216);
    QVERIFY(!f->window->timer("Timer2")->isActive());
    act("musicOff")->trigger(); // paused already: nothing
    QCOMPARE(musicChecks(), (QList<bool>{false, false, true, true}));

    QTest::keyClick(f->window.get(), Qt::Key_F12);
    QCOMPARE(f->player.state, MediaPlayer::Mode::Playing);
    QCOMPARE(musicChecks(), (QList<bool>{true, true, false, false}));
    QTest::mouseClick(f->find<QToolButton>("SpeedButton12"), Qt::LeftButton);
    QCOMPARE(f->player.state, MediaPlayer::Mode::Paused);
    QCOMPARE(musicChecks(), (QList<bool>{false, false, true, true}));
    QTest::mouseClick(f->find<QToolButton>("SpeedButton12"), Qt::LeftButton);
    QCOMPARE(f->player.state, MediaPlayer::Mode::Playing);
    QVERIFY(f->window->timer("Timer2")->isActive());

    // Between two tracks F12 does nothing.
    f->player.finish();
    QTest::keyClick(f->window.get(), Qt::Key_F12);
    QCOMPARE(f->player.state, MediaPlayer::Mode::Stopped);
    QCOMPARE(musicChecks(), (QList<bool>{true, true, false, false}));
}

// Five rounds of finish followed by `Timer1Timer` must each restart the same track while looping
// is on.
void TestOffice::loopingRestartsSameTrack()
{
    const QString track = f->player.current;
    act("trayMusicLoop")->trigger();
    QVERIFY(act("musicLoop")->isChecked());
    QVERIFY(act("trayMusicLoop")->isChecked());
    for (int i = 0; i < 5; ++i) {
        f->player.finish();
        f->window->music()->Timer1Timer();
        QCOMPARE(f->player.current, track);
        QCOMPARE(f->player.state, MediaPlayer::Mode::Playing);
    }
    // F9 leaves looping and reloads the whole list.
    QTest::keyClick(f->window.get(), Qt::Key_F9);
    QVERIFY(!act("musicLoop")->isChecked());
    QVERIFY(!act("trayMusicLoop")->isChecked());
    QCOMPARE(f->window->music()->playList().size(), 2);
}

// Three files are queued for three uploads. The first has the name of a track that is already
// installed, the second has a new name with an upper-case extension, and the third is text named
// `.mp3`.
void TestOffice::uploadNeverOverwrites()
{
    const QString music = f->install.path() + "/Music/";
    const QString existing = f->window->music()->playList().first();
    const QByteArray before = hashOf(music + existing);
    QTemporaryDir src;
    QFile::copy(f->install.dataPath() + "/police.mp3", src.filePath(existing));
    QFile::copy(f->install.dataPath() + "/police.mp3", src.filePath("新歌.MP3"));
    QFile text(src.filePath("fake.mp3"));
    text.open(QIODevice::WriteOnly);
    text.write("not music at all");
    text.close();

    f->dialogs.files << src.filePath(existing) << src.filePath("新歌.MP3") << src.filePath("fake.mp3");
    for (int i = 0; i < 3; ++i)
        act("musicUpload")->trigger();
    // The first two uploads report success with this exact padded text, even the one whose name
    // already existed.
    QCOMPARE(f->dialogs.texts().mid(0, 2), QStringList(2, QStringLiteral(" 上传成功！ ")));
    QVERIFY(f->dialogs.texts().at(2).contains("不是MP3"));
    // Only "message" calls carry the icons that matter here; the file dialogs are recorded too.
    QList<Dialogs::Icon> icons;
    for (const FakeDialogs::Call& c : f->dialogs.calls)
        if (c.kind == QLatin1String("message"))
            icons << c.icon;
    QCOMPARE(icons.mid(0, 3),
             QList<Dialogs::Icon>({Dialogs::Icon::Information, Dialogs::Icon::Information, Dialogs::Icon::Warning}));
    // The existing track keeps its bytes, the new one is copied, and the fake one is not, so the
    // playlist grows from 2 to 3.
    QCOMPARE(hashOf(music + existing), before);
    QVERIFY(QFile::exists(music + "新歌.MP3"));
    QVERIFY(!QFile::exists(music + "fake.mp3"));
    QCOMPARE(f->window->music()->playList().size(), 3);
}

// The first delete leaves one track still playing. The second delete empties the list, blanks
// status section 0, narrows section 1 to width 1, and stops `Timer2` and `Timer3`.
void TestOffice::deletingLastTrack()
{
    act("musicDelete")->trigger();
    QCOMPARE(f->window->music()->playList().size(), 1);
    QCOMPARE(f->player.state, MediaPlayer::Mode::Playing);
    act("musicDelete")->trigger();
    QVERIFY(f->window->music()->playList().isEmpty());
    QCOMPARE(f->window->statusText(0), QString());
    QCOMPARE(f->window->statusWidth(0), 216);
    QCOMPARE(f->window->statusWidth(1), 1);
    QVERIFY(!f->window->timer("Timer2")->isActive());
    QVERIFY(!f->window->timer("Timer3")->isActive());
    // Every music command now does nothing.
    f->player.log.clear();
    act("musicChange")->trigger();
    QTest::mouseClick(f->find<QToolButton>("SpeedButton12"), Qt::LeftButton);
    f->window->music()->Timer1Timer();
    QVERIFY(f->player.log.isEmpty());
}

// Temp.jpg is seeded with a known picture. While pictures are off, neither a click nor F8 changes
// it, so status section 1 still names Temp.jpg.
void TestOffice::pictureClickReplacesTemp()
{
    const QString temp = f->install.dataPath() + "/Temp.jpg";
    QFile::remove(temp);
    QFile::copy(f->install.dataPath() + "/sys001.jpg", temp);
    BackgroundPicture* bg = f->window->background();
    // Switched off at start: a click does nothing.
    QTest::mouseClick(bg, Qt::LeftButton);
    QTest::keyClick(f->window.get(), Qt::Key_F8);
    QCOMPARE(f->window->statusText(1), QStringLiteral("Temp.jpg"));

    act("pictureOn")->trigger();
    QVERIFY(bg->isEnabled());
    QVERIFY(!act("pictureOff")->isChecked());
    // Once pictures are on, a click picks a picture from the list, shows its name, and leaves
    // Temp.jpg as a byte copy of it.
    QTest::mouseClick(bg, Qt::LeftButton);
    const QString name = f->window->statusText(1);
    QVERIFY(f->window->pictures()->list().contains(name));
    QCOMPARE(hashOf(temp), hashOf(f->install.path() + "/picture/" + name));

    // A right click turns stretching off; `SpeedButton13` switches pictures off and disables the
    // background.
    QTest::mouseClick(bg, Qt::RightButton);
    QVERIFY(!bg->stretched());
    QTest::mouseClick(f->find<QToolButton>("SpeedButton13"), Qt::LeftButton);
    QVERIFY(!bg->isEnabled());
    QVERIFY(act("pictureOff")->isChecked());
}

// Every picture but the first is removed, so the click can only show that one.
void TestOffice::deletingOnlyPictureKeepsIt()
{
    QDir pics(f->install.path() + "/picture");
    const QStringList all = pics.entryList(QDir::Files);
    for (int i = 1; i < all.size(); ++i)
        pics.remove(all[i]);
    f->window->pictures()->loadList();
    act("pictureOn")->trigger();
    QTest::mouseClick(f->window->background(), Qt::LeftButton);
    const QByteArray shown = hashOf(pics.filePath(all[0]));
    const QImage onScreen = f->window->background()->picture();
    // Deleting the picture on show removes its file, but the screen and Temp.jpg keep what was
    // shown.
    act("pictureDelete")->trigger();
    QVERIFY(!QFile::exists(pics.filePath(all[0])));
    QCOMPARE(f->window->background()->picture(), onScreen);
    QCOMPARE(hashOf(f->install.dataPath() + "/Temp.jpg"), shown);
}

// One error from the player gives exactly one dialog with the player's text, and `Timer1` stays
// active.
void TestOffice::unplayableTrackReportedOnce()
{
    emit f->player.errorOccurred(QStringLiteral("无法播放：坏.mp3"));
    QCOMPARE(f->dialogs.texts(), QStringList{QStringLiteral("无法播放：坏.mp3")});
    QVERIFY(f->window->timer("Timer1")->isActive());
}

// `opened` is what the shell should open and `started` is what it should start; an empty value
// means nothing is expected there. Values beginning with "data/" are relative to the install.
void TestOffice::launchers_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("started");
    QTest::newRow("文本文档") << int(MainWindow::DocumentsGroup) << 0 << "data/Word.doc" << "";
    QTest::newRow("表格文档") << int(MainWindow::DocumentsGroup) << 1 << "data/Excel.xls" << "";
    QTest::newRow("163邮箱") << int(MainWindow::MailGroup) << 0 << "https://mail.163.com/" << "";
    QTest::newRow("新浪邮箱") << int(MainWindow::MailGroup) << 2 << "https://mail.sina.com.cn/" << "";
    QTest::newRow("中国交通新闻网") << int(MainWindow::ReferenceGroup) << 10 << "https://www.zgjtb.com/" << "";
    QTest::newRow("火车出行指南") << int(MainWindow::TravelGroup) << 0 << "" << "data/JPSKB.exe";
    QTest::newRow("GOOGLE地图") << int(MainWindow::TravelGroup) << 1 << "https://maps.google.com/" << "";
}

void TestOffice::launchers()
{
    QFETCH(int, group);
    QFETCH(int, item);
    QFETCH(QString, opened);
    QFETCH(QString, started);
    // For example, "data/Word.doc" becomes `<install>/data/Word.doc`; a URL is left as it is.
    auto local = [&](const QString& t) {
        return t.startsWith("data/") ? f->install.path() + "/" + t : t;
    };
    // The group is opened before its item is clicked.
    f->window->navigation()->setOpen(group, true);
    QTest::mouseClick(f->window->navigation()->item(group, item), Qt::LeftButton);
    QCOMPARE(f->shell.opened, opened.isEmpty() ? QStringList() : QStringList{local(opened)});
    QCOMPARE(f->shell.started, started.isEmpty() ? QStringList() : QStringList{local(started)});
    // Twice opens twice; nothing else changes.
    QTest::mouseClick(f->window->navigation()->item(group, item), Qt::LeftButton);
    // A second click records one more open or start, making two in total, and shows no dialog.
    QCOMPARE(f->shell.opened.size() + f->shell.started.size(), 2);
    QVERIFY(f->dialogs.calls.isEmpty());
}

// Each row sets the failure the shell reports and its type; `said` is a fragment the single
// warning must contain.
void TestOffice::launchersTellWhatIsMissing_data()
{
    // how: "action:<name>", "button:<name>", "nav:<group>:<item>" or
    // "marker:<business item>:<name>" (right press).
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("said");
    using F = Shell::Failure;
    QTest::newRow("help, no browser") << "action:helpShow" << int(F::NoHandler) << "text/html"
                                      << "请安装网页浏览器，例如 firefox-esr（sudo apt install firefox-esr）";
    QTest::newRow("help, no xdg-open") << "action:helpShow" << int(F::NoOpener) << ""
                                       << "请安装 xdg-utils（sudo apt install xdg-utils）";
    QTest::newRow("calculator") << "button:SpeedButton14" << int(F::NotFound) << ""
                                << "系统中没有计算器程序。\n请安装 galculator 或 gnome-calculator（例如 sudo apt install galculator）。";
    QTest::newRow("document template")
        << QStringLiteral("nav:%1:0").arg(int(MainWindow::DocumentsGroup)) << int(F::NoHandler) << "application/msword"
        << "系统中没有能打开文字文档的程序。\n请安装文字处理程序，例如 libreoffice-writer";
    QTest::newRow("spreadsheet template")
        << QStringLiteral("nav:%1:1").arg(int(MainWindow::DocumentsGroup)) << int(F::NoHandler)
        << "application/vnd.ms-excel" << "libreoffice-calc";
    QTest::newRow("mail page") << QStringLiteral("nav:%1:0").arg(int(MainWindow::MailGroup)) << int(F::NoHandler)
                               << "x-scheme-handler/https" << "无法打开“https://mail.163.com/”：系统中没有能打开网页的程序。";
    QTest::newRow("timetable launcher") << QStringLiteral("nav:%1:0").arg(int(MainWindow::TravelGroup))
                                        << int(F::NoFile) << "" << "找不到火车出行指南程序“";
    QTest::newRow("documents folder") << "button:SpeedButton15" << int(F::NoHandler) << "inode/directory"
                                      << "请安装文件管理器，例如 nautilus";
    QTest::newRow("on-screen keyboard") << "marker:3:Shape10" << int(F::NotFound) << ""
                                        << "系统中没有屏幕键盘程序。\n请安装 onboard（例如 sudo apt install onboard）。";
    QTest::newRow("keyboard not started") << "marker:3:Shape10" << int(F::NotStarted) << ""
                                          << "屏幕键盘程序没能启动。";
}

void TestOffice::launchersTellWhatIsMissing()
{
    QFETCH(QString, how);
    QFETCH(int, failure);
    QFETCH(QString, type);
    QFETCH(QString, said);
    // The shell's answer decides how the next open or start fails.
    f->shell.answer = {Shell::Failure(failure), type};
    // For example, "marker:3:Shape10" opens business 3 and right-presses Shape10, while
    // "nav:<group>:1" opens that group and clicks its item 1.
    const QStringList parts = how.split(QLatin1Char(':'));
    if (parts[0] == QLatin1String("action")) {
        f->find<QAction>(parts[1])->trigger();
    } else if (parts[0] == QLatin1String("button")) {
        QTest::mouseClick(f->find<QToolButton>(parts[1]), Qt::LeftButton);
    } else if (parts[0] == QLatin1String("nav")) {
        f->window->navigation()->setOpen(parts[1].toInt(), true);
        QTest::mouseClick(f->window->navigation()->item(parts[1].toInt(), parts[2].toInt()), Qt::LeftButton);
    } else {
        f->openBusiness(parts[1].toInt());
        QTest::mousePress(f->find<QWidget>(parts[2]), Qt::RightButton);
    }
    // The launcher must still have tried the shell before telling what is missing.
    QCOMPARE(f->shell.opened.size() + f->shell.started.size() > 0, true);
    const QStringList told = f->dialogs.texts();
    QCOMPARE(told.size(), 1);
    // On failure, the actual message is printed.
    QVERIFY2(told.first().contains(said), qPrintable(told.first()));
    QCOMPARE(f->dialogs.calls.last().icon, Dialogs::Icon::Warning);
}

void TestOffice::failedTempWriteKeepsTemp()
{
    // Temp.jpg is replaced by one rename; a write that fails (here: files of
    // this process may not grow past 64 bytes, as on a full disk) is told and
    // leaves the old file whole.
    const QString temp = f->install.dataPath() + "/Temp.jpg";
    const QByteArray before = hashOf(temp);
    BackgroundPictures pictures(f->install.path() + "/picture", temp);
    pictures.loadList();
    QVERIFY(!pictures.list().isEmpty());
    QImage image;
    QString error;
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 64;
    // The limit is lowered only around `showRandom` and restored straight after, so the checks and
    // later writes are not cut short.
    setrlimit(RLIMIT_FSIZE, &small);
    const bool shown = pictures.showRandom(&image, &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    QVERIFY(!shown);
    QVERIFY2(error.startsWith(QStringLiteral("无法写入文件")), qPrintable(error));
    QCOMPARE(hashOf(temp), before);
    // Only Temp.jpg matches "Temp*", so the failed attempt left no staged file beside it.
    QCOMPARE(QDir(f->install.dataPath()).entryList({"Temp*"}, QDir::Files), QStringList{"Temp.jpg"});
    // With the limit restored, the same object succeeds and Temp.jpg becomes the current picture.
    QVERIFY(pictures.showRandom(&image, &error));
    QCOMPARE(hashOf(temp), hashOf(f->install.path() + "/picture/" + pictures.current()));
}

// Creates a QApplication, which the widget tests need.
QTEST_MAIN(TestOffice)
#include "tst_office.moc"
