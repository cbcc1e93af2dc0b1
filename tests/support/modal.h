// Answers a modal window that a command opens: polls for it on a short
// repeating timer, with a bound, and runs an action on it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

inline void whenModal(std::function<void(QWidget*)> action, int tries = 100)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    auto left = std::make_shared<int>(tries);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action, left] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(w);
        } else if (--*left <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}
