// Commands of the system menu and the office aids: the first day's set-up
// (the tray lock's password, the company texts of the printed pages, and the
// status bar's hints until both are the business's own), help, About, the
// links and launchers of the navigation bar.
#include "mainwindow.h"
#include "aboutdialog.h"
#include "dialogs.h"
#include "installation.h"
#include "links.h"
#include "oprecord.h"
#include "operatorsdialog.h"
#include "roles.h"
#include "pages.h"
#include "settingsdialogs.h"
#include "shell.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

void MainWindow::changeLockPassword()
{
    LockPasswordDialog dialog(settings_.file(), s_.dialogs, this);
    dialog.exec();
    showFirstDayHints();
}

void MainWindow::editCompany()
{
    CompanyDialog dialog(settings_.file(), s_.dialogs, this);
    dialog.exec();
    showFirstDayHints();
}

void MainWindow::checkRecord()
{
    QString where;
    QString tail;
    int rows = 0;
    // The last row a check at this desk found is kept in the installation's
    // settings: a row removed from the end is found by the next check here.
    const QString checkedKey = QStringLiteral("record/checkedUpTo");
    if (const store::Status s = store::verifyRecord(db_, settings_.text(checkedKey), &where, &rows, &tail); !s) {
        s_.dialogs->message(QStringLiteral("提示信息"), QStringLiteral("无法核对操作记录：%1").arg(s.error()), Dialogs::Icon::Error);
        return;
    }
    if (!where.isEmpty()) {
        s_.dialogs->message(QStringLiteral("提示信息"),
                            where + (db_.onServer() ? QStringLiteral("\n请保留数据库，与管理员联系查明原因。    ")
                                                    : QStringLiteral("\n请保留数据库文件，与管理员联系查明原因。    ")),
                            Dialogs::Icon::Warning);
        return;
    }
    if (!tail.isEmpty() && tail != settings_.text(checkedKey)) {
        settings_.setText(checkedKey, tail);
        if (const store::Status saved = settings_.save(); !saved)
            s_.dialogs->message(QStringLiteral("提示信息"), saved.error());
    }
    s_.dialogs->message(QStringLiteral("提示信息"),
                        rows == 0 ? QStringLiteral("操作记录完整：还没有任何操作记录。    ")
                                  : QStringLiteral("操作记录完整：共 %1 条，首尾相接，没有删除、改动或调换。    ").arg(rows),
                        Dialogs::Icon::Information);
}

QString MainWindow::firstDayHints() const
{
    // Until the operator has set them: the lock password a minimised window
    // asks for, and the company printed on the contracts.
    // The password itself is never shown; the help page gives the initial one.
    // Short enough for the pane at 1024 wide; the whole text also on hover.
    const bool lock = settings_.lockPasswordIsInitial();
    const QString sample = pages::CompanyTexts::from(store::Settings(QString())).fullName;
    const QString company = settings_.text(QStringLiteral("company/fullName"));
    const bool texts = company.isEmpty() || company == sample;
    if (lock && texts)
        return QStringLiteral("请在“系统”菜单修改锁定口令、填写公司信息");
    if (lock)
        return QStringLiteral("锁定口令仍为初始口令，请在“系统”菜单修改锁定口令");
    if (texts)
        return QStringLiteral("请在“系统”菜单填写合同上的公司信息");
    return {};
}

void MainWindow::showFirstDayHints()
{
    const QString hints = firstDayHints();
    panes_[4]->setText(hints.isEmpty() ? QStringLiteral("翠羚汽车租赁管理系统 · 车辆代存代租业务") : hints);
}

void MainWindow::showHelp()
{
    // The working folder's help first; a program started from the desktop
    // menu runs elsewhere and gets the one of its own folder.
    const QString here = installation::findFile(QDir::currentPath(), QStringLiteral("help.htm"));
    openOrTell(*s_.shell, *s_.dialogs,
               QFileInfo::exists(here)
                   ? QFileInfo(here).absoluteFilePath()
                   : QFileInfo(installation::findFile(root_, QStringLiteral("help.htm"))).absoluteFilePath());
}

void MainWindow::showAbout()
{
    if (!about_)
        about_ = new AboutDialog(this);
    about_->exec();
}

// ---- office aids -------------------------------------------------------------------

QString MainWindow::dataFile(const QString& name) const
{
    return installation::findFile(installation::findFile(root_, QStringLiteral("data")), name);
}

void MainWindow::openLink(int group, int item)
{
    switch (group) {
    case DocumentsGroup:
        openOrTell(*s_.shell, *s_.dialogs,
                   dataFile(item == 0 ? QStringLiteral("Word.doc") : QStringLiteral("Excel.xls")));
        break;
    case MailGroup:
        openOrTell(*s_.shell, *s_.dialogs, links::address(settings_, links::mailLinks().value(item)));
        break;
    case ReferenceGroup:
        openOrTell(*s_.shell, *s_.dialogs, links::address(settings_, links::referenceLinks().value(item)));
        break;
    case TravelGroup:
        if (item == 0)
            startOrTell(*s_.shell, *s_.dialogs,
                        {{dataFile(QStringLiteral("JPSKB.exe"))}, QStringLiteral("火车出行指南"), {}});
        else
            openOrTell(*s_.shell, *s_.dialogs, links::address(settings_, links::mapLink()));
        break;
    default: break;
    }
}

void MainWindow::startCalculator()
{
    // Whatever calculator this desktop offers; none installed: the operator is told which to install.
    startOrTell(*s_.shell, *s_.dialogs, links::calculator());
}

void MainWindow::manageOperators()
{
    if (!desk::requireManager(s_.dialogs, QStringLiteral("管理操作员")))
        return;
    OperatorsDialog dialog(&db_, &settings_, s_.dialogs, this);
    dialog.exec();
    // Turning sign-in on or off there signs the first manager in or
    // everybody out.
    showOperator();
}
