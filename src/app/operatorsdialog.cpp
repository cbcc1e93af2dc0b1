/*
 * Lists the operators in a read-only, three-column table and lets a manager add one, deactivate or
 * reactivate one, or reset a password. Adding and resetting go through an OperatorForm;
 * deactivating and reactivating call the store directly after a question. reload rereads the whole
 * list from the database and ends with showToggle, which names the toggle button from the state
 * column of the current row. The sign-in checkbox exists only with settings and a database not on
 * a server; toggling it runs setSignInOn, which may first ask for a manager and which puts the box
 * back quietly when anything fails.
 */
#include "operatorsdialog.h"
#include "dialogs.h"
#include "settings.h"
#include "signindialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("提示信息");
// This text also marks a deactivated row: selectedIsDeactivated compares the state cell with it,
// so the state column must keep using this exact string.
const QString kDeactivated = QStringLiteral("已停用");

} // namespace

OperatorsDialog::OperatorsDialog(store::Database* db, store::Settings* settings, Dialogs* dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), db_(db), settings_(settings),
      dialogs_(dialogs)
{
    setObjectName(QStringLiteral("OperatorsDialog"));
    setWindowTitle(QStringLiteral("操作员管理"));
    auto* lay = new QVBoxLayout(this);
    list_ = new QTableWidget(0, 3, this);
    list_->setObjectName(QStringLiteral("operatorList"));
    list_->setHorizontalHeaderLabels({QStringLiteral("姓名"), QStringLiteral("角色"), QStringLiteral("状态")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setMinimumSize(360, 200);
    lay->addWidget(list_);
    // Without settings, or on a server, the checkbox is never made and signIn_ stays null; the
    // keep lambda in setSignInOn tests for that.
    if (settings_ && !db_->onServer()) {
        signIn_ = new QCheckBox(QStringLiteral("启动时要求操作员登录"), this);
        signIn_->setObjectName(QStringLiteral("signInCheck"));
        signIn_->setChecked(store::signInOn(*settings_));
        // Connected after setChecked, so showing the stored value does not run setSignInOn.
        connect(signIn_, &QCheckBox::toggled, this, &OperatorsDialog::setSignInOn);
        lay->addWidget(signIn_);
    }
    auto* row = new QHBoxLayout;
    // Buttons land in the row in call order: add, deactivate, reset, then close after the stretch.
    // autoDefault off keeps Enter from pressing any of them.
    auto button = [this, row](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    connect(button("addButton", QStringLiteral("添加")), &QPushButton::clicked, this, &OperatorsDialog::addOperator);
    toggle_ = button("deactivateButton", QStringLiteral("停用"));
    connect(toggle_, &QPushButton::clicked, this, &OperatorsDialog::deactivateSelected);
    // Keeps the toggle's text in step with the selected row; the signal's four cell arguments are
    // dropped by the connection.
    connect(list_, &QTableWidget::currentCellChanged, this, &OperatorsDialog::showToggle);
    connect(button("resetButton", QStringLiteral("重设口令")), &QPushButton::clicked, this, &OperatorsDialog::resetSelected);
    row->addStretch();
    connect(button("closeButton", QStringLiteral("关闭")), &QPushButton::clicked, this, &QDialog::accept);
    lay->addLayout(row);
    // Runs after toggle_ is set, because reload ends with showToggle.
    reload();
}

void OperatorsDialog::reload()
{
    QList<store::Operator> all;
    // On a read failure the message is shown and the table keeps the rows it had.
    if (const store::Status s = store::listOperators(*db_, &all); !s) {
        dialogs_->message(kTitle, QStringLiteral("无法读取操作员：%1").arg(s.error()), Dialogs::Icon::Error);
        return;
    }
    // setRowCount grows or trims the table to the new count, and each setItem replaces the old
    // cell, which the table deletes.
    list_->setRowCount(int(all.size()));
    for (int i = 0; i < all.size(); ++i) {
        const store::Operator& op = all[i];
        list_->setItem(i, 0, new QTableWidgetItem(op.name));
        list_->setItem(i, 1, new QTableWidgetItem(store::roleText(op.role)));
        list_->setItem(i, 2, new QTableWidgetItem(op.active ? QStringLiteral("在用") : kDeactivated));
    }
    // The first row is selected only when nothing is current, so after a change the current row
    // number is kept.
    if (!all.isEmpty() && list_->currentRow() < 0)
        list_->selectRow(0);
    showToggle();
}

bool OperatorsDialog::selectedIsDeactivated() const
{
    // With no current row, currentRow() is -1 and item() gives null, so no selection counts as not
    // deactivated.
    const QTableWidgetItem* state = list_->item(list_->currentRow(), 2);
    return state && state->text() == kDeactivated;
}

void OperatorsDialog::showToggle()
{
    if (toggle_)
        toggle_->setText(selectedIsDeactivated() ? QStringLiteral("启用") : QStringLiteral("停用"));
}

QString OperatorsDialog::selectedName() const
{
    const int row = list_->currentRow();
    // An empty name means no selection; both button slots check for it first.
    return row >= 0 && list_->item(row, 0) ? list_->item(row, 0)->text() : QString();
}

void OperatorsDialog::addOperator()
{
    OperatorForm form(OperatorForm::Kind::NewOperator, db_, dialogs_, {}, this);
    if (form.exec() == QDialog::Accepted)
        reload();
}

void OperatorsDialog::deactivateSelected()
{
    const QString name = selectedName();
    if (name.isEmpty()) {
        dialogs_->message(kTitle, QStringLiteral("请先在列表中选中一位操作员。    "));
        return;
    }
    // A deactivated row skips the signed-in check below, so reactivating is never refused for that
    // reason. The list is reloaded whether or not the store call succeeded.
    if (selectedIsDeactivated()) {
        // A deactivated operator (one deactivated by mistake, say) comes back.
        if (!dialogs_->question(kTitle, QStringLiteral("操作员“%1”已经停用。要重新启用吗？").arg(name)))
            return;
        if (const store::Status s = store::activateOperator(*db_, name); !s)
            dialogs_->message(kTitle, s.error());
        reload();
        return;
    }
    if (name == store::signedIn().name) {
        dialogs_->message(kTitle, QStringLiteral("不能停用正在登录的操作员本人。    "));
        return;
    }
    if (!dialogs_->question(kTitle, QStringLiteral("确定停用操作员“%1”吗？停用后该操作员不能再登录。").arg(name)))
        return;
    if (const store::Status s = store::deactivateOperator(*db_, name); !s)
        dialogs_->message(kTitle, s.error());
    reload();
}

void OperatorsDialog::resetSelected()
{
    const QString name = selectedName();
    if (name.isEmpty()) {
        dialogs_->message(kTitle, QStringLiteral("请先在列表中选中一位操作员。    "));
        return;
    }
    OperatorForm form(OperatorForm::Kind::NewPassword, db_, dialogs_, name, this);
    // No reload: a reset changes nothing the table shows.
    if (form.exec() == QDialog::Accepted)
        dialogs_->message(kTitle, QStringLiteral("操作员“%1”的口令已重设。    ").arg(name), Dialogs::Icon::Information);
}

void OperatorsDialog::setSignInOn(bool on)
{
    // keep sets the box with its signals blocked, so putting back a refused change does not run
    // this slot again.
    auto keep = [this](bool checked) {
        if (signIn_) {
            const QSignalBlocker quiet(signIn_);
            signIn_->setChecked(checked);
        }
    };
    // Repeats the constructor's condition for a direct call, when no checkbox was made.
    if (!settings_ || db_->onServer())
        return;
    QString firstManager;
    if (on) {
        int managers = 0;
        if (const store::Status s = store::activeManagerCount(*db_, &managers); !s) {
            dialogs_->message(kTitle, s.error(), Dialogs::Icon::Error);
            keep(false);
            return;
        }
        // Turning sign-in on with no active manager needs one first; cancelling the form leaves
        // sign-in off and the box unticked.
        if (managers == 0) {
            OperatorForm form(OperatorForm::Kind::FirstManager, db_, dialogs_, {}, this);
            if (form.exec() != QDialog::Accepted) {
                keep(false);
                return;
            }
            firstManager = form.name();
            reload();
        }
    }
    // The setting is stored as "1" for on and "0" for off.
    settings_->setText(store::signInSetting(), on ? QStringLiteral("1") : QStringLiteral("0"));
    if (const store::Status s = settings_->save(); !s) {
        dialogs_->message(kTitle, QStringLiteral("无法保存设置：%1").arg(s.error()), Dialogs::Icon::Error);
        // On a failed save the in-memory value and the box go back to the old state, so they agree
        // with what the file still holds.
        settings_->setText(store::signInSetting(), on ? QStringLiteral("0") : QStringLiteral("1"));
        keep(!on);
        return;
    }
    // The manager just set up works on signed in; turned off, nobody is.
    if (!firstManager.isEmpty())
        store::setSignedIn({firstManager, store::Role::Manager, true});
    else if (!on)
        store::setSignedIn({});
    dialogs_->message(kTitle,
                      on ? QStringLiteral("已启用操作员登录：以后每次启动系统都要先登录。    ")
                         : QStringLiteral("已关闭操作员登录：启动系统时不再要求登录。    "),
                      Dialogs::Icon::Information);
}
