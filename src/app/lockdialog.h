// The tray lock: asks for the lock password before the window comes back.
#pragma once

#include <QDialog>
#include <functional>

class Dialogs;
class QLineEdit;

class LockDialog : public QDialog {
    Q_OBJECT
public:
    LockDialog(Dialogs* dialogs, std::function<bool(const QString&)> check, QWidget* parent = nullptr);
    // What the typed text is checked against from now on (the signed-in
    // operator's password in place of the lock password).
    void setCheck(std::function<bool(const QString&)> check) { check_ = std::move(check); }

public slots:
    void Button1Click();

signals:
    void unlocked();
    // Closed with its close box, still locked.
    void dismissed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    Dialogs* dialogs_;
    std::function<bool(const QString&)> check_;
    QLineEdit* password_;
};
