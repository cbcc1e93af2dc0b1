/*
 * Each dialog call first passes setParent the window the box should stand above, then defers
 * unchanged to QtDialogs. The owner is chosen anew on every call, so boxes follow whichever window
 * is active at that moment.
 */
#include "windowdialogs.h"

#include <QApplication>
#include <QWidget>

// A hidden active window is skipped. fallback is null until setMainWindow has been called.
QWidget* WindowDialogs::above(QWidget* fallback)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    return fallback;
}

void WindowDialogs::message(const QString& title, const QString& text, Icon icon)
{
    setParent(above(main_));
    QtDialogs::message(title, text, icon);
}

bool WindowDialogs::question(const QString& title, const QString& text)
{
    setParent(above(main_));
    return QtDialogs::question(title, text);
}

std::optional<QString> WindowDialogs::input(const QString& title, const QString& prompt, const QString& initial)
{
    setParent(above(main_));
    return QtDialogs::input(title, prompt, initial);
}

QString WindowDialogs::openFile(const QString& title, const QString& filter, const QString& folder)
{
    setParent(above(main_));
    return QtDialogs::openFile(title, filter, folder);
}

QString WindowDialogs::saveFile(const QString& title, const QString& filter, const QString& proposed)
{
    setParent(above(main_));
    return QtDialogs::saveFile(title, filter, proposed);
}
