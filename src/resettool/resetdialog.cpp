/*
 * Builds the reset tool's dialog and carries one reset from the operator's ticks through to
 * runReset. The constructor creates one tick box per entry of groups(), in that order, so ticked()
 * lines up with what runReset expects; the grid shows the boxes in a different order. Pressing the
 * confirm button asks for confirmation, opens the database named by the settings file, asks a
 * manager to sign in where required, and then runs the reset. The select-all box sets every group
 * box at once.
 */
#include "resetdialog.h"
#include "dialogs.h"
#include "reset.h"
#include "operators.h"
#include "settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace resettool {

namespace {

QLabel* redBold(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

ResetDialog::ResetDialog(Dialogs* dialogs, const QString& databaseFile, const QString& settingsFile, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
      dialogs_(dialogs), databaseFile_(databaseFile), settingsFile_(settingsFile)
{
    setWindowTitle(QStringLiteral("请慎重选择："));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setVerticalSpacing(4);
    grid->addWidget(redBold(QStringLiteral("请根据需要选择初始化内容：\n（一旦初始化，不可恢复，特此提醒。）"),
                            QStringLiteral("Label1"), this),
                    0, 0, 1, 3);

    for (const Group& g : groups()) {
        auto* box = new QCheckBox(g.caption, this);
        box->setObjectName(g.box);
        boxes_ << box;
    }
    // Rows as the operator sees them; boxes_ keeps the order of execution.
    const int rows[3][3] = {{0, 1, 6}, {2, 3, 4}, {5, 8, 7}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            grid->addWidget(boxes_[rows[r][c]], 1 + r, c);

    grid->addWidget(redBold(QStringLiteral("欢迎使用翠羚汽车租赁管理系统"), QStringLiteral("Label2"), this), 4, 0, 1, 3);

    auto* all = new QCheckBox(QStringLiteral("全选"), this);
    all->setObjectName(QStringLiteral("CheckBox10"));
    grid->addWidget(all, 5, 0);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setAutoDefault(false);
    grid->addWidget(ok, 5, 2);

    // toggled fires when unticking too, so unticking select-all clears every group box.
    connect(all, &QCheckBox::toggled, this, &ResetDialog::CheckBox10Click);
    connect(ok, &QPushButton::clicked, this, &ResetDialog::Button1Click);

    setMinimumSize(290, 168);
    adjustSize();
    // The dialog size is fixed at no less than 290 by 168, and larger if the layout needs more
    // room.
    setFixedSize(size().expandedTo(QSize(290, 168)));
}

QList<bool> ResetDialog::ticked() const
{
    QList<bool> out;
    for (const QCheckBox* b : boxes_)
        out << b->isChecked();
    return out;
}

void ResetDialog::CheckBox10Click(bool checked)
{
    for (QCheckBox* b : boxes_)
        b->setChecked(checked);
}

void ResetDialog::Button1Click()
{
    // Declining closes the dialog as accepted without deleting anything. An empty selection below
    // does the same.
    if (!dialogs_->question(QStringLiteral("提示信息"), QStringLiteral("确定初始化选定项目吗？"))) {
        accept();
        return;
    }
    const QList<bool> chosen = ticked();
    if (!chosen.contains(true)) {
        accept();
        return;
    }
    // All deletes of one run succeed together or not at all; on failure the
    // dialog stays open so 确定 can be pressed again.
    store::Database db;
    const store::Settings settings(settingsFile_);
    // database/server names a database server; empty: the file.
    const QString server = settings.text(QStringLiteral("database/server")).trimmed();
    // An empty server setting opens the file with the configured password. Otherwise the server is
    // opened and the file path goes unused.
    store::Status s = server.isEmpty() ? db.open(databaseFile_, settings.databasePassword()) : db.openServer(server);
    // Sign-in is asked for only when the open succeeded. If the manager check is cancelled or
    // refused, the database is closed and the dialog stays open; managerConfirms has already shown
    // any refusal.
    if (s && store::signInRequired(db, settings) && !managerConfirms(db, dialogs_, this)) {
        db.close();
        return;
    }
    // When the open failed, the reset is skipped and the open's own error reaches the message
    // below.
    if (s)
        s = runReset(db, chosen);
    // The database is closed before any message is shown, on success and on failure alike.
    db.close();
    if (!s) {
        dialogs_->message(QStringLiteral("提示信息"), s.error(), Dialogs::Icon::Error);
        return;
    }
    accept();
}

bool ResetDialog::managerConfirms(store::Database& db, Dialogs* dialogs, QWidget* parent)
{
    // ask lives on the stack, so the widgets created with it as parent are destroyed when this
    // method returns.
    QDialog ask(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ask.setObjectName(QStringLiteral("ManagerCheck"));
    ask.setWindowTitle(QStringLiteral("经理确认"));
    auto* grid = new QGridLayout(&ask);
    grid->addWidget(new QLabel(QStringLiteral("初始化须由经理确认，请输入经理的姓名和口令："), &ask), 0, 0, 1, 2);
    auto* name = new QLineEdit(&ask);
    name->setObjectName(QStringLiteral("managerName"));
    auto* password = new QLineEdit(&ask);
    password->setObjectName(QStringLiteral("managerPassword"));
    password->setEchoMode(QLineEdit::Password);
    password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    grid->addWidget(new QLabel(QStringLiteral("姓名："), &ask), 1, 0);
    grid->addWidget(name, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("口令："), &ask), 2, 0);
    grid->addWidget(password, 2, 1);
    auto* buttons = new QDialogButtonBox(&ask);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    grid->addWidget(buttons, 3, 0, 1, 2);
    if (ask.exec() != QDialog::Accepted)
        return false;
    store::Operator op;
    if (const store::Status s = store::checkOperator(db, name->text(), password->text(), &op); !s) {
        dialogs->message(QStringLiteral("提示信息"), QStringLiteral("无法核对操作员：%1").arg(s.error()), Dialogs::Icon::Error);
        return false;
    }
    // An empty op.name after a successful check is reported as a wrong name or password. A named
    // operator who is not a manager is refused by name.
    if (op.name.isEmpty() || op.role != store::Role::Manager) {
        dialogs->message(QStringLiteral("提示信息"),
                         op.name.isEmpty() ? QStringLiteral("姓名或口令不对，没有初始化。    ")
                                           : QStringLiteral("只有经理可以初始化系统，“%1”是职员。没有初始化。    ").arg(op.name));
        return false;
    }
    // The record's row of the reset names the manager.
    store::setSignedIn(op);
    return true;
}

} // namespace resettool
