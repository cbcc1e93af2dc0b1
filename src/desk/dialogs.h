// Every message box, question, input line and file dialog of the programs
// goes through this interface, so tests can script the answers.
#pragma once

#include <QString>
#include <optional>

class QWidget;

class Dialogs {
public:
    enum class Icon { Warning, Information, Error, Question };

    virtual ~Dialogs() = default;
    // Modal message box with one OK button.
    virtual void message(const QString& title, const QString& text, Icon icon = Icon::Warning) = 0;
    // Question with OK and Cancel; true for OK.
    virtual bool question(const QString& title, const QString& text) = 0;
    // One-line input; nullopt when cancelled.
    virtual std::optional<QString> input(const QString& title, const QString& prompt, const QString& initial = {}) = 0;
    // File dialogs; empty text when cancelled. filter as "JPG图片 (*.jpg)".
    virtual QString openFile(const QString& title, const QString& filter, const QString& folder = {}) = 0;
    virtual QString saveFile(const QString& title, const QString& filter, const QString& proposed = {}) = 0;
    virtual void beep() = 0;
};

// Qt message boxes and file dialogs, parented to a window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    // Message boxes stay above every other window (also other programs').
    void setOnTop(bool on) { onTop_ = on; }

    void message(const QString& title, const QString& text, Icon icon = Icon::Warning) override;
    bool question(const QString& title, const QString& text) override;
    std::optional<QString> input(const QString& title, const QString& prompt, const QString& initial) override;
    QString openFile(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFile(const QString& title, const QString& filter, const QString& proposed) override;
    void beep() override;

private:
    QWidget* parent_;
    bool onTop_ = false;
};
