/*
 * Tests the lock-password and company dialogs against a temporary installation's settings file,
 * then reaches the same dialogs through the main window. Each dialog is built over a settings file
 * path and a FakeDialogs that records every message it shows. A test types into the dialog's named
 * QLineEdit children and calls accept(). It then checks the recorded messages, the dialog's result
 * and the file, read afresh through store::Settings or raw QSettings. The last test triggers the
 * window's menu actions, with whenModal filling and accepting each dialog, and follows the
 * status-pane hint as both settings are made.
 */
#include "appfixture.h"
#include "fakedialogs.h"
#include "modal.h"
#include "pages.h"
#include "settings.h"
#include "settingsdialogs.h"
#include "statuspane.h"
#include "tempinstall.h"

#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>
#include <QTest>

class TestSettingsDialogs : public QObject {
    Q_OBJECT
private slots:
    void lockPassword_data();
    void lockPassword();
    void lockPasswordNotWritten();
    void companyTexts();
    void companyNamesRequired();
    void systemMenuAndFirstDayHints();
};

namespace {

// A missing field fails the test through QVERIFY2, which returns only from this helper, so the
// caller's later checks still run.
void type(QDialog& dialog, const char* name, const QString& text)
{
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    QVERIFY2(edit, name);
    edit->setText(text);
}

// Reads lock/hash straight from the INI file with QSettings, so the test sees the stored bytes
// rather than what store::Settings reports.
QByteArray storedHash(const QString& file)
{
    return QSettings(file, QSettings::IniFormat).value(QStringLiteral("lock/hash")).toByteArray();
}

} // namespace

// Only the last row changes the password. The first row's old password is anything but the
// default; the other refusals start from the default, so each is refused for its own reason alone.
void TestSettingsDialogs::lockPassword_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("changed");
    const QString initial = store::Settings::defaultLockPassword();
    QTest::newRow("wrong old password refused") << "kvm907383" << "neu-1" << "neu-1" << "原口令不对，请重新输入！" << false;
    QTest::newRow("new twice not the same refused") << initial << "neu-1" << "neu-2"
                                                    << "两次输入的新口令不一致，请重新输入！" << false;
    QTest::newRow("empty new refused") << initial << "" << "" << "新口令不能为空！" << false;
    QTest::newRow("changed") << initial << "neu-1" << "neu-1" << "锁定口令已修改，请牢记新口令！" << true;
}

void TestSettingsDialogs::lockPassword()
{
    QFETCH(QString, old);
    QFETCH(QString, fresh);
    QFETCH(QString, repeat);
    QFETCH(QString, message);
    QFETCH(bool, changed);
    TempInstall install;
    const QString file = install.settingsFile();
    const QByteArray before = storedHash(file);
    // Precondition: a fresh installation accepts the default lock password, which every row's
    // expectations rely on.
    QVERIFY(store::Settings(file).checkLockPassword(store::Settings::defaultLockPassword()));

    FakeDialogs dialogs;
    LockPasswordDialog dialog(file, &dialogs);
    type(dialog, "oldPassword", old);
    type(dialog, "newPassword", fresh);
    type(dialog, "repeatPassword", repeat);
    // accept() runs the dialog's checks; the result stays Rejected on a refusal, so the dialog
    // would remain open.
    dialog.accept();

    QCOMPARE(dialogs.texts(), QStringList{message});
    QCOMPARE(dialogs.calls.last().icon, changed ? Dialogs::Icon::Information : Dialogs::Icon::Warning);
    QCOMPARE(dialog.result(), changed ? int(QDialog::Accepted) : int(QDialog::Rejected));
    const store::Settings after(file);
    // A new Settings object reads the file again, so these checks see what was written, not state
    // held by the dialog.
    QCOMPARE(after.checkLockPassword(store::Settings::defaultLockPassword()), !changed);
    QCOMPARE(after.checkLockPassword(QStringLiteral("neu-1")), changed);
    if (changed) {
        // A salted hash under the same keys, never the password itself.
        const QByteArray hash = storedHash(file);
        QVERIFY(hash != before && !hash.contains("neu-1"));
        QVERIFY(!QSettings(file, QSettings::IniFormat).value(QStringLiteral("lock/salt")).toByteArray().isEmpty());
        // The whole raw file is searched, so the new password must appear under no key at all.
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(!raw.readAll().contains("neu-1"));
    } else {
        QCOMPARE(storedHash(file), before);
    }
}

void TestSettingsDialogs::lockPasswordNotWritten()
{
    // A settings file that cannot be written: told, and the dialog stays.
    FakeDialogs dialogs;
    // The folder does not exist, so saving must fail after all three fields pass their checks.
    LockPasswordDialog dialog(QStringLiteral("/nonexistent-folder/rentalmgr.ini"), &dialogs);
    type(dialog, "oldPassword", store::Settings::defaultLockPassword());
    type(dialog, "newPassword", QStringLiteral("neu-1"));
    type(dialog, "repeatPassword", QStringLiteral("neu-1"));
    dialog.accept();
    // Exactly one message: the failure text, with no success message before or after it.
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY(dialogs.texts().first().startsWith(QStringLiteral("锁定口令没有修改。")));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestSettingsDialogs::companyTexts()
{
    TempInstall install;
    const QString file = install.settingsFile();
    // Kept to show the dialog rewrites the file without losing the database key.
    const QString key = install.password();
    FakeDialogs dialogs;
    CompanyDialog dialog(file, &dialogs);
    // It shows what the pages print now: the sample company.
    const pages::CompanyTexts sample = pages::CompanyTexts::from(store::Settings(file));
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("companyFullName"))->text(), sample.fullName);
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("companyCredit"))->text(), sample.credit);

    type(dialog, "companyFullName", QStringLiteral("远山汽车租赁有限公司"));
    type(dialog, "companyShortName", QStringLiteral("远山租车"));
    type(dialog, "companyAddress", QStringLiteral("南京市玄武区北京东路1号"));
    type(dialog, "companyPhones", QStringLiteral("025-84561234"));
    // The padding spaces are typed on purpose; the stored mobile number compared below has them
    // trimmed.
    type(dialog, "companyMobile", QStringLiteral(" 13812345678 "));
    type(dialog, "companyCredit", QStringLiteral("诚信租车"));
    dialog.accept();
    QCOMPARE(dialogs.calls.last().icon, Dialogs::Icon::Information);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    const pages::CompanyTexts read = pages::CompanyTexts::from(store::Settings(file));
    QCOMPARE(read.fullName, QStringLiteral("远山汽车租赁有限公司"));
    QCOMPARE(read.shortName, QStringLiteral("远山租车"));
    QCOMPARE(read.address, QStringLiteral("南京市玄武区北京东路1号"));
    QCOMPARE(read.phones, QStringLiteral("025-84561234"));
    QCOMPARE(read.mobile, QStringLiteral("13812345678"));
    QCOMPARE(read.credit, QStringLiteral("诚信租车"));
    // The rest of the file is kept: the database is still found and opens
    // with its key.
    QCOMPARE(store::Settings(file).databasePassword(), key);
    QCOMPARE(store::Settings(file).text(QStringLiteral("database/server")), install.server());

    // A second dialog over the same file must load the saved values into its fields.
    CompanyDialog again(file, &dialogs);
    QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("companyShortName"))->text(), QStringLiteral("远山租车"));
}

void TestSettingsDialogs::companyNamesRequired()
{
    TempInstall install;
    const QString file = install.settingsFile();
    FakeDialogs dialogs;
    CompanyDialog dialog(file, &dialogs);
    // A full name of spaces alone counts as empty.
    type(dialog, "companyFullName", QStringLiteral("  "));
    type(dialog, "companyAddress", QStringLiteral("别处"));
    dialog.accept();
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("公司全称和简称不能为空！")});
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Nothing from the refused form is written, including the address typed beside the bad name.
    QVERIFY(store::Settings(file).text(QStringLiteral("company/address")).isEmpty());
}

void TestSettingsDialogs::systemMenuAndFirstDayHints()
{
    AppFixture f;
    // The system menu is found by its object name N1 on the menu bar.
    auto* system = f.window->menuBar()->findChild<QMenu*>(QStringLiteral("N1"));
    QVERIFY(system);
    QStringList texts;
    for (QAction* a : system->actions())
        texts << a->text();
    QVERIFY(texts.contains(QStringLiteral("修改锁定口令")));
    QVERIFY(texts.contains(QStringLiteral("公司信息")));

    // A new installation: the last pane says how to set both.
    QString hint = f.window->statusText(4);
    QVERIFY2(hint.contains(QStringLiteral("修改锁定口令")) && hint.contains(QStringLiteral("公司信息")), qPrintable(hint));

    // Through the menu, as the operator does.
    whenModal([](QWidget* w) {
        for (const char* name : {"oldPassword", "newPassword", "repeatPassword"})
            w->findChild<QLineEdit*>(QString::fromLatin1(name))
                ->setText(qstrcmp(name, "oldPassword") == 0 ? store::Settings::defaultLockPassword()
                                                            : QStringLiteral("neu-1"));
        static_cast<QDialog*>(w)->accept();
    });
    f.window->findChild<QAction*>(QStringLiteral("lockPassword"))->trigger();
    // The change reaches the window's own settings, which now accept neu-1.
    QVERIFY(f.window->trayLock() && f.window->settings().checkLockPassword(QStringLiteral("neu-1")));
    hint = f.window->statusText(4);
    // With the lock password set, only the company-information advice remains in the hint.
    QVERIFY2(!hint.contains(QStringLiteral("修改锁定口令")) && hint.contains(QStringLiteral("公司信息")), qPrintable(hint));

    whenModal([](QWidget* w) {
        w->findChild<QLineEdit*>(QStringLiteral("companyFullName"))->setText(QStringLiteral("远山汽车租赁有限公司"));
        static_cast<QDialog*>(w)->accept();
    });
    f.window->findChild<QAction*>(QStringLiteral("companyInfo"))->trigger();
    // Once a company full name is saved, pane 4 drops the hint and shows the program's title line.
    QCOMPARE(f.window->statusText(4), QStringLiteral("翠羚汽车租赁管理系统 · 车辆代存代租业务"));
}

QTEST_MAIN(TestSettingsDialogs)
#include "tst_settingsdialogs.moc"
