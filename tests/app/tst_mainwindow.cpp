/*
 * Drives the main window through a test fixture: the navigation groups and their items, which desk
 * is shown, the toolbar's confirm and print dispatch, the panel reset, the tray lock and its
 * password dialog, the timer-driven tray animation, marker blinking and status divider, the header
 * and status pane layout, opening help, and background database damage reporting. Each test gets a
 * fresh AppFixture from init, with a SpyDesk installed under each of the seven desk names before
 * startUp, so tests can count prepare, confirm and print calls. Two tests replace that fixture
 * with their own, and cleanup destroys whichever fixture is current.
 */
#include "appfixture.h"
#include "deskpanel.h"
#include "lockdialog.h"
#include "look.h"
#include "mediawiring.h"
#include "traylock.h"
#include "windowdialogs.h"
#include "navbar.h"
#include "panelreset.h"
#include "statuspane.h"
#include "duealarms.h"

#include <QFile>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QMenuBar>
#include <QLabel>
#include <QMenu>

namespace {

// A desk that counts what the main window asks of it.
class SpyDesk : public DeskPanel {
public:
    // Names the desk and its line edit after the desk, so the window and the tests can find both
    // by object name.
    explicit SpyDesk(const QString& name)
    {
        setObjectName(name);
        field = new QLineEdit(this);
        field->setObjectName(name + QStringLiteral("Field"));
        box = new QCheckBox(this);
        memo = new QPlainTextEdit(this);
        // Every toggle appends its new state, including one made by a reset, so a test can tell
        // whether unticking ran the box's rule.
        connect(box, &QCheckBox::toggled, this, [this](bool on) { ruleRuns << on; });
    }
    void prepare() override { ++prepared; }
    void confirm() override { ++confirmed; }
    // Counts the call and always reports that printing succeeded.
    bool print() override { ++printed; return true; }
    void clearHiddenFields() override { hidden.clear(); }

    QLineEdit* field;
    QCheckBox* box;
    QPlainTextEdit* memo;
    QList<bool> ruleRuns;
    // Starts non-empty so that an empty value after a reset shows clearHiddenFields was called.
    QString hidden = QStringLiteral("x");
    // One counter per overridden call; prepared is expected to reach 1 on the first showing and
    // stay there.
    int prepared = 0, confirmed = 0, printed = 0;
};

// The first five are the business group's items 0 to 4 in order, and the last two are the notes
// group's items 0 and 1; businessItems and saveOrConfirmDispatch index the list this way.
const QStringList kDesks = {"Panel21", "Panel22", "Panel23", "Panel24", "Panel25", "Panel4", "Panel5"};

// What opens the tray lock: the signed-in operator's password, or the
// lock's own while nobody signs in.
QString unlockPassword()
{
    // The signed-in name is empty unless init signed in as manager, which happens only on a server
    // install, so local runs unlock with the lock's own password.
    return store::signedIn().name.isEmpty() ? QStringLiteral("kvm907382") : kTestManagerPassword;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void groupRules();
    void businessItems();
    void itemOfShownPanelChangesNothing();
    void saveOrConfirmDispatch_data();
    void saveOrConfirmDispatch();
    void resetPanels();
    void lockDialog();
    void lockBlocksInput();
    void headerLabel();
    void trayAnimation();
    void markersBlink();
    void desksAreBuiltWhenFirstOpened_data();
    void desksAreBuiltWhenFirstOpened();
    void statusDivider();
    void alarmTextWholeInHeader();
    void statusPanesKeepTheirWidths();
    void helpGoesToShell();
    void damageFoundInBackgroundIsToldOnce();

private:
    void clickItem(int group, int item);
    // Owns the fixture and with it the window; replaced in init and in the tests that need a
    // different fixture.
    std::unique_ptr<AppFixture> f;
    // Spies by desk name, cleared and refilled in each init.
    QMap<QString, SpyDesk*> desks;
};

void TestMainWindow::init()
{
    // Built with false, unlike the default that later brings the real desks, so the spies below
    // take their place.
    f = std::make_unique<AppFixture>(false);
    desks.clear();
    for (const QString& name : kDesks) {
        auto* d = new SpyDesk(name);
        f->window->installDesk(d);
        desks[name] = d;
    }
    if (TempInstall::onServer())
        f->signInAsManager();
    // startUp runs only after every spy is installed; if it fails, QVERIFY fails the current test
    // function.
    QVERIFY(f->window->startUp());
    f->window->show();
}

void TestMainWindow::cleanup() { f.reset(); }

void TestMainWindow::clickItem(int group, int item)
{
    // Clicks the navigation entry widget itself, so the window's own click handling runs.
    QTest::mouseClick(f->window->navigation()->item(group, item), Qt::LeftButton);
}

void TestMainWindow::groupRules()
{
    NavigationBar* nav = f->window->navigation();
    // At start-up the business group is open and the video group closed.
    QVERIFY(nav->isOpen(MainWindow::BusinessGroup));
    QVERIFY(!nav->isOpen(MainWindow::VideoGroup));
    // Takes the first tool button inside a group's widget as that group's header button.
    auto header = [&](int g) { return nav->groupWidget(g)->findChild<QToolButton*>(); };

    // Opens the video group so the test can check that opening notes leaves it open.
    QTest::mouseClick(header(MainWindow::VideoGroup), Qt::LeftButton);
    QVERIFY(nav->isOpen(MainWindow::VideoGroup));
    clickItem(MainWindow::BusinessGroup, 0);
    QVERIFY(desks["Panel21"]->isVisible());

    // Opening 日常记事 closes 租车业务 but not 开启视频, and hides the panel.
    QTest::mouseClick(header(MainWindow::NotesGroup), Qt::LeftButton);
    QVERIFY(nav->isOpen(MainWindow::NotesGroup));
    QVERIFY(!nav->isOpen(MainWindow::BusinessGroup));
    QVERIFY(nav->isOpen(MainWindow::VideoGroup));
    QVERIFY(!desks["Panel21"]->isVisible());
    QCOMPARE(f->window->header(), QStringLiteral("日常记事"));
    QCOMPARE(f->window->headerCopy(), QStringLiteral("日常记事"));

    // Closing a group hides its panel and empties the header; reopening
    // shows no panel.
    QTest::mouseClick(header(MainWindow::BusinessGroup), Qt::LeftButton);
    // Reopened business group; item 2 shows Panel23, which closing the group must hide again.
    clickItem(MainWindow::BusinessGroup, 2);
    QVERIFY(desks["Panel23"]->isVisible());
    QTest::mouseClick(header(MainWindow::BusinessGroup), Qt::LeftButton);
    QVERIFY(!desks["Panel23"]->isVisible());
    QCOMPARE(f->window->header(), QString());
    QCOMPARE(f->window->headerCopy(), QString());
    // Reopening sets the header back to the group caption without bringing back the last desk.
    QTest::mouseClick(header(MainWindow::BusinessGroup), Qt::LeftButton);
    QCOMPARE(f->window->header(), QStringLiteral("租车业务"));
    for (SpyDesk* d : desks)
        QVERIFY(!d->isVisible());
    QVERIFY(nav->isOpen(MainWindow::VideoGroup));
}

void TestMainWindow::businessItems()
{
    const QStringList captions = {"存车登记", "租车登记", "还车登记", "车辆结算", "综合查询"};
    for (int i = 0; i < 5; ++i) {
        // Set to "3" before each click: items 0 and 1 zero the counter and items 2 to 4 leave it,
        // so for example i = 2 expects "3".
        f->window->setThumbnailCounter(QStringLiteral("3"));
        clickItem(MainWindow::BusinessGroup, i);
        for (int j = 0; j < 5; ++j)
            QCOMPARE(desks[kDesks[j]]->isVisible(), i == j);
        QCOMPARE(f->window->header(), captions[i]);
        QCOMPARE(f->window->headerCopy(), captions[i]);
        // Each desk is shown for the first time in this loop, so exactly one prepare call is
        // expected.
        QCOMPARE(desks[kDesks[i]]->prepared, 1);
        QCOMPARE(f->window->thumbnailCounter(), i < 2 ? QStringLiteral("0") : QStringLiteral("3"));
    }
    // Notes item 1 is Panel5, the last entry of kDesks.
    clickItem(MainWindow::NotesGroup, 1);
    QVERIFY(desks["Panel5"]->isVisible());
    QCOMPARE(f->window->header(), QStringLiteral("重要提示"));
}

void TestMainWindow::itemOfShownPanelChangesNothing()
{
    clickItem(MainWindow::BusinessGroup, 0);
    desks["Panel21"]->field->setText(QStringLiteral("苏CA12345"));
    desks["Panel21"]->box->setChecked(true);
    // Clicking the already shown item again must neither re-prepare the desk nor clear what was
    // typed.
    clickItem(MainWindow::BusinessGroup, 0);
    QCOMPARE(desks["Panel21"]->field->text(), QStringLiteral("苏CA12345"));
    QVERIFY(desks["Panel21"]->box->isChecked());
    QCOMPARE(desks["Panel21"]->prepared, 1);
}

void TestMainWindow::saveOrConfirmDispatch_data()
{
    QTest::addColumn<int>("item");     // business item, or -1 none, 5/6 notes
    QTest::addColumn<QString>("desk"); // the desk that confirms; empty: none
    QTest::newRow("registration") << 0 << "Panel21";
    QTest::newRow("rental") << 1 << "Panel22";
    QTest::newRow("return") << 2 << "Panel23";
    QTest::newRow("settlement") << 3 << "Panel24";
    // The query desk confirms nothing, but the counter is still expected to go to zero.
    QTest::newRow("query panel: counter only") << 4 << "";
    // Row -1 clicks no item, so no desk is shown when the buttons are pressed.
    QTest::newRow("no panel") << -1 << "";
    QTest::newRow("work log") << 5 << "Panel4";
    QTest::newRow("reminders") << 6 << "Panel5";
}

void TestMainWindow::saveOrConfirmDispatch()
{
    QFETCH(int, item);
    QFETCH(QString, desk);
    // Items 5 and 6 map to notes items 0 and 1, and 0 to 4 map to business items.
    if (item >= 5)
        clickItem(MainWindow::NotesGroup, item - 5);
    else if (item >= 0)
        clickItem(MainWindow::BusinessGroup, item);
    f->window->setThumbnailCounter(QStringLiteral("2"));
    // Per the checks below, the two buttons together confirm the shown desk once, print only for
    // business items below 4, and zero the counter in every row.
    QTest::mouseClick(f->find<QToolButton>(QStringLiteral("SpeedButton4")), Qt::LeftButton);
    QTest::mouseClick(f->find<QToolButton>(QStringLiteral("SpeedButton5")), Qt::LeftButton);
    for (const QString& name : kDesks) {
        QCOMPARE(desks[name]->confirmed, name == desk ? 1 : 0);
        // For example, settlement (item 3) expects one print, while work log (5) confirms without
        // printing because 5 is not below 4.
        QCOMPARE(desks[name]->printed, name == desk && item < 4 ? 1 : 0);
    }
    QCOMPARE(f->window->thumbnailCounter(), QStringLiteral("0"));
}

void TestMainWindow::resetPanels()
{
    clickItem(MainWindow::BusinessGroup, 0);
    SpyDesk* d = desks["Panel21"];
    d->field->setText(QStringLiteral("abc"));
    d->memo->setPlainText(QStringLiteral("备注"));
    d->box->setChecked(true);
    // Cleared so that only toggles caused by the reset are recorded.
    d->ruleRuns.clear();
    d->hidden = QStringLiteral("JPG000");
    // The widgets and menu added here carry the object names the reset is expected to act on:
    // ComboBox24 linked to PopupMenu6, ComboBox27 hidden and emptied, Button19's caption restored.
    auto* picker = new QComboBox(d);
    picker->setObjectName(QStringLiteral("ComboBox24"));
    picker->addItems({QStringLiteral("黑色"), QStringLiteral("白色")});
    picker->setCurrentIndex(1);
    auto* menu = new QMenu(f->window.get());
    menu->setObjectName(QStringLiteral("PopupMenu6"));
    auto* recall = new QComboBox(d);
    recall->setObjectName(QStringLiteral("ComboBox27"));
    recall->addItem(QStringLiteral("苏CA1"));
    auto* save = new QPushButton(QStringLiteral("确认"), d);
    save->setObjectName(QStringLiteral("Button19"));

    // One reset clears the fields, unticks the box, clears the hidden value, the header and status
    // pane 3, and relinks the pickers to their menus.
    f->window->ResetPanels();
    QCOMPARE(d->field->text(), QString());
    QCOMPARE(d->memo->toPlainText(), QString());
    QVERIFY(!d->box->isChecked());
    QCOMPARE(d->ruleRuns, QList<bool>{false}); // the untick ran the box's rule
    QCOMPARE(d->hidden, QString());
    // The selection goes to -1 while both items stay in the list.
    QCOMPARE(picker->currentIndex(), -1);
    QCOMPARE(picker->count(), 2);
    QCOMPARE(panels::menuOf(picker), menu);
    // The line edit gets no menu from the reset, yet its context menu policy is set to custom.
    QCOMPARE(panels::menuOf(d->field), nullptr);
    QCOMPARE(d->field->contextMenuPolicy(), Qt::CustomContextMenu);
    QVERIFY(recall->isHidden());
    QCOMPARE(recall->count(), 0);
    QCOMPARE(save->text(), QStringLiteral("保存"));
    QCOMPARE(f->window->header(), QString());
    QCOMPARE(f->window->statusText(3), QString());
    // Query objects are closed and their statements cleared.
    auto* q = f->find<store::Query>(QStringLiteral("ADOQuery_lc"));
    q->setSql(QStringLiteral("SELECT * FROM qc_yb"));
    QVERIFY(q->open());
    f->window->ResetPanels();
    QVERIFY(!q->isOpen());
    QCOMPARE(q->sql(), QString());
}

void TestMainWindow::lockDialog()
{
    // Minimizing to the tray locks the window and starts the tray icon animation.
    f->window->trayLock()->minimizeToTray();
    QVERIFY(!f->window->trayLock()->unlocked());
    QVERIFY(f->window->timer(QStringLiteral("Timer_ico"))->isActive());

    // A left click while locked shows the lock dialog and stops the animation.
    f->window->trayLock()->trayLeftClick();
    LockDialog* lock = f->window->trayLock()->lockDialog();
    QVERIFY(lock->isVisible());
    QVERIFY(!f->window->timer(QStringLiteral("Timer_ico"))->isActive());
    auto* field = lock->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    field->setText(QStringLiteral("ab1"));
    // Password echo shows one star per character: three typed, three shown.
    QCOMPARE(field->displayText(), QStringLiteral("***"));
    auto* ok = lock->findChild<QPushButton*>(QStringLiteral("Button1"));
    // Each wrong entry, including the empty one, keeps the dialog open, clears the field, leaves
    // the window locked and adds one message.
    for (const char* wrong : {"123", "", "KVM907382"}) {
        field->setText(QString::fromLatin1(wrong));
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(lock->isVisible());
        QCOMPARE(field->text(), QString());
        QVERIFY(!f->window->trayLock()->unlocked());
    }
    // Three wrong tries, three identical messages.
    QCOMPARE(f->dialogs.texts(), QStringList(3, QStringLiteral("口令不对,请向管理员咨询！    ")));

    // Closing the dialog keeps the window locked with the animation running.
    lock->close();
    QVERIFY(f->window->timer(QStringLiteral("Timer_ico"))->isActive());
    QVERIFY(!f->window->trayLock()->unlocked());

    f->window->trayLock()->trayLeftClick();
    field->setText(unlockPassword());
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!lock->isVisible());
    QVERIFY(f->window->trayLock()->unlocked());
    QVERIFY(f->window->isVisible());
    // A successful unlock adds no message.
    QCOMPARE(f->dialogs.texts().size(), 3);

    // A left click while the window is shown only stops the animation.
    f->window->timer(QStringLiteral("Timer_ico"))->start();
    f->window->trayLock()->trayLeftClick();
    QVERIFY(!lock->isVisible());
    QVERIFY(!f->window->timer(QStringLiteral("Timer_ico"))->isActive());

    // The lock password is a setting kept as a salted hash.
    QFile ini(f->install.settingsFile());
    // The settings file must not hold the lock password in plain text.
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(!ini.readAll().contains("kvm907382"));
    // After a new password is set and saved, only the new one passes the check.
    f->window->settings().setLockPassword(QStringLiteral("新口令1"));
    QVERIFY(f->window->settings().save());
    QVERIFY(f->window->settings().checkLockPassword(QStringLiteral("新口令1")));
    QVERIFY(!f->window->settings().checkLockPassword(QStringLiteral("kvm907382")));
}

void TestMainWindow::lockBlocksInput()
{
    clickItem(MainWindow::BusinessGroup, 0);
    SpyDesk* d = desks["Panel21"];
    TrayLock* lock = f->window->trayLock();
    // Clears focus so that F12 reaches the window itself rather than a focused child.
    const auto pressF12 = [this] {
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        QVERIFY(!QApplication::focusWidget());
        QTest::keyClick(f->window.get(), Qt::Key_F12);
    };
    // The player starts out playing; F12 is expected to pause it only once the window is unlocked.
    QCOMPARE(f->player.state, MediaPlayer::Mode::Playing);
    // Disabled before locking; the check after unlocking shows the lock restores earlier enabled
    // states rather than enabling everything.
    d->memo->setEnabled(false); // the desk's own choice, kept after the lock

    // Locked and restored from the task bar: covered, the lock dialog asks.
    lock->minimizeToTray();
    f->window->showNormal();
    LockDialog* dialog = lock->lockDialog();
    QVERIFY(dialog->isVisible());
    QVERIFY(f->find<QWidget>(QStringLiteral("lockCover"))->isVisible());
    // A box asked for by the lock dialog stands above it.
    dialog->activateWindow();
    // Activation is asynchronous, hence QTRY_COMPARE.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog));
    QCOMPARE(WindowDialogs::above(f->window.get()), static_cast<QWidget*>(dialog));

    // Nothing of the window takes input: fields, toolbars, menus, keys.
    QTest::keyClicks(d->field, "123");
    QCOMPARE(d->field->text(), QString());
    QTest::mouseClick(f->find<QToolButton>(QStringLiteral("SpeedButton4")), Qt::LeftButton);
    QCOMPARE(d->confirmed, 0);
    QVERIFY(!f->window->menuBar()->isEnabled());
    for (QToolBar* bar : f->window->findChildren<QToolBar*>())
        QVERIFY(!bar->isEnabled());
    pressF12();
    QCOMPARE(f->player.state, MediaPlayer::Mode::Playing);

    // The password gives the window back as it was.
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    // Typed key by key, as a user would, rather than set with setText.
    QTest::keyClicks(password, unlockPassword());
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    QVERIFY(lock->unlocked());
    QVERIFY(!f->find<QWidget>(QStringLiteral("lockCover"))->isVisible());
    QVERIFY(!d->memo->isEnabled());
    QTest::keyClicks(d->field, "123");
    QCOMPARE(d->field->text(), QStringLiteral("123"));
    QTest::mouseClick(f->find<QToolButton>(QStringLiteral("SpeedButton4")), Qt::LeftButton);
    QCOMPARE(d->confirmed, 1);
    pressF12();
    // After unlocking, the same F12 press pauses the player, showing the earlier press was blocked
    // and not lost.
    QCOMPARE(f->player.state, MediaPlayer::Mode::Paused);
}

void TestMainWindow::headerLabel()
{
    auto* label = f->find<QLabel>(QStringLiteral("Label183"));
    QCOMPARE(label->text(), QStringLiteral("当前操作"));
    // A positive left margin keeps the caption off the label's edge.
    QVERIFY(label->contentsMargins().left() > 0);
}

void TestMainWindow::trayAnimation()
{
    QCOMPARE(f->window->trayLock()->iconIndex(), 0);
    QList<int> seen;
    for (int i = 0; i < 4; ++i) {
        // Each tick advances the index by one modulo three, so four ticks from 0 give 1, 2, 0, 1.
        f->window->trayLock()->Timer_icoTimer();
        seen << f->window->trayLock()->iconIndex();
    }
    QCOMPARE(seen, (QList<int>{1, 2, 0, 1}));
    // Three pictures, each drawn once and reused by the animation.
    QCOMPARE(look::trayIcon(1).cacheKey(), look::trayIcon(1).cacheKey());
    QVERIFY(look::trayIcon(0).cacheKey() != look::trayIcon(1).cacheKey());
    QVERIFY(look::trayIcon(1).cacheKey() != look::trayIcon(2).cacheKey());
}

void TestMainWindow::markersBlink()
{
    auto* marker = new RequiredMarker(QStringLiteral("此项属必填项，特此提醒！"), desks["Panel21"]);
    marker->setObjectName(QStringLiteral("Shape7"));
    auto* other = new RequiredMarker(QStringLiteral("此项属必填项，特此提醒！"), desks["Panel24"]);
    // Installing the desk again makes the window pick up the marker added after start-up.
    f->window->installDesk(desks["Panel21"]); // re-reads the markers
    // The first tick gives markers on different desks the same colour; the second switches both to
    // the other colour.
    f->window->Timer_ceTimer();
    const QColor first = marker->color();
    QCOMPARE(other->color(), first);
    f->window->Timer_ceTimer();
    QVERIFY(marker->color() != first);
    QCOMPARE(other->color(), marker->color());
    // The colour alternates between red and pure green.
    QVERIFY(marker->color() == QColor(Qt::red) || marker->color() == QColor(0, 255, 0));
}

void TestMainWindow::desksAreBuiltWhenFirstOpened_data()
{
    // How the return desk comes to be built, and whether its pickers then
    // have their menus as the other desks have theirs.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("menus");
    QTest::newRow("opened by the navigation") << "navigation" << true;
    QTest::newRow("asked for after a panel reset") << "after reset" << true;
    QTest::newRow("asked for before any reset") << "before reset" << false;
}

void TestMainWindow::desksAreBuiltWhenFirstOpened()
{
    QFETCH(QString, how);
    QFETCH(bool, menus);
    // Default fixture with the real desks; none of them is built at start-up.
    f = std::make_unique<AppFixture>(); // the real desks
    for (const QString& name : kDesks)
        QVERIFY2(!f->find<QWidget>(name), qPrintable(name));

    // For the "after reset" row, registration is opened first, so Panel23 is requested only after
    // that step.
    if (how == QLatin1String("after reset"))
        f->openRegistration();
    DeskPanel* desk = nullptr;
    if (how == QLatin1String("navigation")) {
        f->openBusiness(2);
        desk = f->find<DeskPanel>(QStringLiteral("Panel23"));
        QVERIFY(desk && desk->isVisible());
        QCOMPARE(f->window->header(), QStringLiteral("还车登记"));
    } else {
        // Asking for a desk directly builds it hidden, without showing it.
        desk = f->window->panel(QStringLiteral("Panel23"));
        QVERIFY(desk && desk->isHidden());
    }
    // A second request returns the same object, and the window has exactly one child with that
    // name.
    QCOMPARE(f->window->panel(QStringLiteral("Panel23")), desk); // built once
    QCOMPARE(f->window->findChildren<DeskPanel*>(QStringLiteral("Panel23")).size(), 1);
    // Building the return desk must not build the rental desk as a side effect.
    QCOMPARE(f->find<QWidget>(QStringLiteral("Panel22")), nullptr);

    // Fields empty; the pickers with their menus, or with the empty one as
    // at start-up.
    auto* menu = f->find<QMenu>(QStringLiteral("PopupMenu4"));
    QVERIFY(menu);
    // Both fields keep the custom menu policy; they get PopupMenu4 unless the desk was requested
    // before any reset.
    for (const char* name : {"ComboBox31", "Edit169"}) {
        auto* field = desk->findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY2(field, name);
        QCOMPARE(field->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(panels::menuOf(field), menus ? menu : nullptr);
    }
    for (QLineEdit* edit : desk->findChildren<QLineEdit*>())
        if (!qobject_cast<QComboBox*>(edit->parent()))
            QVERIFY2(edit->text().isEmpty(), qPrintable(edit->objectName()));

    // Its required-field markers blink with the others; the navigation
    // shows it and hides it like any panel.
    const QList<RequiredMarker*> markers = desk->findChildren<RequiredMarker*>();
    QVERIFY(!markers.isEmpty());
    const QColor before = markers.first()->color();
    // A blink tick must reach the markers of a desk built after start-up.
    f->window->Timer_ceTimer();
    QVERIFY(markers.first()->color() != before);
    f->openBusiness(2);
    QVERIFY(desk->isVisible());
    f->openBusiness(3);
    QVERIFY(desk->isHidden());
    QVERIFY(f->find<DeskPanel>(QStringLiteral("Panel24"))->isVisible());
}

void TestMainWindow::statusDivider()
{
    // Stopped so that only the manual ticks below move the divider.
    f->window->timer(QStringLiteral("Timer2"))->stop();
    const int start = f->window->statusWidth(0);
    // Panes 0 and 1 share 218 pixels, and each tick moves one pixel from one to the other.
    QCOMPARE(start + f->window->statusWidth(1), 218);
    // start - 1 ticks shrink pane 0 to 1; for example, from 100, 99 ticks leave 1, and then Timer3
    // takes over.
    for (int i = 0; i < start - 1; ++i)
        f->window->media()->Timer2Timer();
    QCOMPARE(f->window->statusWidth(0), 1);
    QVERIFY(f->window->timer(QStringLiteral("Timer3"))->isActive());
    f->window->timer(QStringLiteral("Timer3"))->stop();
    // 216 ticks move pane 0 from 1 to 217, leaving 1 for pane 1 and handing back to Timer2.
    for (int i = 0; i < 216; ++i)
        f->window->media()->Timer3Timer();
    QCOMPARE(f->window->statusWidth(0), 217);
    QCOMPARE(f->window->statusWidth(1), 1);
    QVERIFY(f->window->timer(QStringLiteral("Timer2"))->isActive());
}

void TestMainWindow::alarmTextWholeInHeader()
{
    // At the smallest screen the program is used on, the whole instruction
    // (with the phone number at its end) is shown, and given on hover.
    f->window->resize(1024, 768);
    // Lets the resize and layout settle before measuring.
    QTest::qWait(50);
    const QString text = QStringLiteral("请拔打电话13905171234，通知租车人欧阳明远，尽快还车(苏H·A1234)。");
    emit f->window->alarms()->headerBorrowed(text);
    QCoreApplication::processEvents();
    auto* header = f->find<QComboBox>(QStringLiteral("ComboBox1"));
    QCOMPARE(f->window->header(), text);
    QCOMPARE(header->toolTip(), text);
    // The editor must be wider than the text's pixel advance, so nothing is cut at 1024 by 768.
    QVERIFY2(header->lineEdit()->width() > header->lineEdit()->fontMetrics().horizontalAdvance(text),
             qPrintable(QString::number(header->lineEdit()->width())));
    emit f->window->alarms()->headerRestored();
    // Restoring the header puts the tooltip back to the saved copy.
    QCOMPARE(header->toolTip(), f->window->headerCopy());
}

void TestMainWindow::statusPanesKeepTheirWidths()
{
    f->window->resize(1024, 768);
    QTest::qWait(50);
    // Widths before any text arrives, to compare with afterwards.
    QList<int> widths;
    for (int i = 0; i < 4; ++i)
        widths << f->find<QLabel>(QStringLiteral("StatusPane%1").arg(i))->width();
    const QString title = QStringLiteral("一首名字很长很长很长很长很长的背景音乐（现场版）.mp3");
    emit f->window->music()->trackChanged(title);
    // A long track title and a countdown in pane 2 must not change the widths of panes 2 and 3.
    emit f->window->alarms()->statusTextRequested(2, QStringLiteral("12天23时59分59秒之后有车应回来"));
    QCoreApplication::processEvents();
    // The first two share their strip (the divider moves between them).
    QCOMPARE(f->window->statusWidth(0) + f->window->statusWidth(1), 218);
    for (int i = 2; i < 4; ++i)
        QCOMPARE(f->find<QLabel>(QStringLiteral("StatusPane%1").arg(i))->width(), widths[i]);
    // Side by side, none over another.
    for (int i = 2; i < 5; ++i) {
        const QRect left = f->find<QLabel>(QStringLiteral("StatusPane%1").arg(i - 1))->geometry();
        const QRect right = f->find<QLabel>(QStringLiteral("StatusPane%1").arg(i))->geometry();
        if (i > 2)
            QVERIFY2(left.right() < right.left(), qPrintable(QString::number(i)));
    }
    // The countdown pane is fixed at 230 pixels.
    QCOMPARE(f->find<QLabel>(QStringLiteral("StatusPane2"))->width(), 230);
    // The countdown fits whole; the title is cut and whole on hover.
    auto* countdown = f->find<StatusPane>(QStringLiteral("StatusPane2"));
    // The countdown fits without cutting, while the long title is cut.
    QVERIFY(!countdown->elided());
    auto* track = f->find<StatusPane>(QStringLiteral("StatusPane0"));
    QCOMPARE(track->text(), title);
    QVERIFY(track->elided());
}

void TestMainWindow::helpGoesToShell()
{
    // Started elsewhere (no help.htm in the working folder): the program
    // folder's help; started in a folder with its own help: that one.
    const QString here = QDir::current().absoluteFilePath(QStringLiteral("help.htm"));
    // With no help file in the working folder, the one in the program root is opened.
    QFile::remove(here);
    f->find<QAction>(QStringLiteral("helpShow"))->trigger();
    QCOMPARE(f->shell.opened, QStringList{QDir(f->window->root()).absoluteFilePath(QStringLiteral("help.htm"))});
    // An empty help file in the working folder is enough for it to be chosen instead.
    QFile file(here);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    f->find<QAction>(QStringLiteral("helpShow"))->trigger();
    QFile::remove(here);
    QCOMPARE(f->shell.opened.last(), here);
    QVERIFY(!f->find<QAction>(QStringLiteral("reset"))->isEnabled());
}

void TestMainWindow::damageFoundInBackgroundIsToldOnce()
{
    // A page in the middle of the file is overwritten: the file opens, and
    // the background check finds the damage later.
    if (TempInstall::onServer())
        QSKIP("the background damage check is the database file's");
    // Fresh fixture, not started yet, so the file can be changed before startUp opens it.
    f = std::make_unique<AppFixture>(false);
    store::Database& db = f->install.db();
    // Forty notes of 200 characters each fill several pages near the end of the file.
    for (int i = 0; i < 40; ++i)
        QVERIFY(db.exec(QStringLiteral("INSERT INTO jishi (工作随笔) VALUES (?)"), {QString(200, QChar(0x8BB0))}));
    db.close();
    QFile file(f->install.dbFile());
    QVERIFY(file.open(QIODevice::ReadWrite));
    // One of the notes' pages just written: a page in the middle may be a
    // free page, which no check reads.
    QVERIFY(file.seek(file.size() - 3 * 4096 + 100));
    file.write(QByteArray(512, 'x'));
    file.close();
    // Start-up must still succeed; the damage is found only by the background check.
    QVERIFY(f->window->startUp());
    f->window->show();
    const QString told = QStringLiteral("后台检查发现数据库文件已损坏！\n为保护已有数据，系统从现在起不再保存任何修改。\n"
                                        "请立即与管理员联系，用备份恢复数据库文件。    ");
    // The message opens with the warning; the records a restore would drop follow it.
    auto toldTimes = [&] {
        int n = 0;
        for (const QString& t : f->dialogs.texts())
            n += t.startsWith(told) ? 1 : 0;
        return n;
    };
    // Nothing is told at start-up; the check may take up to 30 seconds to report.
    QCOMPARE(toldTimes(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(toldTimes() > 0, 30000);
    QVERIFY(f->window->database().damaged());
    // Waits a further 1.2 seconds to make sure the warning is not repeated.
    QTest::qWait(1200);
    QCOMPARE(toldTimes(), 1);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
