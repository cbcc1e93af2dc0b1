// Operator sign-in at start-up, and the small form that sets an operator's
// name, role and password (the first manager, a new operator, a new
// password). Both look as the tray lock's dialog does.
#pragma once

#include "operators.h"
#include "settings.h"

#include <QDateTime>
#include <QDialog>

class Clock;
class Dialogs;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class SignInDialog : public QDialog {
    Q_OBJECT
public:
    // Wrong passwords allowed in a row before the wait, and the wait.
    static constexpr int triesBeforeWait = 3;
    static constexpr int waitSeconds = 30;

    // A wait begun before the program was last closed goes on, when the
    // installation's settings are given (the wait is kept there).
    SignInDialog(store::Database* db, Clock* clock, Dialogs* dialogs, QWidget* parent = nullptr,
                 store::Settings* settings = nullptr);

    // The operator signed in once accepted.
    const store::Operator& signedIn() const { return op_; }
    // Seconds still to wait before the next try (0: none).
    int secondsToWait() const;

public slots:
    // "登录": checks the name and password; a wrong one counts towards
    // the wait.
    void signIn();
    // Counts the wait down against the clock; the fields come back when it
    // is over.
    void refreshWait();

private:
    // Disables the fields until until_ and counts down.
    void startWait();
    void keepWait(const QDateTime& until);

    store::Database* db_;
    Clock* clock_;
    Dialogs* dialogs_;
    store::Settings* settings_;
    QLineEdit* name_;
    QLineEdit* password_;
    QPushButton* ok_;
    QLabel* wait_;
    QTimer* ticker_;
    int wrong_ = 0;
    QDateTime until_;
    store::Operator op_;
};

class OperatorForm : public QDialog {
    Q_OBJECT
public:
    enum class Kind {
        FirstManager,  // name and password twice; the role is manager
        NewOperator,   // name, role and password twice
        NewPassword,   // password twice for a named operator
    };
    OperatorForm(Kind kind, store::Database* db, Dialogs* dialogs, const QString& name = {}, QWidget* parent = nullptr);

    QString name() const;

public slots:
    // Checks the fields and writes the operator (with its record row);
    // closes only when written.
    void accept() override;

private:
    Kind kind_;
    store::Database* db_;
    Dialogs* dialogs_;
    QString fixedName_;
    QLineEdit* name_ = nullptr;
    QComboBox* role_ = nullptr;
    QLineEdit* password_;
    QLineEdit* repeat_;
};
