// The desk program's message boxes and file dialogs, each shown above the
// window that caused it: a box asked for by the lock dialog or by another
// small window stands above that window, not beneath it.
#pragma once

#include "dialogs.h"

class WindowDialogs : public QtDialogs {
public:
    // The window a box belongs to when no other window of ours is active.
    void setMainWindow(QWidget* window) { main_ = window; }

    // The active modal window, else the active window, else fallback.
    static QWidget* above(QWidget* fallback);

    void message(const QString& title, const QString& text, Icon icon = Icon::Warning) override;
    bool question(const QString& title, const QString& text) override;
    std::optional<QString> input(const QString& title, const QString& prompt, const QString& initial) override;
    QString openFile(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFile(const QString& title, const QString& filter, const QString& proposed) override;

private:
    QWidget* main_ = nullptr;
};
