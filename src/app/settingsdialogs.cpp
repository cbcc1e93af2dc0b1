/*
 * Builds the lock-password and company dialogs on two shared helpers: okCancel gives a localized
 * OK/Cancel box wired to accept and reject, and passwordField gives a masked, named field. Each
 * accept override checks its fields, reports a problem through Dialogs and returns with the dialog
 * still open. The settings are written only once every check passes, and QDialog::accept runs only
 * after the save succeeds.
 */
#include "settingsdialogs.h"
#include "dialogs.h"
#include "pages.h"
#include "settings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <iterator>

namespace {

const QString kTitle = QStringLiteral("提示信息");

QDialogButtonBox* okCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // accept is virtual, so OK reaches the dialog's own accept override below.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QLineEdit* passwordField(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setMinimumWidth(260); // with its caption, wide enough for the note on one line
    return edit;
}

} // namespace

// ---- 修改锁定口令 ---------------------------------------------------------------

LockPasswordDialog::LockPasswordDialog(const QString& settingsFile, Dialogs* dialogs, QWidget* parent)
    : QDialog(parent), file_(settingsFile), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("lockPasswordDialog"));
    setWindowTitle(QStringLiteral("修改锁定口令"));
    auto* lay = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("最小化窗口即锁定本系统，恢复窗口时须输入锁定口令。"), this);
    note->setWordWrap(true);
    lay->addWidget(note);
    auto* form = new QFormLayout;
    old_ = passwordField("oldPassword", this);
    new_ = passwordField("newPassword", this);
    repeat_ = passwordField("repeatPassword", this);
    form->addRow(QStringLiteral("原口令："), old_);
    form->addRow(QStringLiteral("新口令："), new_);
    form->addRow(QStringLiteral("再输一次新口令："), repeat_);
    lay->addLayout(form);
    lay->addWidget(okCancel(this));
}

void LockPasswordDialog::accept()
{
    // The checks run in order, old password, non-empty new one, matching repeat, and each failure
    // returns before anything is set.
    store::Settings settings(file_);
    if (!settings.checkLockPassword(old_->text())) {
        dialogs_->message(kTitle, QStringLiteral("原口令不对，请重新输入！"), Dialogs::Icon::Warning);
        old_->clear();
        old_->setFocus();
        return;
    }
    if (new_->text().isEmpty()) {
        dialogs_->message(kTitle, QStringLiteral("新口令不能为空！"), Dialogs::Icon::Warning);
        new_->setFocus();
        return;
    }
    // On a mismatch both new fields are cleared while the old password stays typed.
    if (new_->text() != repeat_->text()) {
        dialogs_->message(kTitle, QStringLiteral("两次输入的新口令不一致，请重新输入！"), Dialogs::Icon::Warning);
        new_->clear();
        repeat_->clear();
        new_->setFocus();
        return;
    }
    settings.setLockPassword(new_->text());
    // When the save fails the dialog stays open with every field as typed, so the operator can try
    // again.
    if (store::Status st = settings.save(); !st) {
        dialogs_->message(kTitle, QStringLiteral("锁定口令没有修改。\n%1").arg(st.error()), Dialogs::Icon::Warning);
        return;
    }
    dialogs_->message(kTitle, QStringLiteral("锁定口令已修改，请牢记新口令！"), Dialogs::Icon::Information);
    QDialog::accept();
}

// ---- 公司信息 --------------------------------------------------------------------

namespace {

// The settings keys of the company texts, with their captions.
const std::pair<const char*, const char*> kCompanyFields[] = {
    {"fullName", "公司全称："}, {"shortName", "公司简称："}, {"address", "公司地址："},
    {"phones", "联系电话："},   {"mobile", "移动电话："},    {"credit", "页脚文字："},
};

} // namespace

CompanyDialog::CompanyDialog(const QString& settingsFile, Dialogs* dialogs, QWidget* parent)
    : QDialog(parent), file_(settingsFile), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("companyDialog"));
    setWindowTitle(QStringLiteral("公司信息"));
    // The fields start with what CompanyTexts::from gives for the file. values follows the order
    // of kCompanyFields, and index i pairs each value with its key and caption.
    const pages::CompanyTexts now = pages::CompanyTexts::from(store::Settings(file_));
    const QString values[] = {now.fullName, now.shortName, now.address, now.phones, now.mobile, now.credit};
    auto* lay = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral("以下信息印在合同、租车单和结算单上。"), this);
    lay->addWidget(note);
    auto* form = new QFormLayout;
    for (int i = 0; i < int(std::size(kCompanyFields)); ++i) {
        auto* edit = new QLineEdit(values[i], this);
        const QString key = QString::fromLatin1(kCompanyFields[i].first);
        // The object name is "company" plus the key with its first letter in capitals: fullName
        // gives companyFullName.
        edit->setObjectName(QStringLiteral("company") + key.left(1).toUpper() + key.mid(1));
        edit->setMinimumWidth(360);
        form->addRow(QString::fromUtf8(kCompanyFields[i].second), edit);
        fields_ << edit;
    }
    lay->addLayout(form);
    lay->addWidget(okCancel(this));
}

void CompanyDialog::accept()
{
    // Only the first two fields, the full and the short name, are required; focus goes to the
    // first of them that is empty.
    if (fields_[0]->text().trimmed().isEmpty() || fields_[1]->text().trimmed().isEmpty()) {
        dialogs_->message(kTitle, QStringLiteral("公司全称和简称不能为空！"), Dialogs::Icon::Warning);
        (fields_[0]->text().trimmed().isEmpty() ? fields_[0] : fields_[1])->setFocus();
        return;
    }
    store::Settings settings(file_);
    // Each text is trimmed and written under "company/" plus its key, for example company/phones;
    // empty texts are written too.
    for (int i = 0; i < fields_.size(); ++i)
        settings.setText(QStringLiteral("company/") + QString::fromLatin1(kCompanyFields[i].first),
                         fields_[i]->text().trimmed());
    if (store::Status st = settings.save(); !st) {
        dialogs_->message(kTitle, QStringLiteral("公司信息没有保存。\n%1").arg(st.error()), Dialogs::Icon::Warning);
        return;
    }
    dialogs_->message(kTitle, QStringLiteral("公司信息已保存，以后打印的合同和单据使用新的信息。"),
                      Dialogs::Icon::Information);
    QDialog::accept();
}
