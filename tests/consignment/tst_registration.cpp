/*
 * Qt Test cases that drive the vehicle registration panel of the consignment desk through its
 * widgets and check the rows it writes. Each test gets a new fixture and a freshly opened panel
 * from init. Tests fill fields by object name, pick combo items through their activated signal,
 * and press the save button. Answers queued on the fixture's dialogs decide each question, and the
 * recorded texts show which messages and questions appeared. Database rows are then read back,
 * often as one '|'-joined string so that many columns can be compared at once.
 */
#include "appfixture.h"
#include "ownerterms.h"
#include "photocommands.h"
#include "photoslot.h"
#include "registrationpanel.h"
#include "statementlog.h"

#include <QBuffer>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Encodes a single-colour image of w by h pixels as JPEG, quality 90, into memory; tests store
// these bytes in photo slots and later compare the stored blobs against them byte for byte.
QByteArray photoBytes(int w, int h, QColor color)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    // The buffer writes straight into bytes, so once save returns the encoded JPEG is in the
    // returned array.
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 90);
    return bytes;
}

} // namespace

// Test class; QtTest runs every private slot as a test, with init before each and cleanup after,
// so no database row, dialog record or widget state carries over from one test to the next.
class TestRegistration : public QObject {
    Q_OBJECT
private slots:
    void init();
    // Dropping the fixture closes the window and its database, so the next init starts from empty
    // tables.
    void cleanup() { f.reset(); }

    void saveNewVehicle();
    void checks_data();
    void checks();
    void rentalWayRequired();
    void settlementRequired();
    void papersQuestions();
    void cancelPhotoQuestionKeepsPanel();
    void cancelFinalQuestionEmptiesPanel();
    void termsRules();
    void termsStoreAndRestore();
    void plateTailKeys();
    void storedPlateRefused_data();
    void storedPlateRefused();
    void recallAndConsignAgain();
    void recallModeToggle();
    void recalledPlateWithoutRowWritesNothing();
    void enterPathAuthorisesEverything();
    void wholeTextObeysRules_data();
    void wholeTextObeysRules();
    void pastedPlateMatchesStoredPlate();
    void undecodableStoredPhotoIsKept();
    void recalledSaveRewritesNoPhoto();
    void numberMovesPastStoredKeys();
    void saveAndRecallFullSizePhotos();
    void messagesCarryTheirKind();
    void proposalSelectedOnMouseEntry_data();
    void proposalSelectedOnMouseEntry();
    void lostConnectionFailsTheSaveWhole_data();
    void lostConnectionFailsTheSaveWhole();

private:
    // Finds a child widget of type T by its object name through the fixture; tests address widgets
    // only by these names, such as "Edit18" or "ComboBox27".
    template <typename T> T* w(const char* name) { return f->find<T>(QString::fromLatin1(name)); }
    QLineEdit* e(const char* name) { return w<QLineEdit>(name); }
    QComboBox* c(const char* name) { return w<QComboBox>(name); }
    // Selects the item whose text matches and then emits activated itself, because Qt emits
    // activated only for user interaction, and the panel's rules react to that signal. A text that
    // is missing gives index -1 from findText, which clears the selection.
    void choose(const char* picker, const QString& text)
    {
        QComboBox* box = c(picker);
        box->setCurrentIndex(box->findText(text));
        emit box->activated(box->currentIndex());
    }
    // Fills every field that the save checks with values it accepts, so that a test breaks exactly
    // one rule; the tail defaults to 12345, which together with the prefix makes the plate
    // 苏CA12345.
    void fillValid(const QString& tail = QStringLiteral("12345"));
    // The save is started by clicking the tool button SpeedButton4, so it passes through the same
    // handler as a user's click.
    void save() { QTest::mouseClick(w<QToolButton>("SpeedButton4"), Qt::LeftButton); }
    // Runs a query that returns one value and gives it back as a string; when there is no row the
    // QVariant stays invalid and the result is empty.
    QString value(const QString& sql)
    {
        QVariant v;
        f->window->database().scalar(sql, {}, &v);
        return v.toString();
    }
    // Created anew in init and reset in cleanup.
    std::unique_ptr<AppFixture> f;
    // The panel opened by the fixture; its terms() accessor reaches the rental and settlement
    // pickers directly.
    RegistrationPanel* panel = nullptr;
};

void TestRegistration::init()
{
    f = std::make_unique<AppFixture>();
    // Each test starts on an open registration panel with its default prefix and a proposed
    // consignment number.
    panel = f->openRegistration();
}

// Combo fields are chosen through choose so the panel's activated handlers run; sex is set by
// index, so no activated signal is needed for the sex check to pass.
void TestRegistration::fillValid(const QString& tail)
{
    e("Edit18")->setText(tail);
    e("Edit6")->setText("ENG-778");
    choose("ComboBox19", "轿车");
    choose("ComboBox20", "大众");
    choose("ComboBox21", "桑塔纳");
    choose("ComboBox24", "白色");
    choose("ComboBox25", "93#汽油");
    e("Edit82")->setText("23456");
    e("Edit17")->setText("王小明");
    c("ComboBox22")->setCurrentIndex(0);
    e("Edit19")->setText("32081119800101001X");
    e("Edit25")->setText("13912345678");
    // The save requires at least one ticked rental way and one settlement method; Daily and method
    // 2 satisfy both rules.
    panel->terms()->box(OwnerTerms::Daily)->setChecked(true);
    panel->terms()->method(2)->setChecked(true);
}

// The full path of a successful first registration, with every question answered by the fixture's
// default answer and both prints made.
void TestRegistration::saveNewVehicle()
{
    fillValid();
    // A policy number is entered, so the save also asks whether the policy travels with the car,
    // and later gives the instruction to keep it.
    e("Edit84")->setText("PB-1");
    w<QPlainTextEdit>("Memo3")->setPlainText("不出省");
    w<QPlainTextEdit>("Memo1")->setPlainText("左后门有划痕");
    const QByteArray car = photoBytes(1024, 768, Qt::red);
    QVERIFY(w<PhotoSlot>("Image27")->setBytes(car));
    save();
    // Seven questions in fixed order: the papers that have numbers, the two photo warnings, the
    // final confirmation, then the two print questions.
    QCOMPARE(f->dialogs.texts("question"),
             (QStringList{"确定行驶证随车携带吗？   ", "确定保单证件随车携带吗？  ", "没有采集汽车照片！   ",
                          "没有采集车主照片！   ", "确定车辆及车主有关信息准确无误并保存吗？   ",
                          "打印存车合同吗？（请确定打印机安装正确并有A4纸张！）    ", "需要打印第二份吗？    "}));
    // Both print questions were accepted, so the contract is printed twice.
    QCOMPARE(f->printer.printed, 2);
    QCOMPARE(f->dialogs.texts(), (QStringList{"请向车主索要行驶证并妥善保存！", "请向车主索要保单证并妥善保存！",
                                              "该车辆及车主有关信息保存成功，该车进入待租状态！  ",
                                              "欢迎加盟本公司，愿合作愉快！    "}));
    // Only the success message is checked for its title; other messages may carry other titles.
    for (const FakeDialogs::Call& call : f->dialogs.calls)
        if (call.text.startsWith(QStringLiteral("该车辆及车主")))
            QCOMPARE(call.title, QStringLiteral("特别提示"));

    QCOMPARE(f->install.count("cheliangxinxi"), 1);
    // The consignment record holds its number, the plate, the clock's time and the starting
    // odometer; 取走时间 IS NULL yields 1 because the car has not been taken yet.
    QCOMPARE(value("SELECT 序号 || '|' || 车牌号码 || '|' || 送车时间 || '|' || 起点码表数 || '|' || (取走时间 IS NULL) FROM cunquchejilu"),
             QStringLiteral("【存】202403050001|苏CA12345|2024-03-05 09:30:00|23456|1"));
    // The plate is stored whole and also split into prefix 苏CA and tail 12345; the licence number
    // was proposed from the plate; the operating permit is 否 because Edit85 stayed empty.
    QCOMPARE(value("SELECT 车牌号码||'|'||车牌号_前||'|'||车牌号_后||'|'||行驶证号||'|'||行驶证_随车||'|'||保单证_随车||'|'||运营证_随车 FROM cheliangxinxi"),
             QStringLiteral("苏CA12345|苏CA|12345|苏CA12345|是|是|否"));
    QCOMPARE(value("SELECT 汽车类型||汽车品牌||汽车型号||车身主色||燃油类型||'|'||使用年限 FROM cheliangxinxi"),
             QStringLiteral("轿车大众桑塔纳白色93#汽油|0-1年"));
    // The driving licence number was proposed from the identity number, and the home phone, which
    // was never filled in, is stored as "-".
    QCOMPARE(value("SELECT 车主姓名||'|'||车主性别||'|'||车主身份证号||'|'||车主驾驶证号||'|'||车主家庭电话||'|'||车主手机 FROM cheliangxinxi"),
             QStringLiteral("王小明|男|32081119800101001X|32081119800101001X|-|13912345678"));
    // The hourly rental was not authorised, so its price, indexes and kilometres are stored as
    // zeros after 否; daily shows price 10 at index 1 and 260 km at index 10.
    QCOMPARE(value("SELECT 授权_时租||时租价||时_ItemIndex||时_km||时_km_ItemIndex||'|'||授权_日租||'|'||日租价||'|'||日_ItemIndex||'|'||日_km||'|'||日_km_ItemIndex FROM cheliangxinxi"),
             QStringLiteral("否0000|是|10|1|260|10"));
    // Settlement method 2 stores share 30 together with its item index 30; the status starts as
    // WAITTING, and both odometer columns take the entered 23456.
    QCOMPARE(value("SELECT 结算方式||'|'||提取比例||'|'||提取_ItemIndex||'|'||状态||'|'||最后登记时码表数字||'|'||最终码表数字 FROM cheliangxinxi"),
             QStringLiteral("2|30|30|WAITTING|23456|23456"));
    QCOMPARE(value("SELECT 初始登记时间||'|'||最后登记时间||'|'||(最后取走时间 IS NULL)||'|'||租借备注||'|'||车辆备注 FROM cheliangxinxi"),
             QStringLiteral("2024-03-05 09:30:00|2024-03-05 09:30:00|1|不出省|左后门有划痕"));

    // Photos: the imported one byte for byte, the untouched ones as placeholders.
    store::Query q(&f->window->database());
    // Three of the vehicle's photo columns are read back as blobs.
    q.setSelect(store::Select{"cheliangxinxi", {"车辆照片", "车辆照片3", "车主照片"}});
    QVERIFY(q.open());
    // Slots left untouched are saved as the placeholder images found in the installation's data
    // path.
    photos::Placeholders ph(f->install.dataPath());
    QCOMPARE(q.blob("车辆照片3"), car);
    QCOMPARE(q.blob("车辆照片"), ph.vehicle());
    QCOMPARE(q.blob("车主照片"), ph.person());

    // The panel is empty again with the next number proposed.
    QCOMPARE(e("Edit18")->text(), QString());
    QCOMPARE(panel->consignmentNumber(), QStringLiteral("【存】202403050002"));
    QCOMPARE(panel->vehicleMarker(), QString());
}

// Each row empties or breaks one field and names the message the save must give and the widget
// that must hold the focus afterwards.
void TestRegistration::checks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("tail") << "Edit18" << "" << "汽车牌号尾数不能为空（数字或字母）！   " << "Edit18";
    QTest::newRow("licence") << "Edit83" << "" << "汽车行驶证号不能为空！   " << "Edit83";
    QTest::newRow("engine") << "Edit6" << "" << "汽车发动机号不能为空！   " << "Edit6";
    QTest::newRow("colour") << "ComboBox24" << "" << "汽车主色必须说明！   " << "ComboBox24";
    QTest::newRow("odometer") << "Edit82" << "" << "汽车码表指示数必须记载并不能为空！   " << "Edit82";
    QTest::newRow("owner") << "Edit17" << "" << "车主姓名需登记！   " << "Edit17";
    QTest::newRow("sex") << "ComboBox22" << "" << "车主性别需登记！   " << "ComboBox22";
    QTest::newRow("id empty") << "Edit19" << "" << "车主身份证号需登记（18或15位）！  " << "Edit19";
    QTest::newRow("id 17") << "Edit19" << "32081119800101001"
                           << "身份证号登记有误(应为18位或15位,现在是17位)，请仔细核对！  " << "Edit19";
    QTest::newRow("mobile empty") << "Edit25" << "" << "车主必要的联系方式不能为空！   " << "Edit25";
    QTest::newRow("mobile 10") << "Edit25" << "1391234567" << "手机号登记有误(应为11位,现在是10位)，请仔细核对！   " << "Edit25";
    QTest::newRow("mobile 12") << "Edit25" << "139123456789" << "手机号登记有误(应为11位,现在是12位)，请仔细核对！   " << "Edit25";
    // Ticking "policy travels" without a policy number fails on the number, so the focus goes to
    // Edit84 and not to the box.
    QTest::newRow("policy ticked without number") << "CheckBox20" << "" << "保单随车需登记！   " << "Edit84";
}

// A refused save must show only its message, ask no question, write no row and leave the focus on
// the offending field.
void TestRegistration::checks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    // Focus checks need an active window; without one QApplication::focusWidget would stay null.
    f->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->window.get()));
    fillValid();
    // The check box handler would refuse the tick at once, so its signals are blocked and only the
    // save's own check meets the state.
    if (field == "CheckBox20") {
        // Ticking with an empty number is refused at once; force the state.
        const QSignalBlocker block(w<QCheckBox>("CheckBox20"));
        w<QCheckBox>("CheckBox20")->setChecked(true);
    } else if (auto* edit = e(qPrintable(field))) {
        edit->setText(value);
        // An empty tail would also clear the proposed licence number; refilling that number leaves
        // the tail as the only missing field.
        if (field == "Edit18")
            e("Edit83")->setText("苏CA1");
    } else {
        // Index -1 leaves the combo with no current item, which the save treats as an empty
        // choice.
        c(qPrintable(field))->setCurrentIndex(-1);
    }
    save();
    QCOMPARE(f->dialogs.texts(), QStringList{message});
    QVERIFY(f->dialogs.texts("question").isEmpty());
    QCOMPARE(f->install.count("cheliangxinxi"), 0);
    QCOMPARE(f->install.count("cunquchejilu"), 0);
    // Every field except the one this row empties keeps its text after a refusal, so the owner
    // name is empty only on the owner row.
    QCOMPARE(e("Edit17")->text().isEmpty(), field == "Edit17");
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
}

// With no rental way ticked, the save refuses and then ticks Hourly and Daily with their default
// prices of 5 and 10, but writes nothing.
void TestRegistration::rentalWayRequired()
{
    fillValid();
    panel->terms()->box(OwnerTerms::Daily)->setChecked(false);
    save();
    QCOMPARE(f->dialogs.texts(), QStringList{"租借方式至少选择一项！   "});
    QVERIFY(panel->terms()->box(OwnerTerms::Hourly)->isChecked());
    QVERIFY(panel->terms()->box(OwnerTerms::Daily)->isChecked());
    QCOMPARE(panel->terms()->price(OwnerTerms::Hourly)->currentText(), QStringLiteral("5"));
    QCOMPARE(panel->terms()->price(OwnerTerms::Daily)->currentText(), QStringLiteral("10"));
    QCOMPARE(f->install.count("cheliangxinxi"), 0);
}

// With no settlement method ticked, the save refuses and ticks method 2 again with its default
// share of 30.
void TestRegistration::settlementRequired()
{
    fillValid();
    panel->terms()->method(2)->setChecked(false);
    save();
    QCOMPARE(f->dialogs.texts(), QStringList{"结算方式必须选择一项！   "});
    QVERIFY(panel->terms()->method(2)->isChecked());
    QCOMPARE(panel->terms()->share(1)->currentText(), QStringLiteral("30"));
    QCOMPARE(f->install.count("cheliangxinxi"), 0);
}

// The three false answers decline the licence, policy and operating permit questions, so all three
// columns store 否 and no instruction to collect a paper appears.
void TestRegistration::papersQuestions()
{
    fillValid();
    e("Edit84")->setText("P-9");
    e("Edit85")->setText("Y-9");
    f->dialogs.answers << false << false << false;
    save();
    QCOMPARE(value("SELECT 行驶证_随车||保单证_随车||运营证_随车 FROM cheliangxinxi"), QStringLiteral("否否否"));
    for (const QString& t : f->dialogs.texts())
        QVERIFY(!t.startsWith("请向车主索要"));

    // Ticking a papers box with no number is refused.
    panel->prepare();
    w<QCheckBox>("CheckBox21")->setChecked(true);
    QVERIFY(!w<QCheckBox>("CheckBox21")->isChecked());
    QCOMPARE(f->dialogs.texts().last(), QStringLiteral("随车证件，请详细登记！   "));
}

// The first answer accepts the licence question and the second cancels the car photo warning; the
// save stops there without writing and keeps every field.
void TestRegistration::cancelPhotoQuestionKeepsPanel()
{
    fillValid();
    f->dialogs.answers << true << false; // licence yes, "没有采集汽车照片" cancel
    save();
    QCOMPARE(f->dialogs.texts("question").last(), QStringLiteral("没有采集汽车照片！   "));
    QCOMPARE(f->install.count("cheliangxinxi"), 0);
    QCOMPARE(e("Edit17")->text(), QStringLiteral("王小明"));
}

// No policy number is filled, so the four answers reach the licence question, the two photo
// warnings and then the final question; cancelling the final question empties the panel and resets
// the prefix to 苏CA.
void TestRegistration::cancelFinalQuestionEmptiesPanel()
{
    fillValid();
    f->dialogs.answers << true << true << true << false;
    save();
    QCOMPARE(f->install.count("cheliangxinxi"), 0);
    QCOMPARE(f->install.count("cunquchejilu"), 0);
    QCOMPARE(e("Edit17")->text(), QString());
    QCOMPARE(c("ComboBox2")->currentText(), QStringLiteral("苏CA"));
}

// Walks the coupling rules between the authorisation boxes, their price and kilometre pickers and
// the settlement shares.
void TestRegistration::termsRules()
{
    OwnerTerms* t = panel->terms();
    t->box(OwnerTerms::Hourly)->setChecked(true);
    QCOMPARE(t->price(OwnerTerms::Hourly)->currentText(), QStringLiteral("5"));
    QCOMPARE(t->limit(OwnerTerms::Hourly)->currentText(), QStringLiteral("100"));

    // Hourly price 0 unticks and zeroes the kilometres.
    choose("ComboBox28", "0");
    QVERIFY(!t->box(OwnerTerms::Hourly)->isChecked());
    QCOMPARE(t->limit(OwnerTerms::Hourly)->currentText(), QStringLiteral("0"));
    // Kilometres cannot be chosen without the authorisation.
    choose("ComboBox35", "100");
    QCOMPARE(t->limit(OwnerTerms::Hourly)->currentIndex(), 0);
    // A price chosen before ticking ticks the box and stays.
    choose("ComboBox28", "20");
    QVERIFY(t->box(OwnerTerms::Hourly)->isChecked());
    QCOMPARE(t->price(OwnerTerms::Hourly)->currentText(), QStringLiteral("20"));

    // Share: choosing 20 while unticked ticks, which sets 30; again keeps 20.
    choose("ComboBox37", "20");
    QVERIFY(t->method(2)->isChecked());
    QCOMPARE(t->share(1)->currentText(), QStringLiteral("30"));
    choose("ComboBox37", "20");
    QCOMPARE(t->share(1)->currentText(), QStringLiteral("20"));
    // Own vehicle unticks the share method and zeroes both shares.
    t->method(4)->setChecked(true);
    QVERIFY(!t->method(2)->isChecked());
    QCOMPARE(t->share(1)->currentText(), QStringLiteral("0"));
    // The fixed lists are part of the stored format.
    QCOMPARE(t->price(OwnerTerms::Daily)->count(), 61);
    QCOMPARE(t->price(OwnerTerms::Daily)->itemText(49), QStringLiteral("450"));
    QCOMPARE(t->price(OwnerTerms::Excess)->itemText(3), QStringLiteral("0.3"));
    QCOMPARE(t->price(OwnerTerms::Overtime)->count(), 33);
    QCOMPARE(t->limit(OwnerTerms::Daily)->count(), 19);
    QCOMPARE(t->share(1)->count(), 56);
}

// Stores non-default picker positions and reads them back onto a freshly prepared panel through
// recall mode.
void TestRegistration::termsStoreAndRestore()
{
    fillValid();
    OwnerTerms* t = panel->terms();
    // 450 appears twice in the daily list, so the stored index of 49 is what places the picker on
    // the right item again.
    t->price(OwnerTerms::Daily)->setCurrentIndex(49); // the second 450
    t->box(OwnerTerms::Excess)->setChecked(true);
    t->price(OwnerTerms::Excess)->setCurrentIndex(5);
    save();
    // Excess index 5 is 0.5; the overtime rental was never authorised, so it stores 否 followed by
    // zeros.
    QCOMPARE(value("SELECT 日租价||'@'||日_ItemIndex||'|'||超程价||'@'||超程_ItemIndex||'|'||授权_超时||超时价||超时_ItemIndex FROM cheliangxinxi"),
             QStringLiteral("450@49|0.5@5|否00"));
    // Restored from the row onto a fresh panel.
    f->window->database().exec("UPDATE cheliangxinxi SET 状态='STOPPING'");
    panel->prepare();
    // A click on Label101 switches to recall mode, which shows the ComboBox27 plate list.
    QTest::mouseClick(w<QLabel>("Label101"), Qt::LeftButton);
    choose("ComboBox27", "苏CA12345");
    QVERIFY(t->box(OwnerTerms::Daily)->isChecked());
    QCOMPARE(t->price(OwnerTerms::Daily)->currentIndex(), 49);
    QVERIFY(!t->box(OwnerTerms::Hourly)->isChecked());
    QCOMPARE(t->price(OwnerTerms::Hourly)->currentIndex(), 0);
    QCOMPARE(t->price(OwnerTerms::Excess)->currentText(), QStringLiteral("0.5"));
    QVERIFY(t->method(2)->isChecked());
    QCOMPARE(t->share(1)->currentText(), QStringLiteral("30"));
}

// Key filtering in the plate tail, the odometer and the identity number fields.
void TestRegistration::plateTailKeys()
{
    QLineEdit* tail = e("Edit18");
    tail->setFocus();
    QTest::keyClicks(tail, "a1b");
    QCOMPARE(tail->text(), QStringLiteral("A1B"));
    // Edit83, the licence number, follows the prefix plus the tail as it is typed.
    QCOMPARE(e("Edit83")->text(), QStringLiteral("苏CAA1B"));
    const int beeps = int(f->dialogs.texts("beep").size());
    QTest::keyClicks(tail, "ioZ ");
    QCOMPARE(tail->text(), QStringLiteral("A1B"));
    // i, o, Z and space are each refused with one beep, so the count rises by 4 and the text stays
    // A1B.
    QCOMPARE(f->dialogs.texts("beep").size(), beeps + 4);
    QTest::keyClicks(tail, ".9");
    QCOMPARE(tail->text(), QStringLiteral("A1B.9"));

    QLineEdit* odo = e("Edit82");
    QTest::keyClicks(odo, "12x3");
    // The odometer takes digits only, so x is dropped.
    QCOMPARE(odo->text(), QStringLiteral("123"));
    QLineEdit* id = e("Edit19");
    QTest::keyClicks(id, "32a-x");
    // The identity number keeps letters and digits in capitals and drops the hyphen; Edit20, the
    // driving licence, copies it.
    QCOMPARE(id->text(), QStringLiteral("32AX"));
    QCOMPARE(e("Edit20")->text(), QStringLiteral("32AX"));
}

// Each state of an already stored plate has its own refusal text.
void TestRegistration::storedPlateRefused_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::newRow("running") << "RUNNING" << "此车辆正处在租赁过程中，请查看记录！   ";
    QTest::newRow("waiting") << "WAITTING" << "此车辆正处在待租过程中，请查看记录！   ";
    QTest::newRow("stopping") << "STOPPING" << "此车辆以前登记过，选择车牌号即可显示信息！   ";
}

// A stored plate is refused both when the tail field is left and when the save runs.
void TestRegistration::storedPlateRefused()
{
    QFETCH(QString, state);
    QFETCH(QString, message);
    f->window->database().exec("INSERT INTO cheliangxinxi (车牌号码, 状态) VALUES ('苏CA777', ?)", {state});
    // Leaving the tail field.
    e("Edit18")->setText("777");
    e("Edit17")->setText("留着");
    // A message box taking the focus is not leaving the field.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(e("Edit18"), &away);
    QVERIFY(f->dialogs.calls.isEmpty());
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e("Edit18"), &leave);
    QCOMPARE(f->dialogs.texts(), QStringList{message});
    // The refusal clears the tail and the prefix selection but keeps the other fields.
    QCOMPARE(e("Edit18")->text(), QString());
    QCOMPARE(c("ComboBox2")->currentIndex(), -1);
    QCOMPARE(e("Edit17")->text(), QStringLiteral("留着"));
    // The save refuses it too, with the focus never having left the tail.
    f->dialogs.calls.clear();
    fillValid("777");
    c("ComboBox2")->setCurrentIndex(0);
    save();
    QCOMPARE(f->dialogs.texts(), QStringList{message});
    // The single row is the one inserted above; the refused save adds none and writes no
    // consignment record.
    QCOMPARE(f->install.count("cheliangxinxi"), 1);
    QCOMPARE(f->install.count("cunquchejilu"), 0);
}

// A vehicle recalled from STOPPING is consigned again: its fields return, its first registration
// time is kept, and a second consignment record is written.
void TestRegistration::recallAndConsignAgain()
{
    fillValid();
    save();
    store::Database& db = f->window->database();
    db.exec("UPDATE cheliangxinxi SET 状态='STOPPING', 最后取走时间='2024-03-01 10:00:00', 初始登记时间='2023-01-01 08:00:00'");
    db.exec("INSERT INTO cheliangxinxi (车牌号码, 状态) VALUES ('苏CB1', 'WAITTING')");
    // A fixed clock one day later makes the new registration time and the consignment number
    // predictable.
    f->clock.moment = QDateTime(QDate(2024, 4, 1), QTime(14, 0, 0));
    panel->prepare();
    QCOMPARE(c("ComboBox27")->count(), 1); // only STOPPING vehicles
    QTest::mouseClick(w<QLabel>("Label101"), Qt::LeftButton);
    QVERIFY(c("ComboBox27")->isVisible());
    // In recall mode Button19 reads 确定 instead of 保存.
    QCOMPARE(w<QPushButton>("Button19")->text(), QStringLiteral("确定"));
    f->dialogs.calls.clear();
    choose("ComboBox27", "苏CA12345");
    QCOMPARE(f->dialogs.texts(),
             QStringList{"下面显示的信息是以前登记的，请重新抄录码表数    \n并逐项核对相关信息！"});
    QCOMPARE(e("Edit17")->text(), QStringLiteral("王小明"));
    QCOMPARE(c("ComboBox21")->currentText(), QStringLiteral("桑塔纳"));
    // The odometer and CheckBox19 are cleared on recall, so the operator must record the current
    // reading and confirm the papers again.
    QCOMPARE(e("Edit82")->text(), QString());
    QVERIFY(!w<QCheckBox>("CheckBox19")->isChecked());

    e("Edit82")->setText("30000");
    e("Edit17")->setText("王大明");
    f->dialogs.calls.clear();
    save();
    // Photo warnings name the earlier photos, and no policy question appears because the recalled
    // record has no policy number.
    QCOMPARE(f->dialogs.texts("question"),
             (QStringList{"确定行驶证随车携带吗？   ", "没有重新采集汽车照片，还使用以前登记的！  ",
                          "没有重新采集车主照片，还使用以前登记的！  ", "确定车辆及车主有关信息准确无误并保存吗？  ",
                          "打印存车合同吗？（请确定打印机安装正确并有A4纸张！）    ", "需要打印第二份吗？    "}));
    QCOMPARE(f->dialogs.texts().first(), QStringLiteral("请向车主索要行驶证并妥善保存！    "));
    QCOMPARE(value("SELECT 车主姓名||'|'||状态||'|'||初始登记时间||'|'||最后登记时间||'|'||最后取走时间||'|'||最终码表数字 FROM cheliangxinxi WHERE 车牌号码='苏CA12345'"),
             QStringLiteral("王大明|WAITTING|2023-01-01 08:00:00|2024-04-01 14:00:00|1999-01-01 01:01:01|30000"));
    QCOMPARE(f->install.count("cheliangxinxi"), 2);
    QCOMPARE(value("SELECT COUNT(*) FROM cunquchejilu WHERE 车牌号码='苏CA12345'"), QStringLiteral("2"));
    // Under the new day one consignment record exists, so rows + 1 gives the counter 0002.
    QCOMPARE(value("SELECT 序号 FROM cunquchejilu ORDER BY rowid DESC LIMIT 1"), QStringLiteral("【存】202404010002"));
    QCOMPARE(w<QPushButton>("Button19")->text(), QStringLiteral("保存"));
    QVERIFY(c("ComboBox27")->isHidden());
    // After the save the panel leaves recall mode and empties the plate list.
    QCOMPARE(c("ComboBox27")->count(), 0);
}

// Two clicks enter and leave recall mode; leaving it clears the panel and reselects the first
// prefix.
void TestRegistration::recallModeToggle()
{
    e("Edit17")->setText("x");
    QTest::mouseClick(w<QLabel>("Label101"), Qt::LeftButton);
    QTest::mouseClick(w<QLabel>("Label101"), Qt::LeftButton);
    QVERIFY(c("ComboBox27")->isHidden());
    QCOMPARE(w<QPushButton>("Button19")->text(), QStringLiteral("保存"));
    QCOMPARE(e("Edit17")->text(), QString());
    QCOMPARE(c("ComboBox2")->currentIndex(), 0);
}

// A recalled plate whose row vanishes before the save is refused with no consignment record
// written.
void TestRegistration::recalledPlateWithoutRowWritesNothing()
{
    fillValid();
    save();
    f->window->database().exec("UPDATE cheliangxinxi SET 状态='STOPPING'");
    panel->prepare();
    QTest::mouseClick(w<QLabel>("Label101"), Qt::LeftButton);
    choose("ComboBox27", "苏CA12345");
    e("Edit82")->setText("30000");
    // The row disappears (say, a reset from the other program) before the save.
    f->window->database().exec("DELETE FROM cheliangxinxi");
    const int consignments = f->install.count("cunquchejilu");
    f->dialogs.calls.clear();
    save();
    QCOMPARE(f->dialogs.texts().last(), QStringLiteral("请正确选择汽车牌号！   "));
    QCOMPARE(f->install.count("cunquchejilu"), consignments);
    // The refusal empties the panel and returns it to new-vehicle mode.
    QCOMPARE(e("Edit17")->text(), QString());
    // Back in the new-vehicle state: the list no longer covers the plate.
    QVERIFY(c("ComboBox27")->isHidden());
    QCOMPARE(w<QPushButton>("Button19")->text(), QStringLiteral("保存"));
}

// Return moves through the terms one picker at a time, ticking each authorisation as it goes.
void TestRegistration::enterPathAuthorisesEverything()
{
    f->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->window.get()));
    QLineEdit* mobile = e("Edit25");
    mobile->setFocus();
    // Return in the mobile field ticks Hourly and moves the focus into the terms.
    QTest::keyClick(mobile, Qt::Key_Return);
    OwnerTerms* t = panel->terms();
    QVERIFY(t->box(OwnerTerms::Hourly)->isChecked());
    QWidget* at = t->box(OwnerTerms::Hourly);
    // Thirteen steps: price and limit of each box, each next box, the share.
    for (int i = 0; i < 13; ++i) {
        QTest::keyClick(at, Qt::Key_Return);
        at = QApplication::focusWidget();
        QVERIFY(at);
    }
    for (auto b : {OwnerTerms::Hourly, OwnerTerms::Daily, OwnerTerms::Excess, OwnerTerms::Overtime, OwnerTerms::Parking})
        QVERIFY(t->box(b)->isChecked());
    QVERIFY(t->method(2)->isChecked());
    QCOMPARE(at, static_cast<QWidget*>(t->share(1)));
    // Enter in the share picker runs the save (which checks the empty plate).
    f->window->setThumbnailCounter("3");
    QTest::keyClick(at, Qt::Key_Return);
    QCOMPARE(f->dialogs.texts(), QStringList{"汽车牌号尾数不能为空（数字或字母）！   "});
    QCOMPARE(f->window->thumbnailCounter(), QStringLiteral("0"));
}

// Three thousand other vehicles are stored first, so the save and the recall run against a large
// table.
void TestRegistration::saveAndRecallFullSizePhotos()
{
    // Thousands of vehicles, then a save and a recall with seven full-size photos.
    store::Database& db = f->window->database();
    {
        // A single transaction makes the 3000 inserts one commit.
        store::Transaction tx(db);
        for (int i = 0; i < 3000; ++i)
            db.exec("INSERT INTO cheliangxinxi (车牌号码, 状态) VALUES (?, 'WAITTING')", {QStringLiteral("苏CZ%1").arg(i)});
        QVERIFY(tx.commit());
    }
    fillValid();
    const QByteArray big = photoBytes(2592, 1944, QColor(90, 140, 60));
    // All seven photo slots get the same 2592 by 1944 JPEG.
    for (const char* s : {"Image2", "Image26", "Image27", "Image28", "Image29", "Image30", "Image9"})
        QVERIFY(w<PhotoSlot>(s)->setBytes(big));
    // Licence, two photo questions, final question; printing declined.
    f->dialogs.answers << true << true << true << true << false;
    save();
    // 3000 rows plus the new vehicle.
    QCOMPARE(f->install.count("cheliangxinxi"), 3001);
    db.exec("UPDATE cheliangxinxi SET 状态='STOPPING' WHERE 车牌号码='苏CA12345'");
    panel->prepare();
    QTest::mouseClick(w<QLabel>("Label101"), Qt::LeftButton);
    choose("ComboBox27", "苏CA12345");
    // Full-size photo bytes return unchanged on recall.
    QCOMPARE(w<PhotoSlot>("Image30")->jpegBytes(), big);
}

// Each row enters a whole text at once, by paste or by an input method commit, and names the text
// the field must keep.
void TestRegistration::wholeTextObeysRules_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("composed"); // input method commit, else paste
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("kept");
    QTest::newRow("tail in capitals") << "Edit18" << false << "a1b" << "A1B";
    QTest::newRow("tail drops blank, i and o") << "Edit18" << false << "c2 io" << "C2";
    QTest::newRow("id card letters and digits") << "Edit19" << false << "abc-12" << "ABC12";
    QTest::newRow("odometer digits") << "Edit82" << false << "12,345 km" << "12345";
    // Each of the ten extension characters takes two UTF-16 units, so 11 characters make 21 units;
    // the field keeps 10 characters, 19 units, which shows the limit counts characters.
    QTest::newRow("name counts characters") << "Edit17" << false
                                            << QString::fromUtf8("王𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇𠀈𠀉") // 11 characters
                                            << QString::fromUtf8("王𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇𠀈");
    QTest::newRow("licence takes composed text") << "Edit20" << true << QString::fromUtf8("粤b驾照")
                                                 << QString::fromUtf8("粤B驾照");
}

void TestRegistration::wholeTextObeysRules()
{
    QFETCH(QString, field);
    QFETCH(bool, composed);
    QFETCH(QString, entered);
    QFETCH(QString, kept);
    QLineEdit* edit = e(qPrintable(field));
    edit->setFocus();
    // The input method path only works if the field accepts input method events, which is checked
    // first.
    if (composed) {
        QVERIFY(edit->testAttribute(Qt::WA_InputMethodEnabled));
        QInputMethodEvent commit;
        commit.setCommitString(entered);
        QApplication::sendEvent(edit, &commit);
    } else {
        // Paste goes through the system clipboard, as it does for a user.
        QApplication::clipboard()->setText(entered);
        edit->paste();
    }
    QCOMPARE(edit->text(), kept);
}

// A lowercase tail pasted in is raised to capitals before the stored plate lookup, so it matches
// A1B and is refused.
void TestRegistration::pastedPlateMatchesStoredPlate()
{
    fillValid("A1B");
    save();
    f->dialogs.calls.clear();
    fillValid("x");
    e("Edit18")->clear();
    QApplication::clipboard()->setText("a1b");
    e("Edit18")->paste();
    save();
    QCOMPARE(f->dialogs.texts(), QStringList{"此车辆正处在待租过程中，请查看记录！   "});
    // Still only the first vehicle's row.
    QCOMPARE(f->install.count("cheliangxinxi"), 1);
}

// Stored photo bytes that do not decode are reported on recall and are written back unchanged.
void TestRegistration::undecodableStoredPhotoIsKept()
{
    fillValid();
    save();
    // 144 stored bytes that start like a JPEG and are none.
    QByteArray stored = QByteArray::fromHex("ffd8ffe0") + QByteArray(140, 'x');
    store::Database& db = f->window->database();
    QVERIFY(db.exec("UPDATE cheliangxinxi SET 状态='STOPPING', 车辆照片2=?", {stored}));
    panel->prepare();
    QTest::mouseClick(w<QLabel>("Label101"), Qt::LeftButton);
    f->dialogs.calls.clear();
    choose("ComboBox27", "苏CA12345");
    // The recall shows two messages, and the first names the column that could not be shown.
    QCOMPARE(f->dialogs.texts().size(), 2);
    QVERIFY(f->dialogs.texts().first().startsWith(QStringLiteral("以前登记的照片无法显示")));
    QVERIFY(f->dialogs.texts().first().contains(QStringLiteral("车辆照片2")));
    QVERIFY(w<PhotoSlot>("Image26")->undecodable());
    e("Edit82")->setText("30000");
    save(); // "还使用以前登记的" is answered OK
    QCOMPARE(value("SELECT 状态 FROM cheliangxinxi"), QStringLiteral("WAITTING"));
    store::Query q(&db);
    q.setSelect(store::Select{"cheliangxinxi", {"车辆照片2"}});
    QVERIFY(q.open());
    QCOMPARE(q.blob("车辆照片2"), stored);
}

// Saving a recalled vehicle updates its row, but writes to the zhaopian table only for photos that
// were replaced.
void TestRegistration::recalledSaveRewritesNoPhoto()
{
    // A recalled vehicle consigned again with the photos it was shown with:
    // the row's text changes, no photo is written again.
    fillValid();
    const QByteArray car = photoBytes(1024, 768, Qt::red), owner = photoBytes(640, 480, Qt::blue);
    QVERIFY(w<PhotoSlot>("Image27")->setBytes(car));
    QVERIFY(w<PhotoSlot>("Image9")->setBytes(owner));
    save();
    store::Database& db = f->window->database();
    QVERIFY(db.exec("UPDATE cheliangxinxi SET 状态='STOPPING'"));
    panel->prepare();
    QTest::mouseClick(w<QLabel>("Label101"), Qt::LeftButton);
    choose("ComboBox27", "苏CA12345");
    e("Edit82")->setText("30000");
    QStringList photoWrites;
    // The observer sees every statement with its parameters, and only writes to the photo table
    // are recorded.
    store::setStatementObserver([&photoWrites](const QString& sql, const QVariantList&) {
        if (sql.startsWith("INSERT INTO zhaopian") || sql.startsWith("DELETE FROM zhaopian")
            || sql.startsWith("UPDATE zhaopian"))
            photoWrites << sql;
    });
    save();
    // The observer captures a local list by reference, so it is removed before that list goes out
    // of scope.
    store::setStatementObserver({});
    QCOMPARE(value("SELECT 状态||'|'||最终码表数字 FROM cheliangxinxi"), QStringLiteral("WAITTING|30000"));
    QCOMPARE(photoWrites, QStringList());
    store::Query q(&db);
    q.setSelect(store::Select{"cheliangxinxi", {"车辆照片", "车辆照片3", "车主照片"}});
    QVERIFY(q.open());
    QCOMPARE(q.blob("车辆照片3"), car);
    QCOMPARE(q.blob("车主照片"), owner);
    // The slot never filled still holds the placeholder after the second save.
    QCOMPARE(q.blob("车辆照片"), photos::Placeholders(f->install.dataPath()).vehicle());

    // A photo replaced on the recalled vehicle is written, the others not.
    QVERIFY(db.exec("UPDATE cheliangxinxi SET 状态='STOPPING'"));
    panel->prepare();
    QTest::mouseClick(w<QLabel>("Label101"), Qt::LeftButton);
    choose("ComboBox27", "苏CA12345");
    e("Edit82")->setText("31000");
    const QByteArray other = photoBytes(800, 600, Qt::green);
    // Only Image26, stored as 车辆照片2, gets a new photo.
    QVERIFY(w<PhotoSlot>("Image26")->setBytes(other));
    QStringList written;
    store::setStatementObserver([&written](const QString& sql, const QVariantList& params) {
        if (sql.startsWith("INSERT INTO zhaopian"))
            written << params.value(2).toString();
    });
    save();
    store::setStatementObserver({});
    QCOMPARE(written, QStringList{"车辆照片2"});
    QVERIFY(q.open());
    QCOMPARE(q.blob("车辆照片3"), car);
    q.setSelect(store::Select{"cheliangxinxi", {"车辆照片2"}});
    QVERIFY(q.open());
    QCOMPARE(q.blob("车辆照片2"), other);
}

// The proposed number comes from the row count, and the save moves past a key that is already
// stored.
void TestRegistration::numberMovesPastStoredKeys()
{
    store::Database& db = f->window->database();
    for (const char* n : {"【存】202403050001", "【存】202403050002", "【存】202403050003"})
        QVERIFY(db.exec("INSERT INTO cunquchejilu (序号) VALUES (?)", {QString::fromUtf8(n)}));
    // Two rows remain, so rows + 1 proposes counter 0003, which is already stored.
    QVERIFY(db.exec("DELETE FROM cunquchejilu WHERE 序号 = ?", {QStringLiteral("【存】202403050001")}));
    panel->prepare();
    QCOMPARE(panel->consignmentNumber(), QStringLiteral("【存】202403050003")); // rows + 1
    fillValid();
    save();
    QCOMPARE(value("SELECT COUNT(*) FROM cunquchejilu WHERE 序号='【存】202403050003'"), QStringLiteral("1"));
    // The save skips counter 0003 and stores the record as 0004, while 0003 stays a single row.
    QCOMPARE(value("SELECT 车牌号码 FROM cunquchejilu WHERE 序号='【存】202403050004'"), QStringLiteral("苏CA12345"));
}

// Success and farewells inform; instructions and refusals warn; the texts
// stay as they are.
void TestRegistration::messagesCarryTheirKind()
{
    // The first save succeeds, so the message kinds checked are those of a full registration.
    fillValid();
    save();
    QStringList informed, warned;
    for (const FakeDialogs::Call& call : f->dialogs.calls)
        if (call.kind == "message")
            (call.icon == Dialogs::Icon::Information ? informed : warned) << call.text;
    QCOMPARE(informed, (QStringList{"该车辆及车主有关信息保存成功，该车进入待租状态！  ", "欢迎加盟本公司，愿合作愉快！    "}));
    QCOMPARE(warned, QStringList{"请向车主索要行驶证并妥善保存！"}); // an instruction keeps the warning icon

    f->dialogs.calls.clear();
    // The successful save emptied the panel, so this save fails at its first check with one
    // warning.
    save(); // nothing filled in: refused
    QCOMPARE(f->dialogs.calls.size(), 1);
    QCOMPARE(f->dialogs.calls.first().text, QStringLiteral("汽车牌号尾数不能为空（数字或字母）！   "));
    QCOMPARE(f->dialogs.calls.first().icon, Dialogs::Icon::Warning);
}

// Typing in a source field proposes a value in the linked field.
void TestRegistration::proposalSelectedOnMouseEntry_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("proposal");
    QTest::newRow("licence number from the plate") << "Edit18" << "12345" << "Edit83" << "苏CA12345";
    QTest::newRow("driving licence from the identity number")
        << "Edit19" << "32081119800101001X" << "Edit20" << "32081119800101001X";
}

void TestRegistration::proposalSelectedOnMouseEntry()
{
    QFETCH(QString, source);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(QString, proposal);
    f->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->window.get()));
    e(qPrintable(source))->setFocus();
    e(qPrintable(source))->setText(typed);
    QLineEdit* target = e(qPrintable(field));
    // The proposal appears as soon as the source text changes.
    QCOMPARE(target->text(), proposal);
    // A click in the middle of the proposal enters the field.
    const QPoint middle(target->width() / 2, target->height() / 2);
    // A click in a field that is not focused selects the whole proposal.
    QTest::mouseClick(target, Qt::LeftButton, {}, middle);
    QVERIFY(target->hasFocus());
    QCOMPARE(target->selectedText(), proposal);
    // Typing replaces the proposal instead of landing inside it.
    QTest::keyClicks(target, "A7");
    QCOMPARE(target->text(), QStringLiteral("A7"));
    // A second click inside the focused field places the cursor as usual.
    target->setText(proposal);
    // The field already has the focus, so this click only places the cursor.
    QTest::mouseClick(target, Qt::LeftButton, {}, middle);
    QVERIFY(!target->hasSelectedText());
}

// The connection is lost either before the save starts or between its first and second write.
void TestRegistration::lostConnectionFailsTheSaveWhole_data()
{
    QTest::addColumn<bool>("midSave");
    QTest::newRow("lost while the desk was idle") << false;
    QTest::newRow("lost between the save's writes") << true;
}

// The server ends the desk's connection: the save fails whole, the desk
// keeps what the operator typed, and the next save connects again.
void TestRegistration::lostConnectionFailsTheSaveWhole()
{
    if (!TempInstall::onServer())
        QSKIP("server only: the connection to a database server");
    QFETCH(bool, midSave);
    // A second connection of its own to the database.
    store::Database& other = f->install.db();
    fillValid();
    e("Edit84")->setText("PB-1");
    w<QPlainTextEdit>("Memo1")->setPlainText("左后门有划痕");
    const QByteArray car = photoBytes(320, 240, Qt::red);
    QVERIFY(w<PhotoSlot>("Image27")->setBytes(car));
    if (midSave) {
        // The vehicle's row is the save's second write, after the
        // consignment's: the server ends the connection there.
        QVERIFY(other.exec("CREATE FUNCTION cut() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN "
                           "PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $body$"));
        QVERIFY(other.exec("CREATE TRIGGER cut BEFORE INSERT ON cheliangxinxi FOR EACH ROW EXECUTE FUNCTION cut()"));
    } else {
        // Ends every other backend on this database and then polls up to 500 times at 10 ms, about
        // five seconds, until none is left.
        QVERIFY(other.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                           "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
        QVariant left;
        for (int i = 0; i < 500; ++i) {
            QVERIFY(other.scalar("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                 "AND pid <> pg_backend_pid()", {}, &left));
            if (left.toInt() == 0)
                break;
            QTest::qWait(10);
        }
        QCOMPARE(left.toInt(), 0);
    }
    // Rows already there (the signed-in manager's own record row).
    QMap<QString, int> already;
    QVariant n;
    // Row counts before the save, including the signed-in manager's record row in caozuojilu.
    for (const char* table : {"cunquchejilu", "cheliangxinxi", "zhaopian", "caozuojilu"}) {
        QVERIFY(other.scalar(QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(table), {}, &n));
        already[QString::fromLatin1(table)] = n.toInt();
    }
    save();
    QVERIFY(!f->dialogs.texts().isEmpty());
    QVERIFY2(f->dialogs.texts().last().contains(QStringLiteral("连接断开")), qPrintable(f->dialogs.texts().join('|')));
    QVERIFY(!f->dialogs.texts().join('|').contains(QStringLiteral("保存成功")));
    // Every table holds its earlier count, so the consignment record written before the cut was
    // rolled back too.
    for (const char* table : {"cunquchejilu", "cheliangxinxi", "zhaopian", "caozuojilu"}) {
        QVERIFY(other.scalar(QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(table), {}, &n));
        QVERIFY2(n.toInt() == already.value(QString::fromLatin1(table)), table);
    }
    // Nothing is printed for a failed save.
    QCOMPARE(f->printer.printed, 0);
    // What the operator typed is still there.
    QCOMPARE(e("Edit18")->text(), QStringLiteral("12345"));
    QCOMPARE(e("Edit17")->text(), QStringLiteral("王小明"));
    QCOMPARE(e("Edit84")->text(), QStringLiteral("PB-1"));
    QCOMPARE(w<QPlainTextEdit>("Memo1")->toPlainText(), QStringLiteral("左后门有划痕"));
    QCOMPARE(w<PhotoSlot>("Image27")->bytes(), car);

    // The trigger is dropped so that the second save can insert the vehicle.
    if (midSave)
        QVERIFY(other.exec("DROP TRIGGER cut ON cheliangxinxi"));
    f->dialogs.calls.clear();
    // This save reconnects and writes the vehicle, one consignment record and the photo.
    save();
    QVERIFY2(f->dialogs.texts().contains(QStringLiteral("该车辆及车主有关信息保存成功，该车进入待租状态！  ")),
             qPrintable(f->dialogs.texts().join('|')));
    QCOMPARE(value("SELECT 车牌号码 || '|' || 车辆备注 FROM cheliangxinxi"), QStringLiteral("苏CA12345|左后门有划痕"));
    QCOMPARE(f->install.count("cunquchejilu"), 1);
    store::Query q(&f->window->database());
    q.setSelect(store::Select{"cheliangxinxi", {"车辆照片3"}});
    QVERIFY(q.open());
    QCOMPARE(q.blob("车辆照片3"), car);
}

QTEST_MAIN(TestRegistration)
#include "tst_registration.moc"
