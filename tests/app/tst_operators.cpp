// Operators: sign-in at start-up, the wait after wrong passwords, the first
// manager, the commands only managers may run, and who did what in the
// record and the query desk.
#include "appfixture.h"
#include "backupcommands.h"
#include "lockdialog.h"
#include "modal.h"
#include "operators.h"
#include "operatorsdialog.h"
#include "oprecord.h"
#include "resetdialog.h"
#include "resultmodel.h"
#include "settings.h"
#include "signindialog.h"
#include "standingqueries.h"
#include "statuspane.h"
#include "traylock.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

namespace {

// Drives the operator features through the started application and through the sign-in, operators
// and reset dialogs built directly over a temporary install, with FakeClock and FakeDialogs in
// place of the user's clock and message boxes. Modal forms are answered by handlers queued with
// whenModal before the call that opens them. The signed-in operator is process-wide state set by
// store::setSignedIn, and cleanup clears it after every test. Record rows are read back from
// caozuojilu, newest first by 序号, and the tests that write them end with verifyRecord.
const QString kManager = QStringLiteral("王经理");
const QString kClerk = QStringLiteral("小李");
const QString kManagerPassword = QStringLiteral("wang-8899");
const QString kClerkPassword = QStringLiteral("li-1234");

// Types into the line edit with this object name; when none is found, QVERIFY2 records a failure
// naming the field and returns from this helper only, so the calling test goes on.
void setText(QWidget* w, const char* name, const QString& text)
{
    auto* e = w->findChild<QLineEdit*>(QString::fromLatin1(name));
    QVERIFY2(e, name);
    e->setText(text);
}

// Clicks the button with this object name so the widget reacts as to a user's click; a missing
// button is reported by name as in setText.
void click(QWidget* w, const char* name)
{
    auto* b = w->findChild<QAbstractButton*>(QString::fromLatin1(name));
    QVERIFY2(b, name);
    b->click();
}

// Reads one column of the newest record row, the one with the highest 序号; the column name is put
// in double quotes as an SQL identifier.
QString lastRecord(store::Database& db, const char* column)
{
    QVariant v;
    db.scalar(QStringLiteral("SELECT \"%1\" FROM caozuojilu ORDER BY \"序号\" DESC LIMIT 1").arg(QString::fromUtf8(column)), {}, &v);
    return v.toString();
}

// Returns the query's first value as an int, for the COUNT(*) checks.
int count(store::Database& db, const QString& sql)
{
    QVariant v;
    db.scalar(sql, {}, &v);
    return v.toInt();
}

} // namespace

class TestOperators : public QObject {
    Q_OBJECT
private slots:
    // QTest runs cleanup after every test function; clearing the signed-in operator keeps one
    // test's role from deciding what mayManage or the record's 操作员 give in the next.
    void cleanup() { store::setSignedIn({}); }

    void signInOffStartsAsToday();
    void firstManagerOnEmptyTable();
    void signInAndTrayLock();
    void wrongPasswordsWait();
    void waitOutlastsARestart();
    void operatorWritesAreRecorded();
    void operatorsDialog();
    void rolesRefused_data();
    void rolesRefused();
    void queryRowsShowOperator();

private:
    // A stopped fixture whose start-up asks for sign-in, with a manager and
    // a clerk (on the file: the setting turned on).
    std::unique_ptr<AppFixture> withOperators(bool addOperators = true)
    {
        auto f = std::make_unique<AppFixture>(false);
        // On a server the settings file is left alone, since sign-in is always on there.
        if (!TempInstall::onServer()) {
            store::Settings settings(f->install.settingsFile());
            settings.setText(store::signInSetting(), QStringLiteral("1"));
            settings.save();
        }
        if (addOperators) {
            store::addOperator(f->install.db(), kManager, store::Role::Manager, kManagerPassword);
            store::addOperator(f->install.db(), kClerk, store::Role::Clerk, kClerkPassword);
        }
        return f;
    }
};

void TestOperators::signInOffStartsAsToday()
{
    if (TempInstall::onServer())
        QSKIP("sign-in is always on for a server");
    AppFixture f;
    QVERIFY(f.dialogs.calls.isEmpty());
    QVERIFY(store::signedIn().name.isEmpty());
    // Nobody is shown as signed in.
    QVERIFY(f.window->operatorPane()->isHidden());
    QVERIFY(f.window->operatorPane()->text().isEmpty());
    // The file is not touched by the operators' table while sign-in is off.
    QCOMPARE(count(f.install.db(), QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'caozuoyuan'")), 0);
    // With nobody signed in and sign-in off, the manager-only commands stay open.
    QVERIFY(store::mayManage());
}

void TestOperators::firstManagerOnEmptyTable()
{
    // No operators are added, so start-up must ask for the first manager instead of a sign-in.
    auto f = withOperators(false);
    bool asked = false;
    // Both attempts run in one handler: the mismatched repeat is answered with a message while the
    // form stays open, then the corrected repeat is accepted.
    whenModal([&](QWidget* w) {
        asked = w->objectName() == QLatin1String("OperatorForm");
        setText(w, "formName", kManager);
        setText(w, "formPassword", kManagerPassword);
        setText(w, "formRepeat", QStringLiteral("typo"));
        click(w, "formOk");
        setText(w, "formRepeat", kManagerPassword);
        click(w, "formOk");
    });
    QVERIFY(f->window->startUp());
    QVERIFY(asked);
    // Exactly one message, the mismatch; the trailing spaces belong to the expected text.
    QCOMPARE(f->dialogs.texts(), QStringList{QStringLiteral("两次输入的口令不一样，请重新输入。    ")});
    QCOMPARE(store::signedIn().name, kManager);
    QCOMPARE(store::signedIn().role, store::Role::Manager);
    QVERIFY(!f->window->operatorPane()->isHidden());
    QCOMPARE(f->window->operatorPane()->text(), QStringLiteral("操作员：王经理（经理）"));
    QList<store::Operator> all;
    QVERIFY(store::listOperators(f->install.db(), &all));
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().role, store::Role::Manager);
    // Creating the first manager leaves a record row of its own.
    QCOMPARE(lastRecord(f->install.db(), "操作"), QStringLiteral("添加操作员"));
}

void TestOperators::signInAndTrayLock()
{
    auto f = withOperators();
    whenModal([](QWidget* w) {
        setText(w, "operatorName", kClerk);
        setText(w, "operatorPassword", kClerkPassword);
        click(w, "signInButton");
    });
    // Start-up shows the sign-in dialog, answered by the handler above as the clerk.
    QVERIFY(f->window->startUp());
    QCOMPARE(store::signedIn().name, kClerk);
    // recordOperator is the name written into record rows, here the clerk's.
    QCOMPARE(store::recordOperator(), kClerk);
    QVERIFY(!store::mayManage());
    // The status bar says who works at the desk, whole.
    auto* pane = qobject_cast<StatusPane*>(f->window->operatorPane());
    QVERIFY(pane && !pane->isHidden());
    QCOMPARE(pane->text(), QStringLiteral("操作员：小李（职员）"));
    QVERIFY(!pane->elided());

    // The tray lock opens with the clerk's password, not the lock password.
    LockDialog* lock = f->window->trayLock()->lockDialog();
    // Counting unlocked signals shows that the default lock password is refused while an operator
    // is signed in and that operator's own password opens the lock.
    QSignalSpy unlocked(lock, &LockDialog::unlocked);
    setText(lock, "Edit1", store::Settings::defaultLockPassword());
    lock->Button1Click();
    QCOMPARE(unlocked.count(), 0);
    setText(lock, "Edit1", kClerkPassword);
    lock->Button1Click();
    QCOMPARE(unlocked.count(), 1);
}

void TestOperators::wrongPasswordsWait()
{
    TempInstall install;
    FakeDialogs dialogs;
    FakeClock clock;
    store::addOperator(install.db(), kClerk, store::Role::Clerk, kClerkPassword);
    // The dialog is built without the main window, so the FakeClock alone decides how long the
    // wait lasts.
    SignInDialog dialog(&install.db(), &clock, &dialogs);
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("operatorName"));
    auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("operatorPassword"));
    auto* wait = dialog.findChild<QLabel*>(QStringLiteral("waitLabel"));
    name->setText(kClerk);
    for (int i = 0; i < SignInDialog::triesBeforeWait; ++i) {
        password->setText(QStringLiteral("wrong"));
        dialog.signIn();
    }
    // Only the first triesBeforeWait - 1 failures show a message box; the last one starts the
    // wait, shown in waitLabel instead. The label's text expects triesBeforeWait to be 3.
    QCOMPARE(dialogs.texts().size(), SignInDialog::triesBeforeWait - 1);
    QCOMPARE(dialog.secondsToWait(), 30);
    QCOMPARE(wait->text(), QStringLiteral("连续3次口令错误，请等待 30 秒后再试。"));
    QVERIFY(!password->isEnabled());

    // While waiting even the right password is not looked at.
    clock.moment = clock.moment.addSecs(12);
    // refreshWait recomputes the seconds left from the clock: 30 - 12 = 18.
    dialog.refreshWait();
    QCOMPARE(wait->text(), QStringLiteral("连续3次口令错误，请等待 18 秒后再试。"));
    password->setText(kClerkPassword);
    dialog.signIn();
    // result() is still Rejected, the value a QDialog holds until accepted, so the right password
    // was not checked.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.signedIn().name.isEmpty());

    // 12 + 18 = 30 s have now passed, so the wait is over and the password field is enabled again.
    clock.moment = clock.moment.addSecs(18);
    dialog.refreshWait();
    QVERIFY(password->isEnabled());
    QVERIFY(wait->text().isEmpty());
    // A fourth wrong password after the wait starts a new count.
    password->setText(QStringLiteral("wrong"));
    dialog.signIn();
    // One failure after the wait is below triesBeforeWait, so no new wait starts.
    QCOMPARE(dialog.secondsToWait(), 0);
    password->setText(kClerkPassword);
    dialog.signIn();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.signedIn().name, kClerk);
}

void TestOperators::waitOutlastsARestart()
{
    TempInstall install;
    FakeDialogs dialogs;
    FakeClock clock;
    store::addOperator(install.db(), kClerk, store::Role::Clerk, kClerkPassword);
    {
        store::Settings settings(install.settingsFile());
        // Passing Settings lets the dialog keep the wait in the settings file, which is what a
        // later dialog reads.
        SignInDialog dialog(&install.db(), &clock, &dialogs, nullptr, &settings);
        dialog.findChild<QLineEdit*>(QStringLiteral("operatorName"))->setText(kClerk);
        for (int i = 0; i < SignInDialog::triesBeforeWait; ++i) {
            dialog.findChild<QLineEdit*>(QStringLiteral("operatorPassword"))->setText(QStringLiteral("wrong"));
            dialog.signIn();
        }
        QCOMPARE(dialog.secondsToWait(), 30);
        // Enter with "登录" disabled does not press "退出".
        dialog.show();
        // With the sign-in button disabled during the wait and quit focused, Return must not act
        // as a click on quit; the dialog staying visible shows it was not closed.
        dialog.findChild<QPushButton*>(QStringLiteral("quitButton"))->setFocus();
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
    }
    // The program started again 10 s later: the wait goes on.
    clock.moment = clock.moment.addSecs(10);
    store::Settings settings(install.settingsFile());
    SignInDialog again(&install.db(), &clock, &dialogs, nullptr, &settings);
    // The wait is counted from the clock, not from the dialog's life: 30 - 10 = 20 s remain after
    // the restart.
    QCOMPARE(again.secondsToWait(), 20);
    QVERIFY(!again.findChild<QLineEdit*>(QStringLiteral("operatorPassword"))->isEnabled());
    // Once it is over, a right password signs in and the wait is forgotten.
    clock.moment = clock.moment.addSecs(20);
    // refreshWait re-enables the password field before it is filled.
    again.refreshWait();
    again.findChild<QLineEdit*>(QStringLiteral("operatorName"))->setText(kClerk);
    again.findChild<QLineEdit*>(QStringLiteral("operatorPassword"))->setText(kClerkPassword);
    again.signIn();
    QCOMPARE(again.result(), int(QDialog::Accepted));
    // A fresh Settings reads the file again, so a zero wait here shows the successful sign-in
    // cleared the stored wait, not only the dialog's memory of it.
    store::Settings after(install.settingsFile());
    SignInDialog third(&install.db(), &clock, &dialogs, nullptr, &after);
    QCOMPARE(third.secondsToWait(), 0);
}

void TestOperators::operatorWritesAreRecorded()
{
    TempInstall install;
    store::Database& db = install.db();
    // Signing in first makes the manager the 操作员 of every row these calls write, while 单号 holds
    // the operator acted on.
    store::setSignedIn({kManager, store::Role::Manager, true});
    QVERIFY(store::addOperator(db, kManager, store::Role::Manager, kManagerPassword));
    QVERIFY(store::addOperator(db, kClerk, store::Role::Clerk, kClerkPassword));
    QCOMPARE(lastRecord(db, "操作"), QStringLiteral("添加操作员"));
    QCOMPARE(lastRecord(db, "操作员"), kManager);
    QCOMPARE(lastRecord(db, "单号"), kClerk);

    // Refused writes change nothing and leave no record row.
    const int rows = count(db, QStringLiteral("SELECT COUNT(*) FROM caozuojilu"));
    // Adding a name that already exists is refused even with another role.
    QVERIFY(!store::addOperator(db, kClerk, store::Role::Manager, QStringLiteral("x")));
    QVERIFY(!store::deactivateOperator(db, kManager)); // the only manager
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM caozuojilu")), rows);

    QVERIFY(store::resetOperatorPassword(db, kClerk, QStringLiteral("new-pass")));
    QCOMPARE(lastRecord(db, "操作"), QStringLiteral("重设操作员口令"));
    store::Operator op;
    // checkOperator returns true when the lookup itself worked; a wrong password shows only as an
    // empty op.name, so both are checked.
    QVERIFY(store::checkOperator(db, kClerk, kClerkPassword, &op));
    QVERIFY(op.name.isEmpty());
    QVERIFY(store::checkOperator(db, kClerk, QStringLiteral("new-pass"), &op));
    QCOMPARE(op.name, kClerk);

    QVERIFY(store::deactivateOperator(db, kClerk));
    QCOMPARE(lastRecord(db, "操作"), QStringLiteral("停用操作员"));
    QVERIFY(store::checkOperator(db, kClerk, QStringLiteral("new-pass"), &op));
    QVERIFY(op.name.isEmpty()); // deactivated: no sign-in
    // Activated again, the operator signs in again; twice is refused.
    QVERIFY(store::activateOperator(db, kClerk));
    QCOMPARE(lastRecord(db, "操作"), QStringLiteral("启用操作员"));
    QVERIFY(store::checkOperator(db, kClerk, QStringLiteral("new-pass"), &op));
    QCOMPARE(op.name, kClerk);
    // Activating an operator who is already active is refused.
    QVERIFY(!store::activateOperator(db, kClerk));
    QVERIFY(store::deactivateOperator(db, kClerk));
    // The passwords are kept as salted hashes only.
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM caozuoyuan WHERE \"口令散列\" LIKE '%new-pass%' "
                                      "OR \"盐\" = (SELECT \"盐\" FROM caozuoyuan WHERE \"姓名\" = '王经理') AND \"姓名\" <> '王经理'")),
             0);
    // In the query above AND binds tighter than OR, so it counts hashes containing the plain
    // password or other operators sharing the manager's salt; both must be none.
    QString where;
    // verifyRecord returns whether it could check; a non-empty where tells where the record breaks
    // and is printed on failure.
    QVERIFY(store::verifyRecord(db, &where));
    QVERIFY2(where.isEmpty(), qPrintable(where));
}

void TestOperators::operatorsDialog()
{
    TempInstall install;
    FakeDialogs dialogs;
    store::Settings settings(install.settingsFile());
    QVERIFY(store::addOperator(install.db(), kManager, store::Role::Manager, kManagerPassword));
    // The dialog gets the settings so it can turn the file's sign-in on.
    OperatorsDialog dialog(&install.db(), &settings, &dialogs);
    QCOMPARE(dialog.list()->rowCount(), 1);
    // Answers the form that addOperator opens, with password and repeat matching.
    whenModal([](QWidget* w) {
        setText(w, "formName", kClerk);
        setText(w, "formPassword", kClerkPassword);
        setText(w, "formRepeat", kClerkPassword);
        click(w, "formOk");
    });
    dialog.addOperator();
    QCOMPARE(dialog.list()->rowCount(), 2);
    // Listed by name ("小李" before "王经理").
    QCOMPARE(dialog.list()->item(0, 0)->text(), kClerk);
    QCOMPARE(dialog.list()->item(0, 1)->text(), QStringLiteral("职员"));
    // The toggle acts on the selected row, so row 0, the clerk, is selected first.
    dialog.list()->selectRow(0);
    auto* toggle = dialog.findChild<QPushButton*>(QStringLiteral("deactivateButton"));
    QCOMPARE(toggle->text(), QStringLiteral("停用"));
    // The toggle flips between deactivate and activate; its caption and the status column follow
    // the operator's current state.
    dialog.deactivateSelected();
    QCOMPARE(dialog.list()->item(0, 2)->text(), QStringLiteral("已停用"));
    // The same button brings a deactivated operator back.
    QCOMPARE(toggle->text(), QStringLiteral("启用"));
    dialog.deactivateSelected();
    QCOMPARE(dialog.list()->item(0, 2)->text(), QStringLiteral("在用"));
    QCOMPARE(toggle->text(), QStringLiteral("停用"));
    dialog.deactivateSelected();
    QCOMPARE(dialog.list()->item(0, 2)->text(), QStringLiteral("已停用"));
    // Turning the file's sign-in on with a manager present needs no new one.
    if (!TempInstall::onServer()) {
        dialog.setSignInOn(true);
        // signInOn is read from a new Settings over the file, so the change must have been saved.
        QVERIFY(store::signInOn(store::Settings(install.settingsFile())));
    }
}

void TestOperators::rolesRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("manager");
    // Five commands, each tried as a clerk and as a manager: ten rows.
    for (const char* c : {"restore", "dictionary", "catalogue", "operators", "reset"}) {
        QTest::addRow("%s clerk", c) << QString::fromLatin1(c) << false;
        QTest::addRow("%s manager", c) << QString::fromLatin1(c) << true;
    }
}

void TestOperators::rolesRefused()
{
    QFETCH(QString, command);
    QFETCH(bool, manager);
    // A started fixture with sign-in off; operators are added and one is set as signed in
    // directly, without the sign-in dialog.
    AppFixture f;
    store::Database& db = f.window->database();
    store::addOperator(db, kManager, store::Role::Manager, kManagerPassword);
    store::addOperator(db, kClerk, store::Role::Clerk, kClerkPassword);
    const QString who = manager ? kManager : kClerk;
    store::setSignedIn({who, manager ? store::Role::Manager : store::Role::Clerk, true});
    // Start-up messages are dropped so only this command's messages decide whether a refusal was
    // shown.
    f.dialogs.calls.clear();
    bool ran = false;
    QString refusal;
    if (command == QLatin1String("restore")) {
        if (!f.window->backups())
            QSKIP("the server's copies are not restored from the desk here");
        refusal = QStringLiteral("只有经理可以恢复数据库");
        // The chooser returns -1 so no copy is restored; reaching it, or being told there is no
        // copy, both show the role check was passed.
        f.window->backups()->chooser = [&ran](const QStringList&) { ran = true; return -1; };
        f.find<QAction>(QStringLiteral("restore"))->trigger();
        ran = ran || f.dialogs.texts().join(QString()).contains(QStringLiteral("没有可以恢复的备份"));
    } else if (command == QLatin1String("dictionary")) {
        refusal = QStringLiteral("只有经理可以删除列表中的项目");
        f.openRegistration();
        auto* types = f.find<QComboBox>(QStringLiteral("ComboBox19"));
        // Picks 轿车 for the delete; ran holds only when its row is gone from qc_lx.
        types->setCurrentIndex(types->findText(QStringLiteral("轿车")));
        f.find<QAction>(QStringLiteral("N34"))->trigger();
        ran = count(db, QStringLiteral("SELECT COUNT(*) FROM qc_lx WHERE 类型 = '轿车'")) == 0;
    } else if (command == QLatin1String("catalogue")) {
        refusal = QStringLiteral("只有经理可以删除违章和车损项目");
        f.openBusiness(2);
        // ran holds only when the 闯红灯 row is gone from weizhang after the delete action.
        f.find<QComboBox>(QStringLiteral("ComboBox31"))->setEditText(QStringLiteral("闯红灯"));
        f.find<QAction>(QStringLiteral("N29"))->trigger();
        ran = count(db, QStringLiteral("SELECT COUNT(*) FROM weizhang WHERE 违章名称 = '闯红灯'")) == 0;
    } else if (command == QLatin1String("operators")) {
        refusal = QStringLiteral("只有经理可以管理操作员");
        // Only a manager gets the dialog (a clerk's would be left waiting).
        if (manager)
            whenModal([&ran](QWidget* w) {
                ran = w->objectName() == QLatin1String("OperatorsDialog");
                static_cast<QDialog*>(w)->accept();
            });
        f.find<QAction>(QStringLiteral("operators"))->trigger();
    } else {
        // The reset tool asks for a manager's name and password where
        // sign-in applies (always on a server).
        refusal = QStringLiteral("只有经理可以初始化系统");
        // Each role types its own correct password, so only the role decides whether
        // managerConfirms agrees.
        whenModal([who](QWidget* w) {
            setText(w, "managerName", who);
            setText(w, "managerPassword", who == kManager ? kManagerPassword : kClerkPassword);
            static_cast<QDialog*>(w)->accept();
        });
        ran = resettool::ResetDialog::managerConfirms(db, &f.dialogs, nullptr);
    }
    // A clerk must see the refusal and not reach the command; a manager the reverse.
    const bool refused = f.dialogs.texts().join(QString()).contains(refusal);
    QCOMPARE(refused, !manager);
    QCOMPARE(ran, manager);
}

void TestOperators::queryRowsShowOperator()
{
    TempInstall install;
    store::Database& db = install.db();
    auto exec = [&db](const QString& sql) { QVERIFY2(db.exec(sql), qPrintable(db.lastError())); };
    // Two contracts, one a prefix of the other's number: each row shows its own.
    exec(QStringLiteral("INSERT INTO zuchejilu (合同编号, 车牌号码, 租车人编号) VALUES ('【租】202403050001', '苏CA1001', 'R1')"));
    exec(QStringLiteral("INSERT INTO zuchejilu (合同编号, 车牌号码, 租车人编号) VALUES ('【租】2024030500011', '苏CA1002', 'R2')"));
    exec(QStringLiteral("INSERT INTO cunquchejilu (序号, 车牌号码, 取走时间) VALUES ('【存】202403050001', '苏CA1001', '2024-03-05 10:00:00')"));
    // Each append signs in its own operator, so a row's 操作员 tells which call wrote it, and commits
    // in its own transaction.
    auto append = [&db](const QString& who, const QString& command, const QStringList& numbers) {
        store::setSignedIn({who, store::Role::Clerk, true});
        store::Transaction tx(db);
        // The record names the numbers the command acted on; the other fields stay empty.
        QVERIFY(store::appendRecord(db, {command, numbers, {}, {}, {}}));
        QVERIFY(tx.commit());
    };
    append(QStringLiteral("甲"), QStringLiteral("租车"), {QStringLiteral("【租】202403050001"), QStringLiteral("R1")});
    append(QStringLiteral("乙"), QStringLiteral("租车"), {QStringLiteral("【租】2024030500011"), QStringLiteral("R2")});
    // The return names only the shorter contract number, so its operator must appear on that
    // rental and not on the longer number that begins with it.
    append(QStringLiteral("丙"), QStringLiteral("还车"), {QStringLiteral("【租】202403050001")});
    append(QStringLiteral("丁"), QStringLiteral("车主结算"), {QStringLiteral("【存】202403050001")});
    QVERIFY(queries::prepareRecord(db));

    queries::ResultModel rentals;
    QVERIFY(rentals.open(&db, queries::standingQuery(QStringLiteral("T10_4_1"))));
    QCOMPARE(rentals.rowCount(), 2);
    // The last two titles are the operator columns the query adds after the rental columns.
    QCOMPARE(rentals.titles().mid(rentals.titles().size() - 2), (QStringList{QStringLiteral("经办人"), QStringLiteral("还车经办人")}));
    QCOMPARE(rentals.text(0, QStringLiteral("经办人")), QStringLiteral("甲"));
    QCOMPARE(rentals.text(0, QStringLiteral("还车经办人")), QStringLiteral("丙"));
    QCOMPARE(rentals.text(1, QStringLiteral("经办人")), QStringLiteral("乙"));
    // The longer contract has no return row, so its return operator is empty.
    QCOMPARE(rentals.text(1, QStringLiteral("还车经办人")), QString());

    queries::ResultModel settled;
    QVERIFY(settled.open(&db, queries::standingQuery(QStringLiteral("T10_4_2"))));
    QCOMPARE(settled.rowCount(), 1);
    QCOMPARE(settled.titles().last(), QStringLiteral("结算经办人"));
    // The settlement's record names the 【存】 number inserted into cunquchejilu, and its operator
    // shows in the one row.
    QCOMPARE(settled.text(0, QStringLiteral("结算经办人")), QStringLiteral("丁"));
}

QTEST_MAIN(TestOperators)
#include "tst_operators.moc"
