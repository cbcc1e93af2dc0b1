#include "lockdialog.h"
#include "dialogs.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

LockDialog::LockDialog(Dialogs* dialogs, std::function<bool(const QString&)> check, QWidget* parent)
    // Not kept on top: its own error box must show above it. As a window of
    // the main window it stays above that one.
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs), check_(std::move(check))
{
    setObjectName(QStringLiteral("TForm6"));
    setWindowTitle(QStringLiteral("请输入口令："));
    auto* lay = new QHBoxLayout(this);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("Edit1"));
    password_->setEchoMode(QLineEdit::Password);
    // One "*" per character, whatever the platform's password dot.
    password_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    password_->setMinimumWidth(160);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    lay->addWidget(password_);
    lay->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &LockDialog::Button1Click);
    adjustSize();
    setFixedSize(sizeHint());
}

void LockDialog::Button1Click()
{
    const QString typed = password_->text();
    password_->clear();
    if (check_(typed)) {
        hide();
        emit unlocked();
        return;
    }
    dialogs_->message(QStringLiteral("提示信息"), QStringLiteral("口令不对,请向管理员咨询！    "));
}

void LockDialog::closeEvent(QCloseEvent* event)
{
    event->accept();
    password_->clear();
    emit dismissed();
}

void LockDialog::reject()
{
    close();
}
