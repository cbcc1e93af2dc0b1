/*
 * Locks the main window while it is minimised. Minimising an unlocked window schedules
 * minimizeToTray(), which disables input, starts the icon animation and hides the window to the
 * tray. With no tray, the window stays minimised with minimizedLocked_ set. A tray click or
 * bringToFront() on a locked window shows the lock dialog. Only that dialog's unlocked signal,
 * through unlock(), gives input back and maximises the window. start() sets unlocked_, which the
 * minimise branch of the filter requires.
 */
#include "traylock.h"
#include "lockdialog.h"
#include "look.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QWindowStateChangeEvent>

TrayLock::TrayLock(QMainWindow* window, Dialogs* dialogs, std::function<bool(const QString&)> check,
                   QTimer* animation, QMenu* menu)
    : QObject(window), window_(window), animation_(animation), tray_(new QSystemTrayIcon(look::trayIcon(0), this)),
      lock_(new LockDialog(dialogs, std::move(check), window))
{
    tray_->setToolTip(QStringLiteral("我是翠羚"));
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            trayLeftClick();
    });
    connect(animation_, &QTimer::timeout, this, &TrayLock::Timer_icoTimer);
    connect(lock_, &LockDialog::unlocked, this, &TrayLock::unlock);
    // Closing the lock without the password leaves the window locked. The icon blinks again and,
    // without a tray, the window goes back to the task bar.
    connect(lock_, &LockDialog::dismissed, this, [this] {
        animation_->start();
        if (!trayAvailable())
            window_->showMinimized();
    });
    window_->installEventFilter(this);
}

TrayLock::~TrayLock() { tray_->hide(); }

void TrayLock::setCheck(std::function<bool(const QString&)> check) { lock_->setCheck(std::move(check)); }

bool TrayLock::trayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayLock::start()
{
    if (trayAvailable())
        tray_->show();
    unlocked_ = true;
}

void TrayLock::shutDown()
{
    shutDown_ = true;
    tray_->hide();
    lock_->hide();
}

void TrayLock::Timer_icoTimer()
{
    // Cycles through three icon frames: 0, 1, 2, 0 and so on.
    index_ = (index_ + 1) % 3;
    tray_->setIcon(look::trayIcon(index_));
}

void TrayLock::setInputEnabled(bool on)
{
    // The lock dialog and message boxes are windows of their own and stay
    // usable; the window's keys are checked against unlocked() too.
    if (QWidget* central = window_->centralWidget())
        central->setEnabled(on);
    if (QMenuBar* menus = window_->menuBar())
        menus->setEnabled(on);
    for (QToolBar* bar : window_->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        bar->setEnabled(on);
}

void TrayLock::minimizeToTray()
{
    animation_->start();
    // unlocked_ is cleared first, so the showMinimized() below passes through the filter without
    // scheduling this again.
    unlocked_ = false;
    setInputEnabled(false);
    if (trayAvailable()) {
        window_->hide();
    } else {
        // No notification area: the window stays reachable on the task bar
        // and asks for the lock password when it is restored.
        minimizedLocked_ = true;
        if (!window_->isMinimized())
            window_->showMinimized();
    }
}

void TrayLock::trayLeftClick()
{
    // A click stops the blinking; an unlocked window is left as it is.
    animation_->stop();
    if (unlocked_)
        return;
    lock_->show();
    lock_->raise();
    lock_->activateWindow();
}

void TrayLock::unlock()
{
    unlocked_ = true;
    minimizedLocked_ = false;
    animation_->stop();
    // The cover exists only after a restore from the task bar while locked.
    if (cover_)
        cover_->hide();
    setInputEnabled(true);
    window_->showMaximized();
    window_->raise();
    window_->activateWindow();
}

void TrayLock::bringToFront()
{
    if (!unlocked_) {
        trayLeftClick();
        return;
    }
    window_->showMaximized();
    window_->raise();
    window_->activateWindow();
}

bool TrayLock::eventFilter(QObject* watched, QEvent* event)
{
    // After shutDown() no state change locks the window any more.
    if (watched == window_ && event->type() == QEvent::WindowStateChange && !shutDown_) {
        const auto* e = static_cast<QWindowStateChangeEvent*>(event);
        const bool nowMin = window_->windowState() & Qt::WindowMinimized;
        const bool wasMin = e->oldState() & Qt::WindowMinimized;
        if (nowMin && !wasMin && unlocked_) {
            // Runs after this state change has been handled, not inside it.
            QTimer::singleShot(0, this, &TrayLock::minimizeToTray);
        } else if (!nowMin && wasMin && minimizedLocked_) {
            // Restored from the task bar while locked: cover the window and
            // ask for the password.
            if (!cover_) {
                cover_ = new QWidget(window_);
                cover_->setObjectName(QStringLiteral("lockCover"));
                cover_->setAutoFillBackground(true);
            }
            // Sized again on each restore so it fills the window's current area.
            cover_->setGeometry(window_->rect());
            cover_->show();
            cover_->raise();
            trayLeftClick();
        }
    }
    // The event always goes on to the window; the filter only watches.
    return QObject::eventFilter(watched, event);
}
