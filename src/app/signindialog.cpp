/*
 * Holds the operator sign-in dialog with its timed lockout after wrong passwords, and the form
 * that sets up a first manager, adds an operator or resets a password. SignInDialog counts wrong
 * tries in wrong_; at triesBeforeWait it sets until_ waitSeconds past the clock, stores that time
 * through keepWait, and startWait disables the inputs. A one-second ticker then calls refreshWait,
 * which counts down and enables the inputs again once the time is up. The constructor reads the
 * stored time back, so a wait survives a restart. OperatorForm writes through the store only after
 * its checks pass.
 */
#include "signindialog.h"
#include "clock.h"
#include "dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kTitle = QStringLiteral("提示信息");
// When the wait after wrong passwords ends, kept across a restart.
const QString kWaitKey = QStringLiteral("signin/waitUntil");

QLineEdit* passwordField(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    // One "*" per character, as the lock dialog shows it.
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    e->setMinimumWidth(160);
    return e;
}

Qt::WindowFlags fixedDialog()
{
    // A fixed-size dialog with only a title and a close button; both dialogs here also fix their
    // size once laid out.
    return Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

} // namespace

SignInDialog::SignInDialog(store::Database* db, Clock* clock, Dialogs* dialogs, QWidget* parent,
                           store::Settings* settings)
    : QDialog(parent, fixedDialog()), db_(db), clock_(clock), dialogs_(dialogs), settings_(settings)
{
    setObjectName(QStringLiteral("SignInDialog"));
    setWindowTitle(QStringLiteral("操作员登录"));
    auto* grid = new QGridLayout(this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("operatorName"));
    name_->setMinimumWidth(160);
    password_ = passwordField(this, QStringLiteral("operatorPassword"));
    ok_ = new QPushButton(QStringLiteral("登录"), this);
    ok_->setObjectName(QStringLiteral("signInButton"));
    ok_->setDefault(true);
    auto* quit = new QPushButton(QStringLiteral("退出"), this);
    quit->setObjectName(QStringLiteral("quitButton"));
    // Enter never quits: while the wait disables "登录" the focus may rest
    // on this button.
    quit->setAutoDefault(false);
    wait_ = new QLabel(this);
    wait_->setObjectName(QStringLiteral("waitLabel"));
    wait_->setWordWrap(true);
    grid->addWidget(new QLabel(QStringLiteral("姓名："), this), 0, 0);
    grid->addWidget(name_, 0, 1);
    grid->addWidget(ok_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("口令："), this), 1, 0);
    grid->addWidget(password_, 1, 1);
    grid->addWidget(quit, 1, 2);
    grid->addWidget(wait_, 2, 0, 1, 3);
    // Room for the wait's sentence, so the dialog keeps its size.
    wait_->setText(QStringLiteral("连续%1次口令错误，请等待 %2 秒后再试。").arg(triesBeforeWait).arg(waitSeconds));
    // The label is measured with its longest text and cleared again; the minimum height holds that
    // row's space while it is empty.
    wait_->setMinimumHeight(wait_->sizeHint().height());
    wait_->clear();
    ticker_ = new QTimer(this);
    // One tick a second; since secondsToWait rounds up, the count shown drops by one each tick and
    // the wait ends on the tick that reaches zero.
    ticker_->setInterval(1000);
    connect(ticker_, &QTimer::timeout, this, &SignInDialog::refreshWait);
    connect(ok_, &QPushButton::clicked, this, &SignInDialog::signIn);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    adjustSize();
    // Fixed at the size with the wait row reserved, so showing or clearing the wait text never
    // resizes the window.
    setFixedSize(sizeHint());
    // A wait begun before a restart goes on (never longer than one wait).
    if (settings_) {
        const QDateTime until = QDateTime::fromString(settings_->text(kWaitKey), Qt::ISODate);
        const QDateTime now = clock_->now();
        // A stored time that cannot be read, or is already past, is ignored. One further ahead
        // than now plus waitSeconds is cut down to now plus waitSeconds.
        if (until.isValid() && until > now) {
            until_ = until > now.addSecs(waitSeconds) ? now.addSecs(waitSeconds) : until;
            startWait();
        }
    }
}

void SignInDialog::keepWait(const QDateTime& until)
{
    if (!settings_)
        return;
    // A valid time is written, and an invalid one removes the stored key.
    if (until.isValid())
        settings_->setText(kWaitKey, until.toString(Qt::ISODate));
    else if (!settings_->text(kWaitKey).isEmpty())
        settings_->remove(kWaitKey);
    else
        return; // nothing kept, nothing to write
    settings_->save(); // a settings file that cannot be written only loses the wait
}

void SignInDialog::startWait()
{
    name_->setEnabled(false);
    password_->setEnabled(false);
    ok_->setEnabled(false);
    // refreshWait runs first, so the label shows the count at once rather than a second later.
    refreshWait();
    ticker_->start();
}

int SignInDialog::secondsToWait() const
{
    if (!until_.isValid())
        return 0;
    const qint64 ms = clock_->now().msecsTo(until_);
    // Rounds up to whole seconds: 1500 ms left gives 2, 1 ms gives 1, and zero or less gives 0.
    return ms <= 0 ? 0 : int((ms + 999) / 1000);
}

void SignInDialog::refreshWait()
{
    const int left = secondsToWait();
    if (left > 0) {
        wait_->setText(QStringLiteral("连续%1次口令错误，请等待 %2 秒后再试。").arg(triesBeforeWait).arg(left));
        return;
    }
    // At zero the wait ends: until_ is cleared, the ticker stops and the inputs come back. The
    // stored time stays in the file; once it is past, the constructor ignores it.
    until_ = {};
    ticker_->stop();
    wait_->clear();
    name_->setEnabled(true);
    password_->setEnabled(true);
    ok_->setEnabled(true);
    password_->setFocus();
}

void SignInDialog::signIn()
{
    // A sign-in during a wait is refused; if the time is already up, refreshWait ends the wait,
    // but this click still does not sign in.
    if (secondsToWait() > 0) {
        refreshWait();
        return;
    }
    const QString typed = password_->text();
    // The password is cleared before the check, so no try, right or wrong, leaves it in the field.
    password_->clear();
    store::Operator op;
    // A store failure is not counted as a wrong try; wrong_ stays as it was.
    if (const store::Status s = store::checkOperator(*db_, name_->text(), typed, &op); !s) {
        dialogs_->message(kTitle, QStringLiteral("无法核对操作员：%1").arg(s.error()), Dialogs::Icon::Error);
        return;
    }
    // An empty name in op means the name or the password did not match; a non-empty name means
    // success.
    if (!op.name.isEmpty()) {
        op_ = op;
        wrong_ = 0;
        // Success resets the count and removes any stored wait.
        keepWait({});
        accept();
        return;
    }
    // wrong_ counts the wrong tries since the last wait or success: the tries below
    // triesBeforeWait only get a message, and the one that reaches it starts the wait.
    if (++wrong_ < triesBeforeWait) {
        dialogs_->message(kTitle, QStringLiteral("姓名或口令不对，请重新输入。    "));
        return;
    }
    // Three wrong in a row: the next try only after the wait.
    wrong_ = 0;
    // The wait's end is stored before the inputs are disabled, so a restart during the wait takes
    // it up again.
    until_ = clock_->now().addSecs(waitSeconds);
    keepWait(until_);
    startWait();
}

OperatorForm::OperatorForm(Kind kind, store::Database* db, Dialogs* dialogs, const QString& name, QWidget* parent)
    : QDialog(parent, fixedDialog()), kind_(kind), db_(db), dialogs_(dialogs), fixedName_(name)
{
    setObjectName(QStringLiteral("OperatorForm"));
    setWindowTitle(kind == Kind::FirstManager  ? QStringLiteral("设立第一位经理")
                   : kind == Kind::NewOperator ? QStringLiteral("添加操作员")
                                               : QStringLiteral("重设口令"));
    auto* grid = new QGridLayout(this);
    // row counts the grid rows as they are used, so each kind lays out only its own rows, with no
    // gaps.
    int row = 0;
    if (kind == Kind::FirstManager) {
        auto* note = new QLabel(QStringLiteral("还没有任何操作员。请设立第一位经理，\n以后由经理添加其他操作员。"), this);
        grid->addWidget(note, row++, 0, 1, 2);
    }
    // For a password reset the name is a fixed label and name_ stays null, so name() returns
    // fixedName_.
    if (kind == Kind::NewPassword) {
        grid->addWidget(new QLabel(QStringLiteral("操作员："), this), row, 0);
        grid->addWidget(new QLabel(name, this), row++, 1);
    } else {
        name_ = new QLineEdit(this);
        name_->setObjectName(QStringLiteral("formName"));
        name_->setMinimumWidth(160);
        grid->addWidget(new QLabel(QStringLiteral("姓名："), this), row, 0);
        grid->addWidget(name_, row++, 1);
    }
    // Only a new operator gets the role box, and for the other kinds role_ stays null. Index 0 is
    // Clerk and index 1 is Manager, in the order they are added.
    if (kind == Kind::NewOperator) {
        role_ = new QComboBox(this);
        role_->setObjectName(QStringLiteral("formRole"));
        role_->addItems({store::roleText(store::Role::Clerk), store::roleText(store::Role::Manager)});
        grid->addWidget(new QLabel(QStringLiteral("角色："), this), row, 0);
        grid->addWidget(role_, row++, 1);
    }
    password_ = passwordField(this, QStringLiteral("formPassword"));
    repeat_ = passwordField(this, QStringLiteral("formRepeat"));
    grid->addWidget(new QLabel(QStringLiteral("口令："), this), row, 0);
    grid->addWidget(password_, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("再次输入口令："), this), row, 0);
    grid->addWidget(repeat_, row++, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("formOk"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("formCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &OperatorForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, row, 0, 1, 2);
    adjustSize();
    setFixedSize(sizeHint());
}

// A typed name is trimmed: " abc " gives "abc", and a name of only spaces counts as empty.
QString OperatorForm::name() const { return name_ ? name_->text().trimmed() : fixedName_; }

void OperatorForm::accept()
{
    if (name().isEmpty()) {
        dialogs_->message(kTitle, QStringLiteral("请填写操作员的姓名。    "));
        return;
    }
    if (password_->text().isEmpty()) {
        dialogs_->message(kTitle, QStringLiteral("请填写口令。    "));
        return;
    }
    // On a mismatch only the repeat field is cleared, and the first password stays typed.
    if (password_->text() != repeat_->text()) {
        repeat_->clear();
        dialogs_->message(kTitle, QStringLiteral("两次输入的口令不一样，请重新输入。    "));
        return;
    }
    store::Status s;
    // A first manager is always a Manager; a new operator is a Manager only when role index 1 is
    // chosen.
    if (kind_ == Kind::NewPassword)
        s = store::resetOperatorPassword(*db_, name(), password_->text());
    else
        s = store::addOperator(*db_, name(),
                               kind_ == Kind::FirstManager || (role_ && role_->currentIndex() == 1) ? store::Role::Manager
                                                                                                    : store::Role::Clerk,
                               password_->text());
    // When the store refuses, its error is shown and the form stays open.
    if (!s) {
        dialogs_->message(kTitle, s.error());
        return;
    }
    QDialog::accept();
}
