/*
 * Drives the reset dialog end to end against a temporary install and checks, table by table, which
 * rows it deletes. counts() takes one row count per table before and after a click on Button1, and
 * counts weizhang separately for 类型 0 and 1. FakeDialogs takes the place of the message boxes:
 * tests queue its answers and read back the texts and calls it recorded. Tests tick boxes by
 * object name, show the dialog and click. On a server install, managerAnswersOnServer prepares the
 * answer to the manager check before that click, and cases that need a database file skip
 * themselves there.
 */
#include "fakedialogs.h"
#include "modal.h"
#include "operators.h"
#include "reset.h"
#include "resetdialog.h"
#include "tempinstall.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Sixteen names, one for each table the reset can touch. The two weizhang entries are not tables
// but the rows with 类型 '0' and '1', so the checks can tell which half a box empties.
const QStringList allTables = {
    QStringLiteral("cheliangxinxi"), QStringLiteral("cunquchejilu"), QStringLiteral("zuchejilu"),
    QStringLiteral("zucherenxinxi"), QStringLiteral("baojing"), QStringLiteral("datatimeimage"),
    QStringLiteral("qc_yb"), QStringLiteral("qc_zs"), QStringLiteral("qc_rylx"), QStringLiteral("qc_nx"),
    QStringLiteral("qc_lx"), QStringLiteral("qc_pp"), QStringLiteral("qc_xh"), QStringLiteral("jishi"),
    QStringLiteral("weizhang:0"), QStringLiteral("weizhang:1")};

// Rows per table (weizhang split by 类型), after a row was put into every table.
QMap<QString, int> counts(TempInstall& inst)
{
    QMap<QString, int> out;
    for (const QString& t : allTables) {
        QVariant n;
        // For a weizhang entry, right(1) takes the digit after the colon, so "weizhang:1" binds
        // "1" to 类型.
        if (t.startsWith(QLatin1String("weizhang:")))
            inst.db().scalar(QStringLiteral("SELECT COUNT(*) FROM weizhang WHERE 类型=?"), {t.right(1)}, &n);
        else
            inst.db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t, {}, &n);
        // If the scalar query gives no value, n stays invalid and toInt() gives 0, the same as an
        // empty table.
        out[t] = n.toInt();
    }
    return out;
}

void fillBusiness(TempInstall& inst)
{
    // Each string is "table (column)", so the format gives, for example, INSERT INTO jishi (工作随笔)
    // VALUES ('x'). Only these seven tables get a row here; the qc_ tables and weizhang keep what
    // the fresh install holds. A failed QVERIFY here returns only from this helper, and the
    // failure is still recorded.
    for (const char* t : {"cheliangxinxi (车牌号码)", "cunquchejilu (序号)", "zuchejilu (合同编号)",
                          "zucherenxinxi (租车人编号)", "baojing (标志)", "datatimeimage (编号)", "jishi (工作随笔)"})
        QVERIFY(inst.db().exec(QStringLiteral("INSERT INTO %1 VALUES ('x')").arg(QString::fromUtf8(t))));
}

// SHA-256 of the whole file, so a later comparison can show that a run left every byte as it was.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// On a server the reset asks for a manager first: one is added and the
// question answered with their name and password.
void managerAnswersOnServer(store::Database& db)
{
    // On a file install no manager question is expected, so no operator is added and no handler is
    // set up.
    if (!TempInstall::onServer())
        return;
    const QString name = QStringLiteral("经理甲"), password = QStringLiteral("jingli-1");
    // The operator is added with the Manager role, so the name and password typed below belong to
    // a real manager.
    QVERIFY(store::addOperator(db, name, store::Role::Manager, password));
    // The handler ignores every modal widget except the one named ManagerCheck. Callers set it up
    // before the click that raises the question.
    whenModal([name, password](QWidget* w) {
        if (w->objectName() != QLatin1String("ManagerCheck"))
            return;
        w->findChild<QLineEdit*>(QStringLiteral("managerName"))->setText(name);
        w->findChild<QLineEdit*>(QStringLiteral("managerPassword"))->setText(password);
        // Both fields are filled before accept(), so the values are in place when the dialog
        // closes.
        static_cast<QDialog*>(w)->accept();
    });
}

} // namespace

class TestResetTool : public QObject {
    Q_OBJECT
private slots:
    void groupEmptiesExactlyItsTables_data();
    void groupEmptiesExactlyItsTables();
    void selectAll();
    void nothingTickedChangesNothing();
    void cancelChangesNothing();
    void failingRunDeletesNothing_data();
    void failingRunDeletesNothing();
    void damagedFileIsToldAndKeptWhole();
};

// A page in the middle of the rentals is overwritten: the file keeps its
// length and opens, and the reset must say it is damaged and delete nothing.
void TestResetTool::damagedFileIsToldAndKeptWhole()
{
    // A server database has no file to damage, so this case runs only against a file install.
    if (TempInstall::onServer())
        QSKIP("file only: a damaged database file");
    TempInstall inst;
    fillBusiness(inst);
    // Two hundred rentals, each with 700 copies of one character in 说明事项, grow the file by many
    // 4096-byte blocks. The contract suffix is padded to two digits but never cut, so all 200
    // contract numbers stay distinct.
    for (int i = 0; i < 200; ++i)
        QVERIFY(inst.db().exec(QStringLiteral("INSERT INTO zuchejilu (合同编号, 车牌号码, 说明事项) VALUES (?, ?, ?)"),
                               {QStringLiteral("2024010200%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("苏A%1").arg(10000 + i),
                                QString(700, QChar(0x8BF4))}));
    // The connection is closed first, so the raw write goes to a file that no open connection
    // holds.
    inst.db().close();
    QFile f(inst.dbFile());
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Seeks 200 bytes into the 4096-byte block that lies three fifths of the way through the file.
    // For a 500-block file, 500*3/5 = 300, and the offset is 300*4096+200 = 1229000.
    QVERIFY(f.seek((f.size() / 4096) * 3 / 5 * 4096 + 200));
    f.write(QByteArray(64, 'x'));
    f.close();
    // Hashed after the damage, so the comparison at the end proves the reset left the damaged file
    // exactly as it found it.
    const QByteArray untouched = fileHash(inst.dbFile());

    FakeDialogs dialogs;
    // One yes is queued for the confirmation question, so the run goes past it to the database.
    dialogs.answers << true;
    resettool::ResetDialog dlg(&dialogs, inst.dbFile(), inst.settingsFile());
    // CheckBox10 is ticked so the run has something to delete.
    dlg.findChild<QCheckBox*>(QStringLiteral("CheckBox10"))->setChecked(true);
    dlg.show();
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    // The message must open with the damaged-file sentence, and the raw SQLite error text must not
    // reach the user. The dialog must stay open.
    QVERIFY2(dialogs.texts().last().startsWith(QStringLiteral("数据库文件已损坏，没有删除任何数据。")), qPrintable(dialogs.texts().last()));
    QVERIFY(!dialogs.texts().last().contains(QStringLiteral("SQL logic error")));
    QVERIFY(dlg.isVisible());
    QCOMPARE(fileHash(inst.dbFile()), untouched);
}

void TestResetTool::groupEmptiesExactlyItsTables_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("emptied");
    // Each row names the boxes to tick and the allTables entries that must end with no rows; every
    // other entry must keep its count. CheckBox6 and CheckBox9 each empty one 类型 of weizhang, and
    // the last row ticks both.
    QTest::newRow("业务信息") << QStringList{"CheckBox1"}
                          << QStringList{"cheliangxinxi", "cunquchejilu", "zuchejilu", "zucherenxinxi", "baojing",
                                         "datatimeimage"};
    QTest::newRow("地域标志") << QStringList{"CheckBox2"} << QStringList{"qc_yb"};
    QTest::newRow("车身主色") << QStringList{"CheckBox3"} << QStringList{"qc_zs"};
    QTest::newRow("燃油类型") << QStringList{"CheckBox4"} << QStringList{"qc_rylx"};
    QTest::newRow("使用年限") << QStringList{"CheckBox5"} << QStringList{"qc_nx"};
    QTest::newRow("车损信息 keeps violations") << QStringList{"CheckBox6"} << QStringList{"weizhang:1"};
    QTest::newRow("汽车类型 with brands and models") << QStringList{"CheckBox7"} << QStringList{"qc_lx", "qc_pp", "qc_xh"};
    QTest::newRow("工作记事") << QStringList{"CheckBox8"} << QStringList{"jishi"};
    QTest::newRow("违章信息 keeps damage") << QStringList{"CheckBox9"} << QStringList{"weizhang:0"};
    QTest::newRow("both catalogue halves") << QStringList{"CheckBox6", "CheckBox9"}
                                           << QStringList{"weizhang:0", "weizhang:1"};
}

void TestResetTool::groupEmptiesExactlyItsTables()
{
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, emptied);
    TempInstall inst;
    fillBusiness(inst);
    const QMap<QString, int> before = counts(inst);
    // Every entry, including the qc_ tables and both weizhang kinds, must start non-empty;
    // otherwise a count of 0 afterwards would prove nothing.
    for (const QString& t : allTables)
        QVERIFY2(before[t] > 0, qPrintable(t));

    FakeDialogs dialogs;
    resettool::ResetDialog dlg(&dialogs, inst.dbFile(), inst.settingsFile());
    for (const QString& b : boxes)
        dlg.findChild<QCheckBox*>(b)->setChecked(true);
    dlg.show();
    // Set up after show() and before the click, because on a server the click leads to the manager
    // check.
    managerAnswersOnServer(inst.db());
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);

    // Expects exactly one question, with this text and with the title 提示信息 on the first recorded
    // call. No other text may follow, and the dialog must close as Accepted.
    QCOMPARE(dialogs.texts(QStringLiteral("question")), QStringList{QStringLiteral("确定初始化选定项目吗？")});
    QCOMPARE(dialogs.calls.first().title, QStringLiteral("提示信息"));
    QVERIFY(dialogs.texts().isEmpty());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!dlg.isVisible());

    const QMap<QString, int> after = counts(inst);
    for (const QString& t : allTables)
        QCOMPARE(after[t], emptied.contains(t) ? 0 : before[t]);
}

void TestResetTool::selectAll()
{
    FakeDialogs dialogs;
    // Empty paths are enough here, because only the check boxes are exercised.
    resettool::ResetDialog dlg(&dialogs, QString(), QString());
    dlg.show();
    auto* all = dlg.findChild<QCheckBox*>(QStringLiteral("CheckBox10"));
    // Clicks 5 px from the left edge at mid-height instead of the default centre, so the press
    // lands on the box itself. ticked() reports groups 1 to 9 in order.
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(5, all->height() / 2));
    QCOMPARE(dlg.ticked(), QList<bool>(9, true));

    auto* colours = dlg.findChild<QCheckBox*>(QStringLiteral("CheckBox3"));
    QTest::mouseClick(colours, Qt::LeftButton, {}, QPoint(5, colours->height() / 2));
    // Unticking one group leaves CheckBox10 ticked, and only index 2 (CheckBox3) goes false.
    QVERIFY(all->isChecked());
    QList<bool> expected(9, true);
    expected[2] = false;
    QCOMPARE(dlg.ticked(), expected);

    // A second click on the still-ticked CheckBox10 unticks all nine, whatever was ticked before.
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(5, all->height() / 2));
    QCOMPARE(dlg.ticked(), QList<bool>(9, false));
}

void TestResetTool::nothingTickedChangesNothing()
{
    TempInstall inst;
    fillBusiness(inst);
    const QMap<QString, int> before = counts(inst);
    FakeDialogs dialogs;
    resettool::ResetDialog dlg(&dialogs, inst.dbFile(), inst.settingsFile());
    dlg.show();
    // With no box ticked, the click accepts the dialog with no question and no message, and
    // counts() stays unchanged.
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(dialogs.texts().isEmpty());
    QCOMPARE(counts(inst), before);
}

void TestResetTool::cancelChangesNothing()
{
    TempInstall inst;
    const QMap<QString, int> before = counts(inst);
    FakeDialogs dialogs;
    // The single queued answer declines the question. The dialog must still close, with every
    // count as it was. No rows are added first, so the counts are those of the fresh install.
    dialogs.answers.enqueue(false);
    resettool::ResetDialog dlg(&dialogs, inst.dbFile(), inst.settingsFile());
    dlg.findChild<QCheckBox*>(QStringLiteral("CheckBox10"))->setChecked(true);
    dlg.show();
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(counts(inst), before);
}

void TestResetTool::failingRunDeletesNothing_data()
{
    QTest::addColumn<QString>("fault");
    // statement renames weizhang away, password rewrites settings with the wrong password, missing
    // points at a file that does not exist, and foreign points at 8192 bytes that are not a
    // database.
    QTest::newRow("refused statement") << QStringLiteral("statement");
    QTest::newRow("wrong password") << QStringLiteral("password");
    QTest::newRow("missing database") << QStringLiteral("missing");
    QTest::newRow("not a database") << QStringLiteral("foreign");
}

void TestResetTool::failingRunDeletesNothing()
{
    QFETCH(QString, fault);
    // Only the renamed table can be set up on a server. The other three faults depend on the
    // database file and its settings.
    if (TempInstall::onServer() && fault != QLatin1String("statement"))
        QSKIP("file only: the database file's key, name and contents");
    TempInstall inst;
    fillBusiness(inst);
    const QMap<QString, int> before = counts(inst);
    QString dbFile = inst.dbFile();
    QString settingsFile = inst.settingsFile();
    if (fault == QLatin1String("statement")) {
        // The last group's table is gone: the earlier deletes must not stay.
        QVERIFY(inst.db().exec(QStringLiteral("ALTER TABLE weizhang RENAME TO weizhang_old")));
    } else if (fault == QLatin1String("password")) {
        // The settings file is replaced by one holding only a [database] section with a wrong
        // password.
        QFile::remove(settingsFile);
        QFile f(settingsFile);
        f.open(QIODevice::WriteOnly);
        f.write("[database]\npassword=wrong\n");
    } else if (fault == QLatin1String("missing")) {
        dbFile = inst.dataPath() + QStringLiteral("/nothere.mdb");
    } else {
        dbFile = inst.dataPath() + QStringLiteral("/other.mdb");
        QFile f(dbFile);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(8192, 'z'));
    }
    // An empty hash stands for a file that does not exist. Below, it is compared with
    // QFile::exists to show that the run did not create the missing file.
    const QByteArray untouched = QFile::exists(dbFile) ? fileHash(dbFile) : QByteArray();

    FakeDialogs dialogs;
    resettool::ResetDialog dlg(&dialogs, dbFile, settingsFile);
    dlg.findChild<QCheckBox*>(QStringLiteral("CheckBox10"))->setChecked(true);
    dlg.show();
    auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("Button1"));
    if (TempInstall::onServer())
        managerAnswersOnServer(inst.db());
    QTest::mouseClick(ok, Qt::LeftButton);

    // Every fault must give exactly one non-empty message and leave the dialog open with Button1
    // enabled.
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY(!dialogs.texts().first().isEmpty());
    QVERIFY(dlg.isVisible());
    QVERIFY(ok->isEnabled());
    // A missing file must still be missing, and an existing one must still be there.
    QCOMPARE(QFile::exists(dbFile), !untouched.isEmpty());
    // In the rename case, tables from earlier groups keep their rows, so the deletes done before
    // weizhang failed must have been undone. For the foreign file, its bytes must be unchanged.
    // For password and missing, the real database keeps every count.
    if (fault == QLatin1String("statement")) {
        QCOMPARE(inst.count(QStringLiteral("cheliangxinxi")), before["cheliangxinxi"]);
        QCOMPARE(inst.count(QStringLiteral("qc_xh")), before["qc_xh"]);
        QCOMPARE(inst.count(QStringLiteral("jishi")), before["jishi"]);
    } else if (!untouched.isEmpty() && fault != QLatin1String("password")) {
        QCOMPARE(fileHash(dbFile), untouched);
    } else {
        QCOMPARE(counts(inst), before);
    }

    // 确定 can be pressed again; the run then goes through once the fault is gone.
    if (fault == QLatin1String("statement")) {
        // With weizhang back, a second click must succeed with no new message (still one text in
        // all), close the dialog and empty both cheliangxinxi and weizhang.
        QVERIFY(inst.db().exec(QStringLiteral("ALTER TABLE weizhang_old RENAME TO weizhang")));
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(dialogs.texts().size(), 1);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(inst.count(QStringLiteral("cheliangxinxi")), 0);
        QCOMPARE(inst.count(QStringLiteral("weizhang")), 0);
    }
}

QTEST_MAIN(TestResetTool)
#include "tst_resettool.moc"
