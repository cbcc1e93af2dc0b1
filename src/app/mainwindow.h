// The main window: a switchboard that switches the work panels and hands
// the toolbar's and menus' commands to the desk shown.
//
// The rooms of src/app:
// - mainwindow.cpp: construction and wiring, start-up and shutdown, the
//   panels (each desk built when first opened), the dispatch of save,
//   print and export, the header field and status texts, keys and help;
// - windowbars.cpp: the menus, both toolbars, the navigation bar, the
//   status bar and the tray menu, built once and connected by name;
// - mediawiring: background music and pictures with their status panes;
// - traylock, lockdialog: the tray lock; settingsdialogs: "修改锁定口令"
//   and "公司信息"; backupcommands: the day's copy, backup and restore;
// - statuspane: panes that keep their width and elide; look: style,
//   palette, Chinese locale and translations; windowdialogs: message boxes
//   above the window that asked; singleinstance: one copy per user;
//   main.cpp: the real seams and the start.
// Nothing here repaints while nothing moves: the 20 ms divider timers move
// two panes inside their own strip, and stop with the music.
#pragma once

#include "database.h"
#include "settings.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class AboutDialog;
class BackgroundMusic;
class BackgroundPictures;
class BackgroundPicture;
class Camera;
class Clock;
class BackupCommands;
class DeskPanel;
class DueAlarms;
class VideoMonitor;
class Dialogs;
class MediaPlayer;
class MediaWiring;
class PagePrinter;
class NavigationBar;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTimer;
class RequiredMarker;
class Shell;
class TrayLock;
class ZoomWindow;
namespace photos { class Placeholders; }
namespace store { class ChangeFeed; class Query; }

struct Services {
    Dialogs* dialogs = nullptr;
    Clock* clock = nullptr;
    MediaPlayer* player = nullptr;
    Shell* shell = nullptr;
    PagePrinter* printer = nullptr;
    Camera* camera = nullptr;  // none: the desk has no camera
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static QString caption() { return QStringLiteral("翠羚汽车租赁管理系统（2008DE版）"); }

    // root: the installation folder every path hangs off.
    MainWindow(const QString& root, const Services& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up after the single-copy check. False: the program ends
    // (its messages have been shown).
    bool startUp();

    void HideAllPanels();
    void ResetPanels();

    // Navigation groups, in order on the bar.
    enum Group { VideoGroup, BusinessGroup, DocumentsGroup, NotesGroup, MailGroup, ReferenceGroup, TravelGroup };
    NavigationBar* navigation() const { return nav_; }
    QString header() const;
    QString headerCopy() const { return headerCopy_; }
    QString statusText(int pane) const;
    int statusWidth(int pane) const;
    store::Database& database() { return db_; }
    store::Settings& settings() { return settings_; }
    const QString& root() const { return root_; }
    QString thumbnailCounter() const { return thumbnailCounter_; }
    void setThumbnailCounter(const QString& value) { thumbnailCounter_ = value; }
    TrayLock* trayLock() const { return trayLock_; }
    ZoomWindow* zoomWindow() const { return zoom_; }
    QTimer* timer(const QString& name) const;
    MediaWiring* media() const { return media_; }
    BackgroundMusic* music() const;
    BackgroundPictures* pictures() const;
    BackgroundPicture* background() const { return background_; }
    // The desk of a panel name, built now when it has not been opened yet.
    DeskPanel* panel(const QString& name);
    DueAlarms* alarms() const { return alarms_; }
    VideoMonitor* video() const { return video_; }
    BackupCommands* backups() const { return backups_; }
    // What the other desks of a shared server commit; silent on the file.
    store::ChangeFeed* changeFeed() const { return feed_; }
    // The status bar's note of the server and its connection; hidden on
    // the file.
    QLabel* serverPane() const { return serverPane_; }
    // The status bar's note of the signed-in operator and role; hidden
    // while nobody is signed in (sign-in off).
    QLabel* operatorPane() const { return operatorPane_; }
    // Shows the signed-in operator in that note (or hides it).
    void showOperator();
    // Places a desk in the client area in place of the one of its name
    // (built or still to be built).
    void installDesk(DeskPanel* desk);

public slots:
    void SpeedButton4Click();   // save-or-confirm
    void SpeedButton5Click();   // print the shown desk's document
    void N20Click();            // shutdown
    void Timer_ceTimer();
    void openBusinessItem(int item);
    void openNotesItem(int item);
    void groupOpened(int group);
    void groupClosed(int group);
    void showHelp();
    void showAbout();
    // "修改锁定口令" and "公司信息" of the system menu.
    void changeLockPassword();
    void editCompany();
    // "核对操作记录": walks the record of operations and says whether it is
    // whole or where it breaks.
    void checkRecord();
    // "操作员管理": managers (or everyone while sign-in is off) list, add,
    // deactivate operators and reset their passwords.
    void manageOperators();
    // Shortcuts out of the program.
    void openLink(int group, int item);
    void startCalculator();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolbars();
    void buildNavigation();
    void buildClientArea();
    void buildStatusBar();
    void buildTray();
    void SpeedButton9Click();
    // The last status pane tells a new installation how to set the lock
    // password and the company texts, until both are set.
    QString firstDayHints() const;
    void showFirstDayHints();
    void wireAlarms();
    void setHeader(const QString& text);
    void setUpBackups(const QString& dataFolder);
    // The sign-in step of the start-up (nothing while sign-in is off):
    // the first manager when there is none, then the sign-in dialog. False:
    // the operator quit.
    bool signIn();
    // Follows the database's background damage check and tells the
    // operator once when it finds the file damaged.
    void watchForDamage();
    // Listens to the other desks of the server the database is on (nothing
    // on the file) and shows the connection in the status bar.
    void followOtherDesks();
    void showServerState();
    void followWith(DeskPanel* desk);
    void damageWatchTick();
    void borrowHeader(const QString& text);
    void setStatusText(int pane, const QString& text);
    void setStatusWidths(int first, int second);
    // The desks are built when first opened (or asked for by name). With
    // setUp, the new desk gets the state the start-up and the last panel
    // reset gave the others; without, the caller resets the panels next.
    DeskPanel* desk(int index, bool setUp);
    void adoptDesk(int index, DeskPanel* desk);
    void bindPickerMenus(QObject* root);
    void resetSpecialFields(QObject* root);
    QAction* action(const char* name) const { return actions_.value(QString::fromLatin1(name)); }
    QString dataFile(const QString& name) const;
    void keyPressed(int key);
    bool shown(const QWidget* w) const;

    QString root_;
    Services s_;
    store::Settings settings_;
    store::Database db_;
    bool shutDown_ = false;

    NavigationBar* nav_ = nullptr;
    QComboBox* header_ = nullptr;
    QString headerCopy_;
    QWidget* client_ = nullptr;
    BackgroundPicture* background_ = nullptr;
    QList<DeskPanel*> panels_;                         // in kPanels order; null until built
    QList<std::function<DeskPanel*()>> deskMakers_;    // empty once built or installed
    bool fieldsCleared_ = false; // the start-up has emptied the fields and hidden fields
    bool panelsReset_ = false;   // ResetPanels has run at least once
    QLabel* panes_[5] = {};
    QLabel* serverPane_ = nullptr;
    QLabel* operatorPane_ = nullptr;
    store::ChangeFeed* feed_ = nullptr;
    QList<RequiredMarker*> markers_;
    bool markersRed_ = true;

    QTimer* timerCe_ = nullptr;
    QTimer* timer1_ = nullptr;
    QTimer* timer2_ = nullptr;
    QTimer* timer3_ = nullptr;
    QTimer* timerIco_ = nullptr;
    QTimer* damageWatch_ = nullptr;
    QList<QTimer*> timers_;

    QMenu* trayMenu_ = nullptr;
    TrayLock* trayLock_ = nullptr;
    AboutDialog* about_ = nullptr;
    ZoomWindow* zoom_ = nullptr;
    std::unique_ptr<photos::Placeholders> placeholders_;

    DueAlarms* alarms_ = nullptr;
    BackupCommands* backups_ = nullptr;
    VideoMonitor* video_ = nullptr;
    MediaWiring* media_ = nullptr;
    QLabel* link_ = nullptr;
    QString thumbnailCounter_ = QStringLiteral("0");
    QHash<QString, QAction*> actions_;
};
