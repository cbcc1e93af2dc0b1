// Records every dialog call and answers from a script.
#pragma once

#include "dialogs.h"

#include <QList>
#include <QQueue>
#include <QStringList>

class FakeDialogs : public Dialogs {
public:
    struct Call {
        QString kind;   // "message", "question", "input", "open", "save", "beep"
        QString title;
        QString text;
        Icon icon = Icon::Warning;
    };

    QList<Call> calls;
    QQueue<bool> answers;                 // questions; OK when empty
    QQueue<std::optional<QString>> inputs; // inputs; cancelled when empty
    QQueue<QString> files;                // open/save; cancelled when empty

    void message(const QString& title, const QString& text, Icon icon = Icon::Warning) override;
    bool question(const QString& title, const QString& text) override;
    std::optional<QString> input(const QString& title, const QString& prompt, const QString& initial) override;
    QString openFile(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFile(const QString& title, const QString& filter, const QString& proposed) override;
    void beep() override;

    // Texts of the calls of one kind, in order.
    QStringList texts(const QString& kind = QStringLiteral("message")) const;
};
