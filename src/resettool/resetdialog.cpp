#include "resetdialog.h"
#include "dialogs.h"
#include "reset.h"
#include "settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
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

    connect(all, &QCheckBox::toggled, this, &ResetDialog::CheckBox10Click);
    connect(ok, &QPushButton::clicked, this, &ResetDialog::Button1Click);

    setMinimumSize(290, 168);
    adjustSize();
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
    store::Status s = server.isEmpty() ? db.open(databaseFile_, settings.databasePassword()) : db.openServer(server);
    if (s)
        s = runReset(db, chosen);
    db.close();
    if (!s) {
        dialogs_->message(QStringLiteral("提示信息"), s.error(), Dialogs::Icon::Error);
        return;
    }
    accept();
}

} // namespace resettool
