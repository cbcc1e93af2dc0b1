/*
 * Drives the registration panel's dictionary pickers through a fresh application fixture per test
 * function, then checks the outcome in three places: the dialogs the fixture recorded, the row
 * counts in the database, and the pickers' contents. Answers for input prompts are queued on the
 * fixture before the triggering action, label click or check box runs. Afterwards the dialog log
 * is compared text for text. The private helpers look up pickers by object name, count rows with a
 * scalar query, and imitate a user's choice. The data-driven tests pair each `_data` table with a
 * function of the same name.
 */
#include "appfixture.h"
#include "registrationpanel.h"
#include "vehicledictionaries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

class TestDictionaries : public QObject {
    Q_OBJECT
private slots:
    // Each test function gets its own fixture, with the registration panel already open. Rows a
    // test inserts, tables it renames and refusals it sets up therefore never reach the next test.
    void init()
    {
        f = std::make_unique<AppFixture>();
        panel = f->openRegistration();
    }
    // Destroying the fixture after every test function is what ends the state set up in init.
    void cleanup() { f.reset(); }

    void loaded();
    void adds_data();
    void adds();
    void childNeedsParent();
    void typeDeleteKeepsModels();
    void brandDeleteTakesModels();
    void emptyTextDeletesOnlyEmptyEntries();
    void cascade();
    void pickersTakeNoTyping();
    void tabLeavesPicker_data();
    void tabLeavesPicker();
    void lookupErrorShownAlone();
    void twoStatementDeleteIsAllOrNothing_data();
    void twoStatementDeleteIsAllOrNothing();

private:
    // Pickers are found by their object names, given here as Latin-1 literals.
    QComboBox* combo(const char* name) { return f->find<QComboBox>(QString::fromLatin1(name)); }
    // The status of the scalar query is ignored, so every check built on this helper compares only
    // the integer that comes back.
    int count(const QString& sql)
    {
        QVariant v;
        f->window->database().scalar(sql, {}, &v);
        return v.toInt();
    }
    // Setting the index alone does not emit activated, which Qt sends only for user interaction.
    // It is emitted by hand so the panel reacts as it would to a click. A text not in the list
    // makes findText return -1, which clears the selection and emits activated(-1).
    void choose(const char* picker, const QString& text)
    {
        QComboBox* c = combo(picker);
        c->setCurrentIndex(c->findText(text));
        emit c->activated(c->currentIndex());
    }
    std::unique_ptr<AppFixture> f;
    RegistrationPanel* panel = nullptr;
};

// Expects the seeded picker contents and the next consignment number. Twelve inserted rows,
// whatever their values, must move the number's suffix from 0001 to 0013, that is, the row count
// plus one.
void TestDictionaries::loaded()
{
    QCOMPARE(combo("ComboBox2")->currentText(), QStringLiteral("苏CA"));
    QCOMPARE(combo("ComboBox2")->count(), 15);
    QCOMPARE(combo("ComboBox19")->currentIndex(), -1);
    QCOMPARE(combo("ComboBox20")->count(), 0);
    QCOMPARE(combo("ComboBox26")->itemText(14), QStringLiteral("14-15年"));
    QCOMPARE(panel->consignmentNumber(), QStringLiteral("【存】202403050001"));
    for (int i = 0; i < 12; ++i)
        QVERIFY(f->window->database().exec("INSERT INTO cunquchejilu (序号) VALUES (?)", {QStringLiteral("x%1").arg(i)}));
    // The panels are reset and prepared again so the consignment number is computed anew from the
    // grown table.
    f->window->ResetPanels();
    panel->prepare();
    QCOMPARE(panel->consignmentNumber(), QStringLiteral("【存】202403050013"));
}

// The trailing blanks in the expected messages are part of the compared text and must match
// exactly. Only rows with added 1 reach the column check at the end of adds, and those rows use
// just three tables.
void TestDictionaries::adds_data()
{
    QTest::addColumn<QString>("trigger");   // label, menu action, or the region box
    QTest::addColumn<QString>("value");     // "<cancel>" cancels
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("added");
    QTest::newRow("region empty") << "CheckBox28" << "" << "没有输入内容，无法保存此次新增信息！   " << "qc_yb" << 0;
    QTest::newRow("region duplicate") << "N43" << "苏CA" << "该域标已存在，请查看！   " << "qc_yb" << 0;
    QTest::newRow("region new") << "CheckBox28" << "苏CX" << "添加成功，请选择！   " << "qc_yb" << 1;
    QTest::newRow("colour with blanks") << "Label107" << " 黑色 " << "添加成功，请选择！   " << "qc_zs" << 1;
    QTest::newRow("colour duplicate") << "N40" << "黑色" << "该主色已存在，请查看！   " << "qc_zs" << 0;
    QTest::newRow("colour empty") << "Label107" << "" << "没有输入内容，无法保存！" << "qc_zs" << 0;
    QTest::newRow("fuel duplicate") << "Label108" << "0#柴油" << "该类型已存在，请查看！    " << "qc_rylx" << 0;
    QTest::newRow("band new") << "N42" << "15-16年" << "添加成功，请选择！   " << "qc_nx" << 1;
    QTest::newRow("type duplicate") << "Label102" << "轿车" << "该汽车类型已存在，请选择！   " << "qc_lx" << 0;
    QTest::newRow("type cancelled") << "N37" << "<cancel>" << "" << "qc_lx" << 0;
}

void TestDictionaries::adds()
{
    QFETCH(QString, trigger);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(QString, table);
    QFETCH(int, added);
    // The baseline is taken before the trigger so that the change can be compared against it.
    const int before = f->install.count(table);
    // For a cancelled row nothing is queued, so the input prompt finds no answer; the row expects
    // this to act as a cancel.
    if (value != QLatin1String("<cancel>"))
        f->dialogs.inputs.enqueue(value);
    // The trigger name is tried first as an action, then as the region check box, and only then as
    // a clickable label.
    if (auto* action = f->find<QAction>(trigger))
        action->trigger();
    else if (auto* box = f->find<QCheckBox>(trigger))
        box->setChecked(true);
    else
        QTest::mouseClick(f->find<QLabel>(trigger), Qt::LeftButton);
    // Whichever route is taken, including a cancel or an empty answer, exactly one input prompt
    // must be shown.
    QCOMPARE(f->dialogs.texts("input").size(), 1);
    // A cancel must be followed by no message at all. Every other row expects exactly the one
    // message given.
    QCOMPARE(f->dialogs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(f->dialogs.calls.last().title == QStringLiteral("提示信息") || message.isEmpty());
    // A success is told with the information icon, a refusal with the warning icon.
    if (!message.isEmpty())
        QCOMPARE(f->dialogs.calls.last().icon, added ? Dialogs::Icon::Information : Dialogs::Icon::Warning);
    QCOMPARE(f->install.count(table), before + added);
    // The region check box must end unchecked on every route, including the rows that never
    // touched it.
    QVERIFY(!f->find<QCheckBox>("CheckBox28")->isChecked());
    // The newest row, the one with the largest rowid, must hold the value exactly as entered. For
    // the colour row the surrounding blanks are included in that comparison.
    if (added)
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE rowid = (SELECT MAX(rowid) FROM %1) AND %2 = '%3'")
                           .arg(table, table == "qc_yb" ? "车牌域标" : table == "qc_zs" ? "车身主色" : "汽车年限", value)),
                 1);
}

void TestDictionaries::childNeedsParent()
{
    // With no type chosen, a click on this label gives only the parent warning, and no input
    // prompt is shown before it.
    QTest::mouseClick(f->find<QLabel>("Label103"), Qt::LeftButton);
    QCOMPARE(f->dialogs.texts(), QStringList{QStringLiteral("上级信息不能为空！    ")});
    QVERIFY(f->dialogs.texts("input").isEmpty());

    // A brand already under another type is refused.
    choose("ComboBox19", "越野车");
    f->dialogs.inputs.enqueue(QStringLiteral("大众"));
    f->find<QAction>("N38")->trigger();
    QCOMPARE(f->dialogs.texts().last(), QStringLiteral("该汽车已存在，请选择！   "));
    QCOMPARE(count("SELECT COUNT(*) FROM qc_pp WHERE 品牌='大众'"), 1);

    // A new brand is stored under the chosen type. It is listed in the brand picker but left
    // unselected.
    f->dialogs.inputs.enqueue(QStringLiteral("路虎"));
    f->find<QAction>("N38")->trigger();
    QCOMPARE(f->dialogs.texts().last(), QStringLiteral("添加成功，请选择！   "));
    QCOMPARE(count("SELECT COUNT(*) FROM qc_pp WHERE 品牌='路虎' AND 所属类型='越野车'"), 1);
    QVERIFY(combo("ComboBox20")->findText("路虎") >= 0);
    QCOMPARE(combo("ComboBox20")->currentIndex(), -1);
}

// Deleting a type removes the type and the brands under it. The models of those brands stay, and
// no dialog is shown along the way.
void TestDictionaries::typeDeleteKeepsModels()
{
    choose("ComboBox19", "轿车");
    const int models = count("SELECT COUNT(*) FROM qc_xh WHERE 所属品牌 IN ('大众','丰田','本田')");
    QVERIFY(models > 0);
    f->find<QAction>("N34")->trigger();
    QCOMPARE(count("SELECT COUNT(*) FROM qc_lx WHERE 类型='轿车'"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM qc_pp WHERE 所属类型='轿车'"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM qc_xh WHERE 所属品牌 IN ('大众','丰田','本田')"), models);
    QCOMPARE(combo("ComboBox20")->count(), 0);
    QVERIFY(f->dialogs.calls.isEmpty());
}

// Deleting a brand removes its models together with it, while the models of the other brands stay.
void TestDictionaries::brandDeleteTakesModels()
{
    choose("ComboBox19", "轿车");
    choose("ComboBox20", "大众");
    f->find<QAction>("N35")->trigger();
    QCOMPARE(count("SELECT COUNT(*) FROM qc_xh WHERE 所属品牌='大众'"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM qc_pp WHERE 品牌='大众'"), 0);
    QVERIFY(count("SELECT COUNT(*) FROM qc_xh WHERE 所属品牌='丰田'") > 0);
    QCOMPARE(combo("ComboBox20")->findText("大众"), -1);
    QVERIFY(combo("ComboBox20")->findText("丰田") >= 0);
}

// An empty colour entry is made current. Deleting with the empty text must remove exactly that one
// entry.
void TestDictionaries::emptyTextDeletesOnlyEmptyEntries()
{
    f->window->database().exec("INSERT INTO qc_zs (车身主色) VALUES ('')");
    const int before = f->install.count("qc_zs");
    // The panel is prepared again so the picker reloads and includes the empty entry just
    // inserted.
    panel->prepare();
    QCOMPARE(combo("ComboBox24")->currentText(), QString());
    f->find<QAction>("N31")->trigger();
    QCOMPARE(f->install.count("qc_zs"), before - 1);
    QCOMPARE(count("SELECT COUNT(*) FROM qc_zs WHERE 车身主色=''"), 0);
}

// Choosing a type fills the brands without selecting one. Choosing a brand fills the models, and a
// colour selects the first entry of ComboBox25.
void TestDictionaries::cascade()
{
    choose("ComboBox19", "轿车");
    QCOMPARE(combo("ComboBox20")->currentIndex(), -1);
    QVERIFY(combo("ComboBox20")->count() == 3);
    choose("ComboBox20", "丰田");
    QCOMPARE(combo("ComboBox21")->count(), 2);
    choose("ComboBox24", "红色");
    QCOMPARE(combo("ComboBox25")->currentIndex(), 0);

    // Enter in the model picker selects the first colour even if one was chosen.
    QTest::keyClick(combo("ComboBox21"), Qt::Key_Return);
    QCOMPARE(combo("ComboBox24")->currentIndex(), 0);

    // Enter in the type picker also selects the first brand.
    QTest::keyClick(combo("ComboBox19"), Qt::Key_Return);
    // The first brand becomes current, yet the model picker stays empty.
    QCOMPARE(combo("ComboBox20")->currentText(), QStringLiteral("大众"));
    QCOMPARE(combo("ComboBox21")->count(), 0);

    // Choosing a region rewrites the licence number.
    f->find<QLineEdit>("Edit18")->setText("12345");
    choose("ComboBox2", "苏CB");
    QCOMPARE(f->find<QLineEdit>("Edit83")->text(), QStringLiteral("苏CB12345"));
}

// Arrow, letter and Delete keys must all leave the colour picker's index at 2.
void TestDictionaries::pickersTakeNoTyping()
{
    QComboBox* colour = combo("ComboBox24");
    colour->setCurrentIndex(2);
    QTest::keyClick(colour, Qt::Key_Down);
    QTest::keyClick(colour, 'a');
    QTest::keyClick(colour, Qt::Key_Delete);
    QCOMPARE(colour->currentIndex(), 2);
}

void TestDictionaries::tabLeavesPicker_data()
{
    QTest::addColumn<QString>("picker");
    QTest::addColumn<bool>("back");
    QTest::newRow("colour, Tab") << "ComboBox24" << false;
    QTest::newRow("colour, Shift+Tab") << "ComboBox24" << true;
    QTest::newRow("sex") << "ComboBox22" << false;
    QTest::newRow("share") << "ComboBox37" << false;
}

// The window is activated and the picker enabled because focus only lands on an enabled widget in
// an active window. QTRY waits until that focus has arrived before Tab is sent.
void TestDictionaries::tabLeavesPicker()
{
    QFETCH(QString, picker);
    QFETCH(bool, back);
    QComboBox* box = f->find<QComboBox>(picker);
    QVERIFY(box);
    f->window->activateWindow();
    QApplication::setActiveWindow(f->window.get());
    box->setEnabled(true);
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    QVERIFY(!box->hasFocus());
}

void TestDictionaries::lookupErrorShownAlone()
{
    // The duplicate check cannot read its table: its error is all that is said.
    QVERIFY(f->window->database().exec("ALTER TABLE qc_zs RENAME TO qc_zs_gone"));
    f->dialogs.inputs << QStringLiteral("紫色");
    f->find<QAction>("N40")->trigger();
    QCOMPARE(f->dialogs.texts().size(), 1);
    // The text expected depends on the backend in use, because the message shown is the database's
    // own error for the missing table.
    QVERIFY2(f->dialogs.texts().first().contains(TempInstall::onServer() ? "does not exist" : "no such table"),
             qPrintable(f->dialogs.texts().first()));
}

void TestDictionaries::twoStatementDeleteIsAllOrNothing_data()
{
    QTest::addColumn<QString>("refusing"); // the table of the second statement
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("kept");     // rows the first statement deleted
    QTest::newRow("type") << "qc_lx" << "N34" << "SELECT COUNT(*) FROM qc_pp WHERE 所属类型='轿车'";
    QTest::newRow("brand") << "qc_pp" << "N35" << "SELECT COUNT(*) FROM qc_xh WHERE 所属品牌='大众'";
}

// A refusal is set on DELETE against the table of the second statement. The first statement's
// deletion must then be undone, so the counted rows stay as they were and a single message reports
// the refusal.
void TestDictionaries::twoStatementDeleteIsAllOrNothing()
{
    QFETCH(QString, refusing);
    QFETCH(QString, action);
    QFETCH(QString, kept);
    choose("ComboBox19", "轿车");
    choose("ComboBox20", "大众");
    const int before = count(kept);
    QVERIFY(before > 0);
    QVERIFY(f->install.refuse("refuse", "DELETE", refusing, "refused"));
    f->find<QAction>(action)->trigger();
    QCOMPARE(f->dialogs.texts().size(), 1);
    QVERIFY(f->dialogs.texts().first().contains("refused"));
    QCOMPARE(count(kept), before);
}

// Builds a test main that runs every private slot, with init before each test function and cleanup
// after it.
QTEST_MAIN(TestDictionaries)
#include "tst_dictionaries.moc"
