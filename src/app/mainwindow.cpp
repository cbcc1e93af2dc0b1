/*
 * Builds and runs the desk program's main window: named query objects and timers, menus, toolbars,
 * the client area, navigation, status bar, tray, media wiring, the tray lock, the alarms and the
 * video monitor. The seven panels of the client area live in panels_, one slot per entry of
 * kPanels; each slot stays empty until desk() builds it from its maker in deskMakers_, and
 * adoptDesk() then wires it to the window and the change feed. Opening a navigation item hides
 * every panel, resets the fields and shows one desk under its caption. The header field can be
 * borrowed by the alarms and the camera while headerCopy_ keeps the open work's caption.
 */
#include "mainwindow.h"
#include "backup.h"
#include "damage.h"
#include "backupcommands.h"
#include "changefeed.h"
#include "pageprinter.h"
#include "jpeg.h"
#include "aboutdialog.h"
#include "background.h"
#include "backgroundmusic.h"
#include "links.h"
#include "notespanel.h"
#include "clock.h"
#include "deskpanel.h"
#include "dialogs.h"
#include "installation.h"
#include "look.h"
#include "settingsdialogs.h"
#include "pages.h"
#include "mediawiring.h"
#include "navbar.h"
#include "panelreset.h"
#include "photocommands.h"
#include "registrationpanel.h"
#include "vehicledictionaries.h"
#include "rentaldesk.h"
#include "returndesk.h"
#include "settlementdesk.h"
#include "querydesk.h"
#include "duealarms.h"
#include "videomonitor.h"
#include "archiveviewer.h"
#include "camerapreview.h"
#include "query.h"
#include "shell.h"
#include "traylock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("提示信息");

// Panels of the client area by objectName: the five business desks, then
// the two notebooks.
const char* const kPanels[] = {"Panel21", "Panel22", "Panel23", "Panel24", "Panel25", "Panel4", "Panel5"};
// Seven slots: indices 0 to 4 are the business desks and 5 and 6 the notebooks, which
// openNotesItem reaches as 5 + item.
constexpr int kPanelCount = int(std::size(kPanels));
// The query desk's slot; adoptDesk gives the snapshot viewer only to the desk adopted at this
// index.
constexpr int kQueryDesk = 4;

// Pickers and amount fields that get their own menus from the panel reset.
const std::pair<const char*, const char*> kPickerMenus[] = {
    {"ComboBox2", "PopupMenu3"},  {"ComboBox31", "PopupMenu4"}, {"Edit169", "PopupMenu4"},
    {"ComboBox32", "PopupMenu5"}, {"Edit170", "PopupMenu5"},    {"ComboBox24", "PopupMenu6"},
    {"ComboBox25", "PopupMenu7"}, {"ComboBox26", "PopupMenu8"}, {"ComboBox19", "PopupMenu9"},
    {"ComboBox20", "PopupMenu10"}, {"ComboBox21", "PopupMenu11"},
};

} // namespace

// The settings file sits in root's "data" folder. The build steps run in order: the media wiring
// below reads timers made here, background_ made by buildClientArea and the status panes, so those
// steps come before it.
MainWindow::MainWindow(const QString& root, const Services& services, QWidget* parent)
    : QMainWindow(parent), root_(root), s_(services),
      settings_(store::Settings::fileIn(QDir(root).filePath(QStringLiteral("data"))))
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowIcon(look::trayIcon(0));

    // The named query objects, all on the one connection.
    for (const char* name : {"ADOQuery_lc", "ADOQuery", "ADOQuery_zuche", "ADOQuery3", "ADOQuery_bj", "ADOQuery5",
                             "ADOQuery6", "ADOQuery_image", "ADOQuery_seeimage"}) {
        // Each query is a child of the window, found again later by its objectName (ADOQuery_lc,
        // ADOQuery and ADOQuery5 become the desks' and notebooks' queries).
        auto* q = new store::Query(&db_, this);
        q->setObjectName(QString::fromLatin1(name));
    }

    // Every timer is named so that timer(name) finds it, and listed in timers_ so that N20Click
    // stops them all; none is started here.
    const auto makeTimer = [this](const char* name, int ms) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(ms);
        timers_ << t;
        return t;
    };
    // Toggling the markers' colour every 500 ms gives one red and one green phase per second.
    timerCe_ = makeTimer("Timer_ce", 500);
    timer1_ = makeTimer("Timer1", 1000);
    timer2_ = makeTimer("Timer2", 20);
    timer3_ = makeTimer("Timer3", 20);
    makeTimer("Timer4", 1000);
    makeTimer("Timer5", 5000);
    makeTimer("Timer6", 1000);
    makeTimer("Timer7", 1000);
    timerIco_ = makeTimer("Timer_ico", 1000);
    connect(timerCe_, &QTimer::timeout, this, &MainWindow::Timer_ceTimer);

    buildMenus();
    buildToolbars();
    connect(action("lockPassword"), &QAction::triggered, this, &MainWindow::changeLockPassword);
    connect(action("companyInfo"), &QAction::triggered, this, &MainWindow::editCompany);
    connect(action("checkRecord"), &QAction::triggered, this, &MainWindow::checkRecord);
    buildClientArea();
    buildNavigation();
    // The feed must exist before any desk is adopted, since adoptDesk hands each desk to
    // followWith, and before wireAlarms connects to it.
    feed_ = new store::ChangeFeed(this);
    buildStatusBar();
    buildTray();

    // Background music and pictures.
    MediaWiring::Parts media;
    media.player = s_.player;
    media.dialogs = s_.dialogs;
    media.root = root_;
    media.trackTimer = timer1_;
    media.shrinkTimer = timer2_;
    media.growTimer = timer3_;
    media.trackPane = panes_[0];
    media.picturePane = panes_[1];
    media.background = background_;
    media_ = new MediaWiring(media, this);
    media_->connectCommands([this](const char* name) { return action(name); },
                            findChild<QToolButton*>(QStringLiteral("SpeedButton12")),
                            findChild<QToolButton*>(QStringLiteral("SpeedButton13")));

    // The small windows; the about box is made when first asked for.
    zoom_ = new ZoomWindow(this);
    // The check reads settings_ at every try, so a lock password changed later takes effect
    // without rebuilding the lock.
    trayLock_ = new TrayLock(
        this, s_.dialogs, [this](const QString& typed) { return settings_.checkLockPassword(typed); }, timerIco_,
        trayMenu_);

    // The desks, each built when first opened.
    placeholders_ = std::make_unique<photos::Placeholders>(installation::findFile(root_, QStringLiteral("data")));
    photos::setPixelLimit(settings_.pictureLimit());
    DeskContext context;
    context.dialogs = s_.dialogs;
    context.clock = s_.clock;
    context.shell = s_.shell;
    context.db = &db_;
    context.settings = &settings_;
    context.general = findChild<store::Query*>(QStringLiteral("ADOQuery_lc"));
    context.dictionary = findChild<store::Query*>(QStringLiteral("ADOQuery"));
    context.placeholders = placeholders_.get();
    context.zoom = zoom_;
    context.printer = s_.printer;
    auto* notesQuery = findChild<store::Query*>(QStringLiteral("ADOQuery5"));
    // Made under the client area, where they stay: no second styling pass.
    deskMakers_ = {
        [this, context] { return new RegistrationPanel(context, client_); },
        [this, context] { return new RentalDesk(context, client_); },
        [this, context] { return new ReturnDesk(context, client_); },
        [this, context] { return new SettlementDesk(context, client_); },
        [this, context] { return new QueryDesk(context, client_); },
        [this, notesQuery] { return new NotesPanel(NotesPanel::WorkLog, notesQuery, s_.clock, s_.dialogs, client_); },
        [this, notesQuery] { return new NotesPanel(NotesPanel::Reminders, notesQuery, s_.clock, s_.dialogs, client_); },
    };
    // Both are made after the makers; adoptDesk checks that video_ is set before handing it desks,
    // so a desk adopted before this point is skipped.
    alarms_ = new DueAlarms(context, this);
    video_ = new VideoMonitor(context, s_.camera, timer(QStringLiteral("Timer5")), timer(QStringLiteral("Timer6")),
                              this);
    nav_->groupWidget(VideoGroup)->layout()->addWidget(video_->preview());
    connect(video_, &VideoMonitor::captionChanged, this,
            [this](const QString& text) { nav_->groupWidget(VideoGroup)->findChild<QToolButton*>()->setText(text); });
    // setHeader would overwrite headerCopy_ with the camera's text; saving and restoring the copy
    // keeps the open work's caption for headerReturned.
    connect(video_, &VideoMonitor::headerBorrowed, this, [this](const QString& text) {
        const QString copy = headerCopy_; // the camera borrows the field, not its copy
        setHeader(text);
        headerCopy_ = copy;
    });
    connect(video_, &VideoMonitor::headerReturned, this, [this] { setHeader(headerCopy_); });
    connect(video_, &VideoMonitor::statusTextRequested, this, &MainWindow::setStatusText);
    // The counter goes in and the returned value replaces it, so each capture continues from the
    // last one.
    connect(findChild<QToolButton*>(QStringLiteral("SpeedButton17")), &QToolButton::clicked, this,
            [this] { thumbnailCounter_ = video_->CaptureThumbnail(thumbnailCounter_); });
    connect(findChild<QToolButton*>(QStringLiteral("SpeedButton6")), &QToolButton::clicked, video_,
            &VideoMonitor::ToggleAutoSnapshot);
    connect(action("snapshots"), &QAction::triggered, video_, &VideoMonitor::ToggleAutoSnapshot);

    // Filters events of every object in the application, for the link picture's clicks and the
    // function keys; the destructor removes it again.
    qApp->installEventFilter(this);
    wireAlarms();
}

// The due-return alarms borrow the music's player, the header field and the
// third status pane; the toolbar searches and stops them.
void MainWindow::wireAlarms()
{
    // Timer4 drives the alarms; they share the music's player and look for their files in the data
    // folder.
    alarms_->attach(timer(QStringLiteral("Timer4")), media_->music(), s_.player,
                    installation::findFile(root_, QStringLiteral("data")));
    connect(alarms_, &DueAlarms::statusTextRequested, this, &MainWindow::setStatusText);
    connect(alarms_, &DueAlarms::headerBorrowed, this, &MainWindow::borrowHeader);
    // borrowHeader leaves headerCopy_ untouched, so restoring shows the caption saved before the
    // alarm took the field.
    connect(alarms_, &DueAlarms::headerRestored, this, [this] { borrowHeader(headerCopy_); });
    connect(alarms_, &DueAlarms::musicSwitchedOn, media_, [this] { media_->setMusicChecks(true); });
    connect(alarms_, &DueAlarms::dividerRestart, media_, &MediaWiring::restartDivider);
    connect(alarms_, &DueAlarms::dividerRest, media_, &MediaWiring::restDivider);
    connect(findChild<QToolButton*>(QStringLiteral("SpeedButton1")), &QToolButton::clicked, alarms_,
            &DueAlarms::RebuildAlarms);
    connect(findChild<QPushButton*>(QStringLiteral("SpeedButton8")), &QPushButton::clicked, alarms_,
            &DueAlarms::AcknowledgeAlarm);
    // Commits from other desks make the alarms read their list again, as the desks do through
    // followWith.
    connect(feed_, &store::ChangeFeed::changed, alarms_, &DueAlarms::FollowOtherDesks);
}

// The filter sits on the application, which outlives the window, so it must be taken off here.
MainWindow::~MainWindow() { qApp->removeEventFilter(this); }

void MainWindow::buildClientArea()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    auto* lay = new QHBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // The client area takes all the stretch of the central widget's row.
    client_ = new ClientArea(central);
    client_->setObjectName(QStringLiteral("clientArea"));
    lay->addWidget(client_, 1);
    setCentralWidget(central);

    background_ = new BackgroundPicture(client_);
    background_->setEnabled(false);
    // One empty slot per panel name; desk() and adoptDesk fill them.
    for (int i = 0; i < kPanelCount; ++i)
        panels_ << nullptr;
}

// Finds the slot by objectName and empties its maker, so desk() never builds a second panel there;
// a desk whose name is not in kPanels is ignored.
void MainWindow::installDesk(DeskPanel* desk)
{
    for (int i = 0; i < kPanelCount; ++i)
        if (desk->objectName() == QLatin1String(kPanels[i])) {
            deskMakers_[i] = {};
            adoptDesk(i, desk);
            return;
        }
}

// Returns the built panel, or null when the slot is empty and its maker already used. The maker is
// taken out before it runs, so a call for the same index while the panel is being built returns
// null instead of building twice.
DeskPanel* MainWindow::desk(int index, bool setUp)
{
    if (panels_[index] || !deskMakers_[index])
        return panels_[index];
    const std::function<DeskPanel*()> make = std::exchange(deskMakers_[index], {});
    DeskPanel* p = make();
    adoptDesk(index, p);
    // setUp is true when a panel is reached by name; openBusinessItem passes false because its own
    // ResetPanels follows. A desk built after a panel reset gets the menus, placeholders and
    // special fields that ResetPanels gave the others.
    if (setUp && fieldsCleared_) {
        // As the start-up left the others; after a panel reset, as that
        // reset left them.
        panels::resetFields(p);
        p->clearHiddenFields();
        if (panelsReset_) {
            bindPickerMenus(p);
            p->showPlaceholders();
            resetSpecialFields(p);
        }
    }
    return p;
}

// Takes a desk into its place of the client area, wired to the window.
void MainWindow::adoptDesk(int index, DeskPanel* desk)
{
    // Wiring only when the desk is new to the slot, so adopting the same desk twice connects
    // nothing twice; a different desk already in the slot is deleted.
    if (panels_[index] != desk) {
        if (desk->parentWidget() != client_)
            desk->setParent(client_);
        desk->setAutoFillBackground(true);
        panels::markPanel(desk);
        // Hidden until its navigation item opens it.
        desk->hide();
        delete panels_[index];
        panels_[index] = desk;
        connect(desk, &DeskPanel::thumbnailCounterReset, this, [this] { thumbnailCounter_ = QStringLiteral("0"); });
        connect(desk, &DeskPanel::alarmsChanged, this, [this] { alarms_->RebuildAlarms(); });
        connect(desk, &DeskPanel::statusTextRequested, this, &MainWindow::setStatusText);
        connect(desk, &DeskPanel::headerRequested, this, &MainWindow::setHeader);
        followWith(desk);
        // Handing over slots 0 and 1 whenever either is adopted; one not yet built goes to the
        // monitor as null.
        if (video_ && index <= 1)
            video_->setDesks(panels_[0], panels_[1]);
        if (ArchiveViewer* viewer = video_ && index == kQueryDesk ? video_->viewer() : nullptr) {
            // The snapshot viewer takes the place of the query result and gives it back.
            if (auto* queryDesk = qobject_cast<QueryDesk*>(desk)) {
                queryDesk->placeSnapshotViewer(viewer->choice(), viewer);
                connect(viewer, &ArchiveViewer::archiveChosen, queryDesk, &QueryDesk::showSnapshotViewer);
                connect(queryDesk, &QueryDesk::snapshotViewerHidden, viewer, &ArchiveViewer::hideViewer);
            }
            viewer->attach(desk);
        }
    }
    // Gathered again from the whole window every time, so the blinking markers include those of
    // the newest desk.
    markers_ = findChildren<RequiredMarker*>();
}


// ---- start-up and shutdown -------------------------------------------------------

void MainWindow::N20Click()
{
    // Runs once: closeEvent calls this again after hide() and quit(), and the flag makes that call
    // return at once.
    if (shutDown_)
        return;
    shutDown_ = true;
    // Media, siren copy, camera and feed are stopped before the database closes; the timers stop
    // after it.
    media_->stop();
    alarms_->removeSirenCopy();
    video_->CloseCamera();
    feed_->stop();
    db_.close();
    for (QTimer* t : timers_)
        t->stop();
    trayLock_->shutDown();
    hide();
    QCoreApplication::quit();
}

void MainWindow::followOtherDesks()
{
    // A listener that cannot connect now keeps trying; the status bar
    // says so meanwhile.
    feed_->start(db_.onServer() ? settings_.text(QStringLiteral("database/server")).trimmed() : QString(), &db_);
    showServerState();
}

// What each desk reads again when other desks of the server commit.
void MainWindow::followWith(DeskPanel* desk)
{
    // Each desk type gets its own reader of the feed; the notebooks match none of these and follow
    // nothing.
    if (auto* registration = qobject_cast<RegistrationPanel*>(desk))
        registration->dictionaries()->follow(feed_);
    if (auto* rental = qobject_cast<RentalDesk*>(desk))
        connect(feed_, &store::ChangeFeed::changed, rental, &RentalDesk::FollowOtherDesks);
    if (auto* returns = qobject_cast<ReturnDesk*>(desk))
        connect(feed_, &store::ChangeFeed::changed, returns, &ReturnDesk::FollowOtherDesks);
    if (auto* settlement = qobject_cast<SettlementDesk*>(desk))
        connect(feed_, &store::ChangeFeed::changed, settlement, &SettlementDesk::FollowOtherDesks);
    if (auto* query = qobject_cast<QueryDesk*>(desk))
        connect(feed_, &store::ChangeFeed::changed, query, &QueryDesk::FollowOtherDesks);
}

// Closing always shuts the program down; the close is never refused.
void MainWindow::closeEvent(QCloseEvent* event)
{
    N20Click();
    event->accept();
}

// ---- panels --------------------------------------------------------------------

bool MainWindow::shown(const QWidget* w) const { return w && !w->isHidden(); }

// Builds the panel on demand and sets it up as the others were; an unknown name gives null.
DeskPanel* MainWindow::panel(const QString& name)
{
    for (int i = 0; i < kPanelCount; ++i)
        if (name == QLatin1String(kPanels[i]))
            return desk(i, true);
    return nullptr;
}

// Walks the whole window, so any marked panel is hidden, built desk or not; the third status pane
// is cleared too.
void MainWindow::HideAllPanels()
{
    setStatusText(3, QString());
    for (QObject* o : panels::walk(this))
        if (auto* w = qobject_cast<QWidget*>(o); w && panels::isPanel(w))
            w->hide();
}

// Reaches only desks built so far; panelsReset_ makes desk() give the same reset to those built
// later.
void MainWindow::ResetPanels()
{
    // Desks not built yet get the same when they are.
    panels::resetFields(this);
    for (DeskPanel* p : panels_)
        if (p)
            p->clearHiddenFields();
    bindPickerMenus(this);

    setStatusText(3, QString());
    header_->setCurrentIndex(-1);
    header_->clearEditText();

    for (DeskPanel* p : panels_)
        if (p)
            p->showPlaceholders();
    resetSpecialFields(this);
    panelsReset_ = true;
}

// The pickers below root get their menus (which may live in another desk).
void MainWindow::bindPickerMenus(QObject* root)
{
    // The field is looked for under root but the menu under the whole window, since a menu may
    // belong to another desk; a pair with either part missing is skipped.
    for (const auto& [field, menu] : kPickerMenus) {
        auto* w = root->findChild<QWidget*>(QString::fromLatin1(field));
        auto* m = w ? findChild<QMenu*>(QString::fromLatin1(menu)) : nullptr;
        if (w && m)
            panels::setMenu(w, m);
    }
}

// The fields below root that the panel reset treats on their own.
void MainWindow::resetSpecialFields(QObject* root)
{
    // These two are disabled and the two pickers hidden and emptied; the save button gets back its
    // plain caption.
    for (const char* name : {"RadioGroup6", "RadioGroup7"})
        if (auto* w = root->findChild<QWidget*>(QString::fromLatin1(name)))
            w->setEnabled(false);
    for (const char* name : {"ComboBox27", "ComboBox34"})
        if (auto* combo = root->findChild<QComboBox*>(QString::fromLatin1(name))) {
            combo->hide();
            combo->clear();
        }
    if (auto* save = root->findChild<QPushButton*>(QStringLiteral("Button19")))
        save->setText(QStringLiteral("保存"));
}

// Only items 0 to 4; opening a desk already shown returns before the reset, so its fields keep
// what was typed.
void MainWindow::openBusinessItem(int item)
{
    if (item < 0 || item > 4)
        return;
    if (shown(panels_[item]))
        return;
    const QString caption = nav_->item(BusinessGroup, item)->text();
    HideAllPanels();
    DeskPanel* p = desk(item, false); // the reset below sets up a new desk
    // The registration panel is shown before the reset and prepared after it; the other desks are
    // reset first and then shown.
    if (item == 0) {
        p->show();
        ResetPanels();
        p->prepare();
        thumbnailCounter_ = QStringLiteral("0");
        setHeader(caption);
        return;
    }
    ResetPanels();
    p->show();
    setHeader(caption);
    p->prepare();
    if (item == 1)
        thumbnailCounter_ = QStringLiteral("0");
}

void MainWindow::openNotesItem(int item)
{
    // Items 0 and 1 map to slots 5 and 6; anything else is ignored.
    if (item < 0 || 5 + item >= kPanelCount)
        return;
    DeskPanel* p = desk(5 + item, false); // the reset below sets up a new notebook
    const QString caption = nav_->item(NotesGroup, item)->text();
    ResetPanels();
    p->prepare(); // reloads the stored text, also when the notebook is shown
    // The other panels are hidden only when this notebook is not already the one shown.
    if (!shown(p))
        HideAllPanels();
    p->show();
    setHeader(caption);
}

void MainWindow::groupOpened(int group)
{
    // The video group only opens the camera and leaves the panels and other groups as they are.
    if (group == VideoGroup) {
        video_->RzGroup7Open();
        return;
    }
    HideAllPanels();
    // Opening any other group closes every other group except the video group, so at most one
    // business or notes group stays open.
    for (int g = 0; g < nav_->groupCount(); ++g)
        if (g != group && g != VideoGroup)
            nav_->setOpen(g, false);
    setHeader(nav_->caption(group));
}

void MainWindow::groupClosed(int group)
{
    if (group == VideoGroup) {
        video_->RzGroup7Close();
        return;
    }
    setHeader(QString());
    HideAllPanels();
}

// Confirms every desk that is shown; of the two notebooks only the first one shown is confirmed.
void MainWindow::SpeedButton4Click()
{
    if (shown(panels_[0]))
        panels_[0]->confirm();
    thumbnailCounter_ = QStringLiteral("0");
    if (shown(panels_[1]))
        panels_[1]->confirm();
    thumbnailCounter_ = QStringLiteral("0");
    if (shown(panels_[2]))
        panels_[2]->confirm();
    if (shown(panels_[3]))
        panels_[3]->confirm();
    if (shown(panels_[5]))
        panels_[5]->confirm();
    else if (shown(panels_[6]))
        panels_[6]->confirm();
}

// The export of the combined query's result; nothing while another panel is shown.
void MainWindow::SpeedButton9Click()
{
    // Null when the query desk was never built, in which case nothing is exported.
    if (auto* desk = qobject_cast<QueryDesk*>(panels_[kQueryDesk]); desk && shown(desk))
        desk->ExportQueryResult();
}

void MainWindow::SpeedButton5Click()
{
    // Only the first shown desk of slots 0 to 3 prints, once per click.
    for (int i = 0; i < 4; ++i)
        if (shown(panels_[i])) {
            printing::onRequest([&] { panels_[i]->print(); });
            return;
        }
}

// ---- header, status bar, markers ---------------------------------------------------

void MainWindow::setHeader(const QString& text)
{
    // A caption set here becomes the one restored after a borrow.
    borrowHeader(text);
    headerCopy_ = text;
}

// The alarms and the camera borrow the field; its copy keeps the open work.
void MainWindow::borrowHeader(const QString& text)
{
    // The picker holds at most the one text; an empty text leaves its list empty.
    header_->clear();
    if (!text.isEmpty())
        header_->addItem(text);
    header_->setEditText(text);
    // An alarm's instruction may be longer than the field: whole on hover.
    header_->setToolTip(text);
}

QString MainWindow::header() const { return header_->currentText(); }

// The pane index is used as given, with no range check.
QString MainWindow::statusText(int pane) const { return panes_[pane]->text(); }
int MainWindow::statusWidth(int pane) const { return panes_[pane]->minimumWidth(); }
void MainWindow::setStatusText(int pane, const QString& text) { panes_[pane]->setText(text); }

void MainWindow::setStatusWidths(int first, int second)
{
    panes_[0]->setFixedWidth(first);
    panes_[1]->setFixedWidth(second);
}

void MainWindow::Timer_ceTimer()
{
    // Alternates on each tick: red, then green, then red again.
    markersRed_ = !markersRed_;
    for (RequiredMarker* m : markers_)
        m->setColor(markersRed_ ? QColor(Qt::red) : QColor(0, 255, 0));
}

QTimer* MainWindow::timer(const QString& name) const { return findChild<QTimer*>(name); }

BackgroundMusic* MainWindow::music() const { return media_->music(); }
BackgroundPictures* MainWindow::pictures() const { return media_->pictures(); }

// ---- keys, help, about ---------------------------------------------------------------

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The link picture's click opens its address and is not consumed.
    if (watched == link_ && event->type() == QEvent::MouseButtonPress)
        openOrTell(*s_.shell, *s_.dialogs, links::address(settings_, links::pictureLink()));
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        // A key travels through several widgets, each passing this filter; only the focused
        // widget, or the window itself when nothing has focus, counts, so a key acts once and only
        // for this window.
        if (w && w->window() == this && (w == focus || (!focus && w == this)))
            keyPressed(static_cast<QKeyEvent*>(event)->key());
    }
    // Returns the base filter's answer, so the event always goes on to its widget.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::keyPressed(int key)
{
    // The keys are seen before the focused field and are not consumed;
    // while the window is locked they do nothing.
    if (!trayLock_->unlocked())
        return;
    // F5 toggles automatic snapshots, F8 the next picture, F9 reloads and changes music, F12
    // pauses or resumes it.
    switch (key) {
    case Qt::Key_F5: video_->ToggleAutoSnapshot(); break;
    case Qt::Key_F8: media_->nextPictureIfOn(); break;
    case Qt::Key_F9: media_->music()->reloadAndChange(); break;
    case Qt::Key_F12: media_->music()->pauseOrResume(); break;
    default: break;
    }
}
