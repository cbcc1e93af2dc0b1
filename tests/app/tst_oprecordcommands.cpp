// Every command that writes leaves exactly one row in the record of
// operations; one whose write fails leaves none.
#include "appfixture.h"
#include "backupcommands.h"
#include "oprecord.h"
#include "ownerterms.h"
#include "photoslot.h"
#include "reset.h"
#include "returndesk.h"
#include "snapshotarchive.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>

#include <functional>

namespace {

// Drives each writing command through the started window as an operator would and checks the
// record of operations afterwards: one new row naming the operation, plate and signed-in operator,
// or none when the write fails. Desk extends AppFixture with helpers that fill the desks by object
// name and confirm them; each case pairs a prepare step that brings the data to where the command
// applies with the command itself. Rows are counted after prepare and again after the command,
// then verifyRecord checks the chain. Two more tests cover the record check command and a restore
// from a backup copy.
const QString kPlate = QStringLiteral("苏CA10000");

QByteArray photo()
{
    // An 80x60 red image saved as JPEG at quality 90, so the registration's photo slot holds real
    // image bytes.
    QImage img(80, 60, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 90);
    return bytes;
}

// The desks driven as the operator does, over a started window.
struct Desk : AppFixture {
    Desk() : AppFixture(false)
    {
        // The clock is fixed before start-up and moved on by confirm, so the rows' times follow
        // from the steps taken.
        clock.moment = QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0));
        // A server always asks for sign-in: a manager of the test signs in.
        if (TempInstall::onServer())
            signInAsManager();
        // A failed start-up aborts the run with qFatal, so no case runs on a half-started window.
        if (!window->startUp())
            qFatal("start-up failed");
        window->show();
    }
    template <typename T> T* w(const char* name) { return find<T>(QString::fromLatin1(name)); }
    QLineEdit* e(const char* name) { return w<QLineEdit>(name); }
    void choose(const char* picker, const QString& text)
    {
        QComboBox* box = w<QComboBox>(picker);
        // setCurrentIndex does not emit activated, which Qt emits only for a user's choice, so it
        // is emitted by hand for desks that react to it; a missing text gives index -1.
        const int i = box->findText(text);
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
    // Confirms the desk's entry; answers the questions that follow the
    // first one (the save's own) with no.
    void confirm(bool declineFollowing = true)
    {
        // Answers left from an earlier call are dropped first; with declineFollowing false the
        // queue stays empty.
        dialogs.answers = {};
        if (declineFollowing)
            dialogs.answers << true << false << false;
        QTest::mouseClick(w<QToolButton>("SpeedButton4"), Qt::LeftButton);
        // A minute passes after each confirm, keeping the times of successive commands apart.
        clock.moment = clock.moment.addSecs(60);
    }
    store::Database& db() { return window->database(); }

    void registerVehicle()
    {
        openBusiness(0);
        e("Edit18")->setText(QStringLiteral("10000"));
        e("Edit6")->setText(QStringLiteral("ENG-778"));
        choose("ComboBox19", QStringLiteral("轿车"));
        choose("ComboBox20", QStringLiteral("大众"));
        choose("ComboBox21", QStringLiteral("桑塔纳"));
        choose("ComboBox24", QStringLiteral("白色"));
        choose("ComboBox25", QStringLiteral("93#汽油"));
        e("Edit82")->setText(QStringLiteral("23456"));
        e("Edit17")->setText(QStringLiteral("王小明"));
        w<QComboBox>("ComboBox22")->setCurrentIndex(0);
        e("Edit19")->setText(QStringLiteral("32081119800101001X"));
        e("Edit25")->setText(QStringLiteral("13912345678"));
        auto* panel = w<RegistrationPanel>("Panel21");
        panel->terms()->box(OwnerTerms::Daily)->setChecked(true);
        panel->terms()->method(2)->setChecked(true);
        w<PhotoSlot>("Image27")->setBytes(photo());
        // Registration is confirmed with no queued answers.
        confirm(false);
    }
    void rentVehicle()
    {
        openBusiness(1);
        choose("ComboBox9", kPlate);
        e("Edit30")->setText(QStringLiteral("李四"));
        w<QComboBox>("ComboBox12")->setCurrentIndex(0);
        e("Edit32")->setText(QStringLiteral("320811198001010002"));
        e("Edit34")->setText(QStringLiteral("淮安市人民路8号"));
        e("Edit7")->setText(QStringLiteral("0517"));
        e("Edit35")->setText(QStringLiteral("83661111"));
        e("Edit14")->setText(QStringLiteral("13912345678"));
        w<QCheckBox>("CheckBox26")->setChecked(true);
        QComboBox* km = w<QComboBox>("ComboBox6");
        // Falls back to the first entry when the list has no "200".
        km->setCurrentIndex(std::max(0, km->findText(QStringLiteral("200"))));
        choose("ComboBox14", QStringLiteral("3"));
        confirm();
    }
    // Kept apart from returnVehicle so the catalogue case can add a violation on an open return
    // desk without confirming a return.
    void openReturn()
    {
        openBusiness(2);
        choose("ComboBox23", kPlate);
        e("Edit51")->setText(QStringLiteral("23600"));
        w<QCheckBox>("CheckBox23")->setChecked(true);
    }
    void returnVehicle()
    {
        openReturn();
        w<QRadioButton>("RadioButton4")->setChecked(true);
        // Only enabled boxes are ticked; a disabled one is left as it is.
        for (const char* name : {"CheckBox9", "CheckBox11", "CheckBox12"})
            if (w<QCheckBox>(name)->isEnabled())
                w<QCheckBox>(name)->setChecked(true);
        confirm();
    }
    void settleVehicle()
    {
        openBusiness(3);
        choose("ComboBox18", kPlate);
        confirm();
    }
    void addType()
    {
        openBusiness(0);
        // The queued text answers the input dialog the N37 action opens for the new type's name.
        dialogs.inputs.enqueue(QStringLiteral("测试类型"));
        window->findChild<QAction*>(QStringLiteral("N37"))->trigger();
    }
    void deleteType()
    {
        // Expects the registration desk that addType opened, as the dictionary delete case
        // prepares it.
        choose("ComboBox19", QStringLiteral("测试类型"));
        window->findChild<QAction*>(QStringLiteral("N34"))->trigger();
    }
    void addViolation()
    {
        w<QCheckBox>("CheckBox25")->setChecked(true);
        w<QComboBox>("ComboBox31")->setEditText(QStringLiteral("测试违章"));
        e("Edit169")->setText(QStringLiteral("150"));
        w<ReturnDesk>("Panel23")->N44Click();
    }

    int recordRows()
    {
        QVariant n;
        // Creates the record table first so the count has a table to read before any command has
        // written a row.
        store::createRecordTable(db());
        db().scalar(QStringLiteral("SELECT COUNT(*) FROM caozuojilu"), {}, &n);
        return n.toInt();
    }
    QString lastRow(const char* column)
    {
        QVariant v;
        db().scalar(QStringLiteral("SELECT \"%1\" FROM caozuojilu ORDER BY 序号 DESC LIMIT 1").arg(QString::fromUtf8(column)),
                    {}, &v);
        return v.toString();
    }
};

// One entry of the commandLeavesOneRow table; prepare may be empty, and plate is empty for
// commands that name no vehicle.
struct Case {
    const char* name;
    std::function<void(Desk&)> prepare;
    std::function<void(Desk&)> command;
    int rows;               // record rows the command leaves
    const char* operation;  // its 操作, when it leaves one
    const char* plate;
};

const QList<Case>& cases()
{
    // Built once on first use and shared by the data function and the test, which look cases up by
    // index.
    static const QList<Case> all = {
        {"registration", {}, [](Desk& d) { d.registerVehicle(); }, 1, "存车登记", "苏CA10000"},
        {"rental", [](Desk& d) { d.registerVehicle(); }, [](Desk& d) { d.rentVehicle(); }, 1, "租车", "苏CA10000"},
        {"return", [](Desk& d) { d.registerVehicle(); d.rentVehicle(); }, [](Desk& d) { d.returnVehicle(); }, 1,
         "还车", "苏CA10000"},
        {"settlement", [](Desk& d) { d.registerVehicle(); d.rentVehicle(); d.returnVehicle(); },
         [](Desk& d) { d.settleVehicle(); }, 1, "车主结算", "苏CA10000"},
        {"dictionary add", {}, [](Desk& d) { d.addType(); }, 1, "添加汽车类型", ""},
        {"dictionary delete", [](Desk& d) { d.addType(); }, [](Desk& d) { d.deleteType(); }, 1, "删除汽车类型", ""},
        {"catalogue add", [](Desk& d) { d.registerVehicle(); d.rentVehicle(); d.openReturn(); },
         [](Desk& d) { d.addViolation(); }, 1, "添加违章项目", ""},
        {"snapshot delete",
         [](Desk& d) { QVERIFY(video::addSnapshot(d.db(), QStringLiteral("20240305090000"), video::officeKind(), {})); },
         [](Desk& d) {
             // Opens the office snapshots just added and removes the current one.
             video::ArchiveCursor cursor(&d.db());
             QVERIFY(cursor.open(video::officeKind()));
             QVERIFY(cursor.remove());
         },
         1, "删除抓拍图片（办公）", ""},
        {"reset", [](Desk& d) { d.registerVehicle(); },
         [](Desk& d) { QVERIFY(resettool::runReset(d.db(), QList<bool>(resettool::groups().size(), true))); }, 1,
         "系统初始化", ""},
        {"backup",
         [](Desk& d) {
             // The day's copy runs first at start-up.
             BackupCommands* b = d.window->backups();
             // Waits up to a minute for the day's copy, so its record row is counted before the
             // command and not taken for the command's.
             QTRY_VERIFY_WITH_TIMEOUT(!b->dailyRunning(), 60000);
         },
         [](Desk& d) { d.window->findChild<QAction*>(QStringLiteral("backupNow"))->trigger(); }, 1,
         "备份数据库", ""},
        // Failing writes: the rentals' table is gone, the write stops
        // half-way and rolls back with its record row.
        {"failing rental", [](Desk& d) {
             d.registerVehicle();
             // The table is renamed after registration, so the vehicle exists and only the
             // rental's own write fails.
             QVERIFY(d.db().exec(QStringLiteral("ALTER TABLE zuchejilu RENAME TO zuchejilu_away")));
         },
         [](Desk& d) { d.rentVehicle(); }, 0, "", ""},
        {"failing reset", [](Desk& d) {
             // Renaming weizhang makes the reset fail, and runReset must report it by returning
             // false.
             QVERIFY(d.db().exec(QStringLiteral("ALTER TABLE weizhang RENAME TO weizhang_away")));
         },
         [](Desk& d) { QVERIFY(!resettool::runReset(d.db(), QList<bool>(resettool::groups().size(), true))); }, 0, "",
         ""},
    };
    return all;
}

} // namespace

class TestOpRecordCommands : public QObject {
    Q_OBJECT
private slots:
    void commandLeavesOneRow_data();
    void commandLeavesOneRow();
    void checkCommandTellsTheResult();
    void restoreRecordsIntoTheRestoredDatabase();
};

void TestOpRecordCommands::commandLeavesOneRow_data()
{
    QTest::addColumn<int>("index");
    // Each row is named after its case and carries only its index into cases().
    for (int i = 0; i < cases().size(); ++i)
        QTest::newRow(cases()[i].name) << i;
}

void TestOpRecordCommands::commandLeavesOneRow()
{
    QFETCH(int, index);
    const Case& c = cases()[index];
    Desk d;
    if (c.prepare)
        c.prepare(d);
    // Counted after prepare, so rows written by the preparing commands are not charged to the
    // command.
    const int before = d.recordRows();
    // Cleared so a failing count prints only the command's own messages.
    d.dialogs.calls.clear();
    c.command(d);
    QVERIFY2(d.recordRows() - before == c.rows, qPrintable(d.dialogs.texts().join(QLatin1Char('|'))));
    if (c.rows) {
        QCOMPARE(d.lastRow("操作"), QString::fromUtf8(c.operation));
        QCOMPARE(d.lastRow("车牌号码"), QString::fromUtf8(c.plate));
        QCOMPARE(d.lastRow("操作员"), store::signedIn().name); // empty while nobody signs in
    }
    QString where;
    QVERIFY(store::verifyRecord(d.db(), &where));
    QVERIFY2(where.isEmpty(), qPrintable(where));
}

void TestOpRecordCommands::checkCommandTellsTheResult()
{
    Desk d;
    const int start = d.recordRows(); // the sign-in's manager, where one was added
    d.registerVehicle();
    d.rentVehicle();
    d.dialogs.calls.clear();
    d.window->findChild<QAction*>(QStringLiteral("checkRecord"))->trigger();
    // The registration and the rental add two rows to those present at start.
    QCOMPARE(d.dialogs.texts().value(0),
             QStringLiteral("操作记录完整：共 %1 条，首尾相接，没有删除、改动或调换。    ").arg(start + 2));

    // Changing row 1's plate directly, outside any command, must be found by the check as a break
    // at row 1.
    QVERIFY(d.db().exec(QStringLiteral("UPDATE caozuojilu SET 车牌号码 = '苏CA99999' WHERE 序号 = 1")));
    d.dialogs.calls.clear();
    d.window->findChild<QAction*>(QStringLiteral("checkRecord"))->trigger();
    QVERIFY2(d.dialogs.texts().value(0).startsWith(QStringLiteral("操作记录在第1号处断开：第1号记录的内容被改动过。")),
             qPrintable(d.dialogs.texts().join(QLatin1Char('|'))));
    // A broken record is reported with a warning icon.
    QCOMPARE(d.dialogs.calls.value(0).icon, Dialogs::Icon::Warning);
}

void TestOpRecordCommands::restoreRecordsIntoTheRestoredDatabase()
{
    Desk d;
    BackupCommands* b = d.window->backups();
    QTRY_VERIFY_WITH_TIMEOUT(!b->dailyRunning(), 60000);
    const int start = d.recordRows(); // the sign-in's manager, where one was added
    d.registerVehicle(); // a row in the copy
    b->backupNow();      // a row after the copy was made
    d.rentVehicle();     // and one more
    QCOMPARE(d.recordRows(), start + 3);
    // The chooser restores only when exactly one copy is offered and cancels otherwise.
    b->chooser = [](const QStringList& items) { return items.size() == 1 ? 0 : -1; };
    // No queued answers remain for the restore's questions.
    d.dialogs.answers = {};
    b->restore();
    // "数据库已恢复为…", on a server after the server's name.
    QVERIFY2(d.dialogs.texts().last().contains(QRegularExpression(QStringLiteral("^(数据库服务器 .+ 上的)?数据库已恢复为"))),
             qPrintable(d.dialogs.texts().last()));
    // The restored database holds the copy's row and then its restore.
    QCOMPARE(d.recordRows(), start + 2);
    // start + 2 is the rows at start, the registration kept in the copy and the restore's own row;
    // the backup's row and the rental, written after the copy, are gone.
    QCOMPARE(d.lastRow("操作"), QStringLiteral("恢复数据库"));
    QString where;
    QVERIFY(store::verifyRecord(d.db(), &where));
    QVERIFY2(where.isEmpty(), qPrintable(where));
}

QTEST_MAIN(TestOpRecordCommands)
#include "tst_oprecordcommands.moc"
