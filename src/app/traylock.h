// The tray lock: minimising hides the main window to the notification area
// (an animated icon) and locks it; the window comes back only through the
// lock dialog. While locked nothing of the window takes input. Without a
// notification area the window stays on the task bar and is covered when
// restored until the password is given.
#pragma once

#include <QObject>
#include <functional>

class Dialogs;
class LockDialog;
class QMainWindow;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QWidget;

class TrayLock : public QObject {
    Q_OBJECT
public:
    // animation: Timer_ico; menu: the tray icon's menu; check tells whether
    // a typed text is the lock password.
    TrayLock(QMainWindow* window, Dialogs* dialogs, std::function<bool(const QString&)> check, QTimer* animation,
             QMenu* menu);
    ~TrayLock() override;

    // False when this desktop has no notification area.
    static bool trayAvailable();
    // Start-up: the icon shows and the window is unlocked.
    void start();
    // Shutdown: the icon and the lock dialog go away.
    void shutDown();

    bool unlocked() const { return unlocked_; }
    int iconIndex() const { return index_; }
    LockDialog* lockDialog() const { return lock_; }
    // The window unlocks with what check accepts from now on (the
    // signed-in operator's password).
    void setCheck(std::function<bool(const QString&)> check);

public slots:
    void Timer_icoTimer();
    void minimizeToTray();
    // A left click on the tray icon.
    void trayLeftClick();
    // Another copy asks this one to come forward.
    void bringToFront();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void unlock();
    // Every part of the window that takes input, on or off.
    void setInputEnabled(bool on);

    QMainWindow* window_;
    QTimer* animation_;
    QSystemTrayIcon* tray_;
    LockDialog* lock_;
    QWidget* cover_ = nullptr;
    int index_ = 0;
    bool unlocked_ = true;
    bool minimizedLocked_ = false;
    bool shutDown_ = false;
};
