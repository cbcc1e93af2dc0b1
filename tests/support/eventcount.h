// Counts the events of one type that a watched object receives.
#pragma once

#include <QEvent>
#include <QObject>

class EventCount : public QObject {
public:
    // Watches target until destroyed.
    EventCount(QObject* target, QEvent::Type type)
        : type_(type)
    {
        target->installEventFilter(this);
    }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count_ += event->type() == type_;
        return false;
    }

private:
    QEvent::Type type_;
    int count_ = 0;
};
