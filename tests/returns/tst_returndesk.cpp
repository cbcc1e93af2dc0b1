/*
 * Drives the whole return desk through the application window. A plate is picked, the return
 * odometer is typed and confirmed, a settlement method is chosen, violations and damage are taken
 * from the catalogue, and the return is confirmed. After each step the tests check widget texts,
 * database rows, dialogs, printed pages and PDFs. Each test seeds its own rentals with addRental
 * in a fresh fixture, opens business panel 2 through open, and reaches widgets by object name
 * through w, e, box and radio. Fake dialogs consume queued answers, inputs and file names in the
 * order the desk asks, and a fake clock fixes the moments the desk stamps.
 */
#include "pdftext.h"
#include "analysisreport.h"
#include "appfixture.h"
#include "bigamount.h"
#include "modal.h"
#include "panelreset.h"
#include "photocommands.h"
#include "photoslot.h"
#include "returndesk.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

// One open rental with its vehicle, renter and alarm rows.
struct Rental {
    // The defaults make a 2-day daily rental: 200 a day, 300 km allowed per unit, 1 per excess km,
    // 20 per overtime hour and 500 prepaid, due exactly two days after the start.
    QString plate = QStringLiteral("苏CA12345");
    QString contract = QStringLiteral("【租】202403020001");
    QString renter = QStringLiteral("202403020001");
    QString unit = QStringLiteral("天");
    QString length = QStringLiteral("2");
    QString price = QStringLiteral("200");
    QString allowed = QStringLiteral("300");
    QString excessPrice = QStringLiteral("1");
    QString overtimePrice = QStringLiteral("20");
    QString prepaid = QStringLiteral("500");
    QString start = QStringLiteral("2024-03-02 09:30:00");
    QString due = QStringLiteral("2024-03-04 09:30:00");
    QString startOdometer = QStringLiteral("10000");
    // The licence and permit are marked as gone with the vehicle and the policy is not. The desk
    // shows this as CheckBox7 and CheckBox8 ticked and CheckBox10 clear.
    QString licence = QStringLiteral("是"), permit = QStringLiteral("是"), policy = QStringLiteral("否");
    QString name = QStringLiteral("李四");
};

} // namespace

class TestReturnDesk : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { f.reset(); }

    void plateListAndLoad();
    void documentsThatDidNotGo();
    void reopeningEmptiesTheDesk();
    void odometerConfirmation();
    void keys();
    void settlementFallsBackToNormal_data();
    void settlementFallsBackToNormal();
    void methodBeforeConfirmationIsRefused();
    void discount();
    void untickingOdometerWipesTheAccount();
    void unreadableTermComputesNothing();
    void violationsAndDamage();
    void catalogueEntries();
    void bigAmountCaption();
    void fullReturn();
    void checks_data();
    void checks();
    void cancelWritesNothing();
    void longRecordStoredVerbatim();
    void refusedWithoutOpenRental_data();
    void refusedWithoutOpenRental();
    void failingStatementWritesNothing();
    void reportPage_data();
    void reportPage();
    void reportFromToolbar();
    void screens_data();
    void screens();
    void filteredFieldsKeepTheirRule_data();
    void filteredFieldsKeepTheirRule();
    void returnEmptiesHeaderAndStatusPane();
    void returnStateHasNoDesignText();
    void duplicateCatalogueRowsStay();
    void unrepresentableFigureWritesNothing_data();
    void unrepresentableFigureWritesNothing();
    void unreadableStartOdometer_data();
    void unreadableStartOdometer();
    void messageIcons();
    void fieldsWithoutInputAreReadOnly();

private:
    // Every lookup goes by object name through the fixture, so renaming a widget in the desk
    // breaks the tests that use it.
    template <typename T> T* w(const char* name) { return f->find<T>(QString::fromLatin1(name)); }
    QLineEdit* e(const char* name) { return w<QLineEdit>(name); }
    QCheckBox* box(const char* name) { return w<QCheckBox>(name); }
    // Buttons are numbered from 1 while the desk's method index starts at 0: checking radio(4)
    // gives method() 3.
    QRadioButton* radio(int n) { return w<QRadioButton>(qPrintable(QStringLiteral("RadioButton%1").arg(n))); }
    // A failing query stops the whole run through qFatal rather than leaving a misleading empty
    // string.
    QString value(const QString& sql)
    {
        QVariant v;
        if (store::Status s = f->window->database().scalar(sql, {}, &v); !s)
            qFatal("%s", qPrintable(s.error()));
        return v.toString();
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        if (store::Status s = f->window->database().exec(sql, params); !s)
            qFatal("%s", qPrintable(s.error()));
    }
    void addRental(const Rental& r);
    void open();
    void pick(const QString& plate);
    // Picks the plate, types the odometer and confirms it at the given moment.
    void confirmReading(const QString& plate, const QString& reading, const QDateTime& at);
    void pickItem(int row, const QString& name, bool ok = true);
    // The columns of the rows where holds (every row when empty), joined by '|'.
    QString rowText(const QString& table, const QString& columns, const QString& where = {});

    std::unique_ptr<AppFixture> f;
    ReturnDesk* desk = nullptr;
    // Holds the PDFs written by the report tests; the directory goes away with the test object.
    QTemporaryDir dir;
};

void TestReturnDesk::init()
{
    // Set before the fixture is built, so the desk is created under the same locale on every
    // machine.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    f = std::make_unique<AppFixture>();
}

void TestReturnDesk::addRental(const Rental& r)
{
    // The vehicle's final reading is set to the rental's start reading.
    // failingStatementWritesNothing later checks that this value stays 10000.
    exec("INSERT INTO cheliangxinxi (车牌号码, 行驶证号, 运营证号, 保单证号, 汽车类型, 汽车品牌, 汽车型号, 车身主色, 发动机号, "
         "车辆备注, 状态, 当前合同编号, 当前租车人编号, 最终码表数字) VALUES (?, ?, 'YY-1', 'BD-1', '轿车', '大众', '桑塔纳', "
         "'白色', 'ENG-1', '左后门有划痕', 'RUNNING', ?, ?, ?)",
         {r.plate, r.plate, r.contract, r.renter, r.startOdometer});
    exec("INSERT INTO zucherenxinxi (租车人编号, 姓名, 性别, 身份证号, 驾驶证号, 联系电话, 本人手机) "
         "VALUES (?, ?, '男', '320811198001010011', 'JZ-9', '0517-1234567', '13900001111')",
         {r.renter, r.name});
    // The two rule columns are fixed at 6 and 30; plateListAndLoad reads the 6 back as
    // loaded().graceHours.
    exec("INSERT INTO zuchejilu (合同编号, 车牌号码, 租车人编号, 租车人姓名, 开走时间, 应回时间, 开始码表数, 行驶证_随车, "
         "运营证_随车, 保单证_随车, 计费单位, 租用时间, 单位计费, 规定里程, 超程单价, 超时单价, 预收租金, 规则_时, 规则_分) "
         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '6', '30')",
         {r.contract, r.plate, r.renter, r.name, r.start, r.due, r.startOdometer, r.licence, r.permit, r.policy, r.unit,
          r.length, r.price, r.allowed, r.excessPrice, r.overtimePrice, r.prepaid});
    // The alarm uses the due time and the plate. fullReturn and the failure tests rely on the
    // return deleting or keeping exactly this row.
    exec("INSERT INTO baojing (设定报警时间, 设定报警提示, 标志) VALUES (?, ?, '等待')", {r.due, r.plate});
}

void TestReturnDesk::open()
{
    // Opens business panel 2 and requires the return desk, named Panel23, to be visible, so every
    // later lookup finds its widgets.
    f->openBusiness(2);
    desk = f->find<ReturnDesk>("Panel23");
    QVERIFY(desk && desk->isVisible());
}

void TestReturnDesk::pick(const QString& plate)
{
    // setCurrentIndex alone does not emit activated, so the signal is sent by hand, the way a
    // user's choice would send it, to make the desk load the plate.
    QComboBox* plates = w<QComboBox>("ComboBox23");
    plates->setCurrentIndex(plates->findText(plate));
    QVERIFY(plates->currentIndex() >= 0);
    emit plates->activated(plates->currentIndex());
}

void TestReturnDesk::confirmReading(const QString& plate, const QString& reading, const QDateTime& at)
{
    pick(plate);
    e("Edit51")->setText(reading);
    // The clock is set before the tick, because the tick stamps the return time from it.
    f->clock.moment = at;
    box("CheckBox23")->setChecked(true);
}

void TestReturnDesk::pickItem(int row, const QString& name, bool ok)
{
    // Row 0 is the violation picker and row 1 the damage picker.
    QComboBox* picker = w<QComboBox>(row == 0 ? "ComboBox31" : "ComboBox32");
    picker->setCurrentIndex(picker->findText(name));
    QVERIFY2(picker->currentIndex() >= 0, qPrintable(name));
    // The answer is queued before the signal, because an accepted pick asks a yes/no question
    // first.
    f->dialogs.answers << ok;
    emit picker->activated(picker->currentIndex());
}

QString TestReturnDesk::rowText(const QString& table, const QString& columns, const QString& where)
{
    // Columns are split on spaces, so a column expression may contain none. IFNULL turns a NULL
    // into the text NULL, so NULL and empty stay distinguishable.
    QStringList parts;
    for (const QString& c : columns.split(QLatin1Char(' ')))
        parts << QStringLiteral("IFNULL(%1, 'NULL')").arg(c);
    const QString select = QStringLiteral("SELECT %1 FROM %2").arg(parts.join(QStringLiteral("||'|'||")), table);
    // With several matching rows the scalar read returns the first one only.
    return value(where.isEmpty() ? select : select + QStringLiteral(" WHERE ") + where);
}

// ---- intake ---------------------------------------------------------------------------------

void TestReturnDesk::plateListAndLoad()
{
    // A holds the licence and permit; b takes none of the three documents and is rented by the
    // hour.
    Rental a;
    addRental(a);
    // A second row of the same plate (the server keeps plates unique: file
    // only), and a vehicle in stock.
    if (!TempInstall::onServer())
        exec("INSERT INTO cheliangxinxi (车牌号码, 状态) VALUES ('苏CA12345', 'RUNNING')");
    exec("INSERT INTO cheliangxinxi (车牌号码, 状态) VALUES ('苏CB1', 'WAITTING')");
    Rental b;
    b.plate = QStringLiteral("苏CD777");
    b.contract = QStringLiteral("【租】202403020002");
    b.renter = QStringLiteral("202403020002");
    b.unit = QStringLiteral("时");
    b.licence = b.permit = b.policy = QStringLiteral("否");
    addRental(b);
    open();
    QComboBox* plates = w<QComboBox>("ComboBox23");
    // Only the two RUNNING rentals are listed: the duplicate plate row appears once and the
    // WAITTING vehicle not at all.
    QCOMPARE(plates->count(), 2);
    QCOMPARE(plates->currentIndex(), -1);
    // Until a plate is picked, the return, method and deduction groups stay disabled.
    QVERIFY(!w<QGroupBox>("GroupBox_returned")->isEnabled());
    QVERIFY(!w<QGroupBox>("GroupBox_method")->isEnabled());
    QVERIFY(!w<QGroupBox>("GroupBox_deductions")->isEnabled());

    pick(a.plate);
    // Loading a plate asks for the return reading with a single prompt.
    QCOMPARE(f->dialogs.calls.size(), 1);
    QCOMPARE(f->dialogs.calls[0].title, QStringLiteral("特别提示"));
    QCOMPARE(f->dialogs.calls[0].text, QStringLiteral("请录入码表数！   "));
    QVERIFY(e("Edit51")->isEnabled() && w<QGroupBox>("GroupBox_returned")->isEnabled());
    const std::pair<const char*, const char*> shown[] = {
        {"Edit43", "轿车"},    {"Edit44", "大众"},   {"Edit45", "桑塔纳"}, {"Edit46", "白色"},
        {"Edit47", "ENG-1"},   {"Edit40", "苏CA12345"}, {"Edit41", "YY-1"}, {"Edit39", "BD-1"},
        {"Edit42", "10000"},   {"Edit58", "2024-03-02 09:30:00"}, {"Edit115", "2024-03-04 09:30:00"},
        {"Edit52", "李四"},    {"Edit57", "男"},     {"Edit53", "320811198001010011"}, {"Edit54", "JZ-9"},
        {"Edit55", "0517-1234567"}, {"Edit56", "13900001111"}, {"Edit49", "苏CA12345"}, {"Edit50", "YY-1"},
        {"Edit48", "BD-1"}, {"Edit51", ""}, {"Edit10", "0"}, {"Edit171", "0"}, {"Edit155", "0"}};
    for (const auto& [name, text] : shown)
        QVERIFY2(e(name)->text() == QString::fromUtf8(text), name);
    QCOMPARE(w<QPlainTextEdit>("Memo11")->toPlainText(), QStringLiteral("左后门有划痕"));
    QVERIFY(box("CheckBox7")->isChecked() && box("CheckBox8")->isChecked() && !box("CheckBox10")->isChecked());
    QCOMPARE(desk->loaded().contract, a.contract);
    QCOMPARE(desk->loaded().unit, QStringLiteral("天"));
    QCOMPARE(desk->loaded().excessPrice, QStringLiteral("1"));
    QCOMPARE(desk->loaded().graceHours, QStringLiteral("6"));
    // No photos were stored, so both slots hold the install's placeholder images.
    photos::Placeholders ph(f->install.dataPath());
    QCOMPARE(w<PhotoSlot>("Image6")->bytes(), ph.person());
    QCOMPARE(w<PhotoSlot>("Image35")->bytes(), ph.vehicle());

    // Picking another plate reloads everything and resets the amounts.
    e("Edit51")->setText("10500");
    box("CheckBox23")->setChecked(true);
    // Normal settlement gives 2 days × 200 = 400 as the amount.
    radio(4)->setChecked(true);
    QCOMPARE(e("Edit10")->text(), QStringLiteral("400"));
    pick(b.plate);
    QCOMPARE(e("Edit42")->text(), QStringLiteral("10000"));
    QCOMPARE(desk->loaded().unit, QStringLiteral("时"));
    // Picking b drops the previous method, unticks the reading confirmation and zeroes the
    // amounts, so no figure from a into b's account.
    QCOMPARE(desk->method(), -1);
    QVERIFY(!box("CheckBox23")->isChecked());
    for (const char* name : {"Edit10", "Edit111", "Edit8", "Edit23"})
        QCOMPARE(e(name)->text(), QStringLiteral("0"));
    QVERIFY(!box("CheckBox7")->isChecked());
}

void TestReturnDesk::documentsThatDidNotGo()
{
    Rental r;
    r.licence = r.permit = r.policy = QStringLiteral("否");
    addRental(r);
    open();
    pick(r.plate);
    // Clears the reading prompt from the pick, so only the three reminders remain.
    f->dialogs.calls.clear();
    for (const char* name : {"CheckBox9", "CheckBox11", "CheckBox12"}) {
        // Each document went without the vehicle, so ticking its return box is undone at once and
        // a reminder appears.
        box(name)->setChecked(true);
        QVERIFY(!box(name)->isChecked());
    }
    QCOMPARE(f->dialogs.texts(), (QStringList{"行驶证没有随车，请仔细核对！   ", "运营证没有随车，请仔细核对！   ",
                                              "保单证没有随车，请仔细核对！   "}));
    for (const FakeDialogs::Call& c : f->dialogs.calls)
        QCOMPARE(c.title, QStringLiteral("友情提醒"));
}

void TestReturnDesk::reopeningEmptiesTheDesk()
{
    Rental r;
    addRental(r);
    open();
    confirmReading(r.plate, "10500", QDateTime(QDate(2024, 3, 4), QTime(9, 0, 0)));
    box("CheckBox25")->setChecked(true);
    pickItem(0, "闯红灯");
    radio(4)->setChecked(true);
    // Switching to business 0 and back must clear every trace of the half-done return.
    f->openBusiness(0);
    open();
    QCOMPARE(desk->method(), -1);
    QVERIFY(!box("CheckBox23")->isChecked() && !box("CheckBox25")->isChecked());
    // The reading field is empty, writable again, and disabled until a plate is picked.
    QVERIFY(e("Edit51")->text().isEmpty() && !e("Edit51")->isReadOnly() && !e("Edit51")->isEnabled());
    QVERIFY(w<QPlainTextEdit>("Memo7")->toPlainText().isEmpty());
    QVERIFY(w<QComboBox>("ComboBox23")->currentText().isEmpty());
    // Only the one rental of this test is listed, and nothing is selected.
    QCOMPARE(w<QComboBox>("ComboBox23")->count(), 1);
    QVERIFY(desk->loaded().contract.isEmpty());
    for (const char* name : {"GroupBox_returned", "GroupBox_method", "GroupBox_deductions", "GroupBox_final"})
        QVERIFY2(!w<QGroupBox>(name)->isEnabled(), name);
    // The violation picker is still bound to its popup menu after the reset.
    QCOMPARE(panels::menuOf(w<QComboBox>("ComboBox31"))->objectName(), QStringLiteral("PopupMenu4"));
}

void TestReturnDesk::odometerConfirmation()
{
    Rental r;
    addRental(r);
    open();
    pick(r.plate);
    f->dialogs.calls.clear();
    // An empty reading cannot be confirmed.
    box("CheckBox23")->setChecked(true);
    QCOMPARE(f->dialogs.texts(), QStringList{"码表指数没有输入，不能结算！   "});
    QVERIFY(!box("CheckBox23")->isChecked());
    // A reading equal to the start reading, 10000, is refused as wrong and leaves no return time.
    e("Edit51")->setText("10000");
    box("CheckBox23")->setChecked(true);
    QCOMPARE(f->dialogs.texts().last(), QStringLiteral("码表数字有误，请仔细核对！   "));
    QVERIFY(!box("CheckBox23")->isChecked());
    QVERIFY(e("Edit59")->text().isEmpty());

    // 700 km over the allowance of 600 and 3 h 20 min late.
    e("Edit51")->setText("11300");
    // 11300 − 10000 = 1300 km against 2 × 300 = 600 allowed gives 700 excess, and at 1 per km that
    // costs 700. From the 09:30 due time to 12:50:05, 3 h 20 min counts as 3 hours, and 3 × 20 =
    // 60.
    f->clock.moment = QDateTime(QDate(2024, 3, 4), QTime(12, 50, 5));
    box("CheckBox23")->setChecked(true);
    QVERIFY(box("CheckBox23")->isChecked());
    QCOMPARE(e("Edit59")->text(), QStringLiteral("2024-03-04 12:50:05"));
    QCOMPARE(e("Edit148")->text(), QStringLiteral("超程、超时"));
    const std::pair<const char*, const char*> basic[] = {{"Edit111", "400"}, {"Edit60", "700"}, {"Edit61", "700"},
                                                         {"Edit62", "3"},    {"Edit63", "60"},  {"Edit8", "500"}};
    for (const auto& [name, text] : basic)
        QVERIFY2(e(name)->text() == QString::fromUtf8(text), name);
    // Confirming locks the reading, opens the method, final and deduction groups, and closes the
    // basic group.
    QVERIFY(e("Edit51")->isReadOnly());
    QVERIFY(w<QGroupBox>("GroupBox_method")->isEnabled() && w<QGroupBox>("GroupBox_final")->isEnabled()
            && w<QGroupBox>("GroupBox_deductions")->isEnabled());
    QVERIFY(!w<QGroupBox>("GroupBox_basic")->isEnabled());

    // The marker opens no keyboard once the reading is locked.
    QTest::mousePress(w<QWidget>("Shape8"), Qt::RightButton);
    // No external program is started for the right-clicked marker.
    QVERIFY(f->shell.started.isEmpty());
}

void TestReturnDesk::keys()
{
    Rental r;
    addRental(r);
    open();
    pick(r.plate);
    f->dialogs.calls.clear();
    QLineEdit* reading = e("Edit51");
    reading->setFocus();
    // The letter is dropped with a beep, leaving only the digits.
    QTest::keyClicks(reading, "12a3");
    QCOMPARE(reading->text(), QStringLiteral("123"));
    QCOMPARE(f->dialogs.texts("beep").size(), 1);
    reading->setText("9999999999");
    // Enter in the reading asks the operator to confirm the digits instead of confirming them.
    QTest::keyClick(reading, Qt::Key_Return);
    QCOMPARE(f->dialogs.texts(), QStringList{"请确认数字准确并认可！"});
    QTest::keyClick(box("CheckBox23"), Qt::Key_Return);
    QVERIFY(box("CheckBox23")->isChecked());
    // 9999999999 − 10000 = 9999989999 km driven, minus the 600 allowed, gives 9999989399 excess.
    QCOMPARE(e("Edit60")->text(), QStringLiteral("9999989399"));
    // Enter on a settlement method runs the confirmation's checks.
    QTest::keyClick(radio(4), Qt::Key_Return);
    QCOMPARE(f->dialogs.texts().last(), QStringLiteral("没有结算，不能处理，请仔细审核！  "));
    // Enter on a document box ticks it.
    QTest::keyClick(box("CheckBox9"), Qt::Key_Return);
    QVERIFY(box("CheckBox9")->isChecked());
}

void TestReturnDesk::settlementFallsBackToNormal_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("message");
    QTest::newRow("超程 without excess") << 1 << " 呵呵，没有超程，请采用其他结算方式！    ";
    QTest::newRow("超时 without overtime") << 2 << " 呵呵，没有超时，请采用其他结算方式！    ";
    QTest::newRow("续租 without overtime") << 3 << " 呵呵，没有超时谈不上续租，请采用其他结算方式！    ";
}

// 10600 gives exactly the 600 km allowed, and the return is stamped at the due time, so there is
// neither excess nor overtime. Each special method is refused with its own message and normal
// settlement is chosen instead.
void TestReturnDesk::settlementFallsBackToNormal()
{
    QFETCH(int, method);
    QFETCH(QString, message);
    Rental r;
    addRental(r);
    open();
    confirmReading(r.plate, "10600", QDateTime(QDate(2024, 3, 4), QTime(9, 30, 0)));
    f->dialogs.calls.clear();
    radio(method)->setChecked(true);
    QCOMPARE(f->dialogs.texts(), QStringList{message});
    QVERIFY(radio(4)->isChecked());
    QCOMPARE(desk->method(), 3);
    // Normal settlement gives 400, and 500 − 400 = 100 comes back. The discount box is ticked and
    // its field locked.
    QCOMPARE(e("Edit10")->text(), QStringLiteral("400"));
    QCOMPARE(e("Edit23")->text(), QStringLiteral("400"));
    QCOMPARE(e("Edit38")->text(), QStringLiteral("100"));
    QVERIFY(box("CheckBox24")->isChecked());
    QVERIFY(e("Edit155")->isReadOnly());
}

void TestReturnDesk::methodBeforeConfirmationIsRefused()
{
    Rental r;
    addRental(r);
    open();
    pick(r.plate);
    f->dialogs.calls.clear();
    // The group is enabled by hand to reach a button that the desk keeps disabled until the
    // reading is confirmed.
    w<QGroupBox>("GroupBox_method")->setEnabled(true);
    radio(4)->setChecked(true);
    QCOMPARE(f->dialogs.texts(), QStringList{"请检查码表指数是否正确采集并得到确认！   "});
    QCOMPARE(desk->method(), -1);
}

void TestReturnDesk::discount()
{
    Rental r;
    addRental(r);
    open();
    // 3 days 4 hours: a renewal of 3 days, 1000 km driven.
    confirmReading(r.plate, "11000", QDateTime(QDate(2024, 3, 5), QTime(13, 30, 0)));
    radio(3)->setChecked(true);
    const std::pair<const char*, const char*> renewal[] = {
        {"Edit111", "600"}, {"Edit60", "100"}, {"Edit61", "100"}, {"Edit62", "4"}, {"Edit63", "80"},
        {"Edit10", "700"},  {"Edit23", "700"}, {"Edit31", "200"}, {"Edit38", "0"}, {"Edit155", "0"}};
    for (const auto& [name, text] : renewal)
        QVERIFY2(e(name)->text() == QString::fromUtf8(text), name);

    // Open the discount, type it, lock it.
    box("CheckBox24")->setChecked(false);
    QVERIFY(!e("Edit155")->isReadOnly());
    QCOMPARE(e("Edit10")->text(), QStringLiteral("700"));
    e("Edit155")->setText("900");
    // Locking the 900 discount gives 700 − 900 = −200 as the account, nothing to add, and 500 +
    // 200 = 700 to refund, while the 700 amount stays.
    box("CheckBox24")->setChecked(true);
    QVERIFY(e("Edit155")->isReadOnly());
    QCOMPARE(e("Edit23")->text(), QStringLiteral("-200"));
    QCOMPARE(e("Edit31")->text(), QStringLiteral("0"));
    QCOMPARE(e("Edit38")->text(), QStringLiteral("700"));
    QCOMPARE(e("Edit10")->text(), QStringLiteral("700"));
    // Withdrawn: the saved account comes back.
    box("CheckBox24")->setChecked(false);
    QCOMPARE(e("Edit23")->text(), QStringLiteral("700"));
    QCOMPARE(e("Edit31")->text(), QStringLiteral("200"));
    QCOMPARE(e("Edit155")->text(), QStringLiteral("0"));
    // Another method recomputes from the basic charges.
    radio(1)->setChecked(true);
    QCOMPARE(e("Edit111"), e("Edit111"));
    QCOMPARE(e("Edit111")->text(), QStringLiteral("400"));
    QCOMPARE(e("Edit10")->text(), QStringLiteral("800")); // 400 + 400 km
}

void TestReturnDesk::untickingOdometerWipesTheAccount()
{
    Rental r;
    addRental(r);
    open();
    // 900 km driven, and 11:00 against the 09:30 due time.
    confirmReading(r.plate, "10900", QDateTime(QDate(2024, 3, 4), QTime(11, 0, 0)));
    box("CheckBox25")->setChecked(true);
    pickItem(0, "闯红灯");
    radio(2)->setChecked(true);
    QCOMPARE(e("Edit23")->text(), QStringLiteral("640")); // 400 + 2 h x 20 + 200
    // Unticking the reading zeroes every amount, clears the return time and state, unlocks the
    // reading and disables the methods.
    box("CheckBox23")->setChecked(false);
    QCOMPARE(desk->method(), -1);
    for (const char* name : {"Edit10", "Edit23", "Edit31", "Edit38", "Edit171", "Edit172", "Edit111", "Edit62"})
        QVERIFY2(e(name)->text() == QStringLiteral("0"), name);
    QVERIFY(e("Edit59")->text().isEmpty() && e("Edit148")->text().isEmpty());
    QVERIFY(!box("CheckBox24")->isChecked());
    QVERIFY(!e("Edit51")->isReadOnly());
    QVERIFY(!w<QGroupBox>("GroupBox_method")->isEnabled());
    // Leaving an emptied reading unticks the confirmation as well.
    box("CheckBox23")->setChecked(true);
    e("Edit51")->setReadOnly(false);
    e("Edit51")->clear();
    // Called directly as the slot run when focus leaves the reading: an empty reading drops the
    // confirmation.
    desk->Edit51Exit();
    QVERIFY(!box("CheckBox23")->isChecked());
}

void TestReturnDesk::unreadableTermComputesNothing()
{
    Rental r;
    // An empty term cannot be read as a whole number, so the desk must stop before stamping or
    // computing anything.
    r.length.clear();
    addRental(r);
    open();
    pick(r.plate);
    f->dialogs.calls.clear();
    e("Edit51")->setText("10500");
    box("CheckBox23")->setChecked(true);
    QCOMPARE(f->dialogs.texts(), QStringList{"租车记录的“租用时间”（）不是整数，无法计算，请核对！   "});
    QVERIFY(!box("CheckBox23")->isChecked());
    QVERIFY(e("Edit59")->text().isEmpty());
    QCOMPARE(e("Edit111")->text(), QStringLiteral("0"));
    QVERIFY(!w<QGroupBox>("GroupBox_method")->isEnabled());
}

// ---- violations and damage -------------------------------------------------------------------

void TestReturnDesk::violationsAndDamage()
{
    Rental r;
    addRental(r);
    open();
    confirmReading(r.plate, "10500", QDateTime(QDate(2024, 3, 4), QTime(9, 0, 0)));
    radio(4)->setChecked(true);
    box("CheckBox25")->setChecked(true);
    box("CheckBox36")->setChecked(true);
    // The seeded catalogue holds four violations and four damage items.
    QCOMPARE(w<QComboBox>("ComboBox31")->count(), 4);
    QCOMPARE(w<QComboBox>("ComboBox32")->count(), 4);
    f->dialogs.calls.clear();
    pickItem(0, "闯红灯");
    QCOMPARE(f->dialogs.texts("question"), QStringList{"请确定该违章事项吗？    "});
    QCOMPARE(desk->method(), -1); // an accepted pick invalidates the account
    QCOMPARE(e("Edit10")->text(), QStringLiteral("0"));
    // The same name may be picked again; each accepted pick adds its amount and a line to the
    // record.
    pickItem(0, "闯红灯");
    pickItem(0, "违章停车", false); // cancelled
    // Edit169 shows 100 after the cancelled pick, while the total keeps only the two accepted
    // picks, 2 × 200 = 400.
    QCOMPARE(e("Edit169")->text(), QStringLiteral("100"));
    QCOMPARE(e("Edit171")->text(), QStringLiteral("400"));
    pickItem(1, "后视镜损坏");
    QCOMPARE(e("Edit172")->text(), QStringLiteral("200"));
    QCOMPARE(w<QPlainTextEdit>("Memo7")->toPlainText(),
             QStringLiteral("违章：闯红灯,扣代交款：200元\n违章：闯红灯,扣代交款：200元\n车损：后视镜损坏,扣维修款：200元"));
    radio(4)->setChecked(true);
    QCOMPARE(e("Edit23")->text(), QStringLiteral("1000")); // 400 + 400 + 200
    // 1000 − 500 prepaid = 500 is to be added.
    QCOMPARE(e("Edit31")->text(), QStringLiteral("500"));

    // Unticking the violations keeps the damage lines.
    box("CheckBox25")->setChecked(false);
    QCOMPARE(w<QPlainTextEdit>("Memo7")->toPlainText(), QStringLiteral("车损：后视镜损坏,扣维修款：200元"));
    QCOMPARE(e("Edit171")->text(), QStringLiteral("0"));
    QCOMPARE(e("Edit172")->text(), QStringLiteral("200"));
    // With its box unticked, the violation picker is emptied and any violation account is dropped.
    QCOMPARE(w<QComboBox>("ComboBox31")->count(), 0);
    QCOMPARE(desk->method(), -1);

    // A name deleted meanwhile changes nothing.
    exec("DELETE FROM weizhang WHERE 违章名称 = '车门凹陷'");
    f->dialogs.calls.clear();
    pickItem(1, "车门凹陷");
    // The pick is checked against the catalogue table, not against the picker's stale list, so no
    // question is asked and the total stays.
    QCOMPARE(f->dialogs.texts(), QStringList{"“车门凹陷”不在车损目录中，请重新选择！   "});
    QVERIFY(f->dialogs.texts("question").isEmpty());
    QCOMPARE(e("Edit172")->text(), QStringLiteral("200"));
    QCOMPARE(e("Edit170")->text(), QStringLiteral("200")); // the last accepted pick's amount
}

void TestReturnDesk::catalogueEntries()
{
    Rental r;
    addRental(r);
    open();
    confirmReading(r.plate, "10500", QDateTime(QDate(2024, 3, 4), QTime(9, 0, 0)));
    box("CheckBox25")->setChecked(true);
    QComboBox* violations = w<QComboBox>("ComboBox31");
    QComboBox* damage = w<QComboBox>("ComboBox32");
    f->dialogs.calls.clear();

    // Missing name, missing amount.
    desk->N44Click();
    e("Edit169")->clear();
    violations->setEditText("逆行");
    desk->N44Click();
    QCOMPARE(f->dialogs.texts(), (QStringList{" 请添加违章内容！    ", " 请添加违章处罚金额！    "}));
    // Eight rows, the four violations and four damage items that were seeded, so neither click
    // added one.
    QCOMPARE(value("SELECT COUNT(*) FROM weizhang"), QStringLiteral("8"));

    // A new name by Enter in the amount field; leading zeros dropped.
    f->dialogs.calls.clear();
    e("Edit169")->setText("0150");
    e("Edit169")->setFocus();
    QTest::keyClick(e("Edit169"), Qt::Key_Return);
    QCOMPARE(f->dialogs.texts(), QStringList{" 添加成功，请选择使用！    "});
    QCOMPARE(f->dialogs.calls.last().kind, QStringLiteral("beep"));
    // Type 0 marks a violation; the typed 0150 is stored as 150.
    QCOMPARE(rowText("weizhang", "类型 金额", "违章名称 = '逆行'"), QStringLiteral("0|150"));
    QVERIFY(violations->findText("逆行") >= 0);
    // After adding, the amount returns to 0 and the picker's text is cleared.
    QCOMPARE(e("Edit169")->text(), QStringLiteral("0"));
    QVERIFY(violations->currentText().isEmpty());

    // Re-pricing an existing violation; the next pick uses the new amount.
    violations->setEditText("闯红灯");
    e("Edit169")->setText("250");
    desk->N44Click();
    pickItem(0, "闯红灯");
    QCOMPARE(e("Edit171")->text(), QStringLiteral("250"));

    // A violation name typed as damage turns the row into a damage item.
    damage->setEditText("闯红灯");
    e("Edit170")->setText("300");
    desk->N45Click();
    QCOMPARE(value("SELECT COUNT(*) FROM weizhang WHERE 违章名称 = '闯红灯'"), QStringLiteral("1"));
    // The same row is updated to type 1 with the damage amount, rather than a second row being
    // added.
    QCOMPARE(rowText("weizhang", "类型 金额", "违章名称 = '闯红灯'"), QStringLiteral("1|300"));
    QCOMPARE(damage->count(), 0); // damage row not ticked: its list is emptied

    // Quotes and SQL text are a name like any other.
    const QString odd = QStringLiteral("x'); DROP TABLE weizhang; --");
    violations->setEditText(odd);
    e("Edit169")->setText("5");
    desk->N44Click();
    // The name is stored as text; in the check query the quote is doubled so the literal matches
    // it.
    QCOMPARE(value(QStringLiteral("SELECT 金额 FROM weizhang WHERE 违章名称 = 'x''); DROP TABLE weizhang; --'")),
             QStringLiteral("5"));
    pickItem(0, odd);
    QVERIFY(w<QPlainTextEdit>("Memo7")->toPlainText().endsWith(QStringLiteral("违章：") + odd + QStringLiteral(",扣代交款：5元")));

    // Delete with an empty picker removes only entries with an empty name.
    exec("INSERT INTO weizhang (类型, 违章名称, 金额) VALUES ('0', '', '1')");
    violations->setCurrentIndex(-1);
    violations->clearEditText();
    desk->N29Click();
    QCOMPARE(value("SELECT COUNT(*) FROM weizhang WHERE 违章名称 = ''"), QStringLiteral("0"));
    // Ten rows: the eight seeded, the added name and the odd name, after the one empty-named row
    // was removed.
    QCOMPARE(value("SELECT COUNT(*) FROM weizhang"), QStringLiteral("10"));
    violations->setEditText("违章停车");
    desk->N29Click();
    QCOMPARE(value("SELECT COUNT(*) FROM weizhang WHERE 违章名称 = '违章停车'"), QStringLiteral("0"));
    QCOMPARE(violations->findText("违章停车"), -1);

    // The menus are bound to the pickers and amount fields.
    QCOMPARE(panels::menuOf(violations)->objectName(), QStringLiteral("PopupMenu4"));
    QCOMPARE(panels::menuOf(e("Edit170"))->objectName(), QStringLiteral("PopupMenu5"));
}

void TestReturnDesk::bigAmountCaption()
{
    Rental r;
    addRental(r);
    open();
    confirmReading(r.plate, "10500", QDateTime(QDate(2024, 3, 4), QTime(9, 0, 0)));
    box("CheckBox25")->setChecked(true);
    pickItem(0, "闯红灯");
    QString caption, amount;
    // The callback runs when the modal window opens and closes it, so the click below returns.
    whenModal([&](QWidget* window) {
        auto* big = qobject_cast<BigAmountWindow*>(window);
        if (big) {
            caption = big->captionText();
            amount = big->amountText();
        }
        window->close();
    });
    // Clicking the violation total label shows it enlarged with its caption; the 200 is the single
    // violation picked.
    QTest::mouseClick(w<QLabel>("Label167"), Qt::LeftButton);
    QCOMPARE(caption, QStringLiteral("应收违章"));
    QCOMPARE(amount, QStringLiteral("RMB【200】元"));
}

// ---- confirmation --------------------------------------------------------------------------------

void TestReturnDesk::fullReturn()
{
    Rental r;
    addRental(r);
    Rental other; // another rental due at the same moment, and one due later
    other.plate = QStringLiteral("苏CE9");
    other.contract = QStringLiteral("【租】202403020002");
    other.renter = QStringLiteral("202403020002");
    addRental(other);
    // An alarm due later, belonging to no rental, which the return must not touch.
    exec("INSERT INTO baojing (设定报警时间, 设定报警提示, 标志) VALUES ('2024-03-09 10:00:00', 'x', '等待')");
    open();
    // Counts how often the desk reports that the alarm table changed.
    QSignalSpy alarms(desk, &DeskPanel::alarmsChanged);

    // 10900 gives 300 km over the 600 allowed, and 11:45:30 is 2 h 15 min past the due time,
    // counted as 2 hours.
    confirmReading(r.plate, "10900", QDateTime(QDate(2024, 3, 4), QTime(11, 45, 30)));
    box("CheckBox9")->setChecked(true);
    box("CheckBox11")->setChecked(true);
    box("CheckBox36")->setChecked(true);
    pickItem(1, "前保险杠刮擦");
    radio(2)->setChecked(true); // 400 + 2 h x 20 + 300 damage
    box("CheckBox24")->setChecked(false);
    e("Edit155")->setText("40");
    box("CheckBox24")->setChecked(true);
    // Overtime settlement 400 + 2 × 20 = 440, plus 300 damage, minus the locked 40 discount, gives
    // 700.
    QCOMPARE(e("Edit23")->text(), QStringLiteral("700"));

    f->dialogs.calls.clear();
    f->dialogs.answers << true << true << false; // consent, print, no second copy
    f->clock.moment = QDateTime(QDate(2024, 3, 4), QTime(11, 52, 0));
    // The toolbar button runs the same confirmation as the desk's button.
    QTest::mouseClick(f->find<QToolButton>("SpeedButton4"), Qt::LeftButton);

    QCOMPARE(f->dialogs.texts("question"),
             (QStringList{"结算数据双方都同意吗？确定终止租赁关系并还车吗？   ",
                          "打印分析报告吗？（请确定打印机安装正确并有A4纸张！）    ", "需要打印第二份吗？    "}));
    QCOMPARE(f->dialogs.texts(), (QStringList{"请收回行驶证！    ", "请收回运营证！    ",
                                              "此次租车业务完成！租借合同终止，欢迎再来！  "}));
    QCOMPARE(f->printer.printed, 1);
    // One change notice for the single successful return.
    QCOMPARE(alarms.count(), 1);

    // The vehicle is back in stock at 10900, with no renter and no contract.
    QCOMPARE(rowText("cheliangxinxi", "状态 最终码表数字 当前租车人编号 当前合同编号", "车牌号码 = '苏CA12345'"),
             QStringLiteral("WAITTING|10900||"));
    // The stored figures follow the account: 440 due and 700 received, 700 − 500 = 200 to add,
    // nothing to refund. The return time comes from the reading's tick and the settlement time
    // from the clock at the click.
    QCOMPARE(rowText("zuchejilu",
                     "行驶证_交回 运营证_交回 保单证_交回 超限里程 超程计费 超限时间 超时计费 优惠金额 违章扣款 车损扣款 "
                     "应收租金 实收租金 应补租金 应退押金 结束码表数 归还时间 说明事项 结算时间",
                     "合同编号 = '【租】202403020001'"),
             QStringLiteral("是|是|NULL|300|300|2|40|40|0|300|440|700|200|0|10900|2024-03-04 11:45:30|"
                            "车损：前保险杠刮擦,扣维修款：300元|2024-03-04 11:52:00"));
    // The return deleted the alarms of its due time; the rebuild that follows
    // puts back the one of the other rental still open at that time, and the
    // later one stays.
    QCOMPARE(value("SELECT group_concat(t) FROM (SELECT 设定报警时间 AS t FROM baojing ORDER BY t)"),
             QStringLiteral("2024-03-04 09:30:00,2024-03-09 10:00:00"));
    // The other rental is untouched.
    QCOMPARE(rowText("cheliangxinxi", "状态", "车牌号码 = '苏CE9'"), QStringLiteral("RUNNING"));

    // The desk is empty and the vehicle left the list.
    QComboBox* plates = w<QComboBox>("ComboBox23");
    // Only the other rental remains listed, and the desk holds no plate, record, method or ticks.
    QCOMPARE(plates->count(), 1);
    QCOMPARE(plates->itemText(0), QStringLiteral("苏CE9"));
    QVERIFY(plates->currentText().isEmpty());
    QVERIFY(e("Edit40")->text().isEmpty());
    QVERIFY(w<QPlainTextEdit>("Memo7")->toPlainText().isEmpty());
    QCOMPARE(desk->method(), -1);
    QVERIFY(!box("CheckBox9")->isChecked());
    // The damage picker keeps its popup menu after the return empties the desk.
    QCOMPARE(panels::menuOf(w<QComboBox>("ComboBox32"))->objectName(), QStringLiteral("PopupMenu5"));
}

void TestReturnDesk::checks_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The focus column names the widget that must hold focus after the refusal; an empty entry
    // means none is checked.
    QTest::newRow("no plate") << "plate" << "请确定车辆，并以车牌号作为还车的主要依据！  " << "ComboBox23";
    QTest::newRow("no licence number") << "licence" << "请确定车辆，并以车牌号作为还车的主要依据！  " << "ComboBox23";
    QTest::newRow("reading not confirmed") << "reading" << "请认真填写还车时的码表数并确认！  " << "Edit51";
    QTest::newRow("no method") << "method" << "没有结算，不能处理，请仔细审核！  " << "";
    QTest::newRow("licence not returned") << "CheckBox9" << "行驶证没有交回，请核对！    " << "CheckBox9";
    QTest::newRow("permit not returned") << "CheckBox11" << "运营证没有交回，请核对！    " << "CheckBox11";
    QTest::newRow("policy not returned") << "CheckBox12" << "保单证没有交回，请核对！   " << "CheckBox12";
}

void TestReturnDesk::checks()
{
    QFETCH(QString, step);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Rental r;
    // The policy went too, so its return box CheckBox12 must be ticked like the other two.
    r.policy = QStringLiteral("是");
    addRental(r);
    open();
    // The window must be active, or QApplication would report no focus widget to compare.
    f->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->window.get()));
    if (step != "plate") {
        confirmReading(r.plate, "10500", QDateTime(QDate(2024, 3, 4), QTime(9, 0, 0)));
        if (step == "licence")
            e("Edit40")->clear();
        if (step == "reading")
            box("CheckBox23")->setChecked(false);
        // A method is chosen in every step but the no-method and unconfirmed-reading ones.
        if (step != "method" && step != "reading")
            radio(4)->setChecked(true);
        // For the document steps, every box except the named one is ticked, so only that document
        // fails.
        for (const char* name : {"CheckBox9", "CheckBox11", "CheckBox12"})
            if (step.startsWith("CheckBox") && step != name)
                box(name)->setChecked(true);
    }
    f->dialogs.calls.clear();
    // confirm runs the checks before any question is asked, so a refusal must show exactly its one
    // message.
    desk->confirm();
    QCOMPARE(f->dialogs.texts(), QStringList{message});
    QVERIFY(f->dialogs.texts("question").isEmpty());
    if (!focus.isEmpty())
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(rowText("cheliangxinxi", "状态", "车牌号码 = '苏CA12345'"), QStringLiteral("RUNNING"));
}

void TestReturnDesk::cancelWritesNothing()
{
    Rental r;
    addRental(r);
    open();
    confirmReading(r.plate, "10500", QDateTime(QDate(2024, 3, 4), QTime(9, 0, 0)));
    box("CheckBox9")->setChecked(true);
    box("CheckBox11")->setChecked(true);
    radio(4)->setChecked(true);
    f->dialogs.calls.clear();
    // The consent question is answered no: the desk must write nothing, show no message and keep
    // its account and plate.
    f->dialogs.answers << false;
    desk->Button26Click();
    QCOMPARE(f->dialogs.texts("question").size(), 1);
    QVERIFY(f->dialogs.texts().isEmpty());
    QCOMPARE(rowText("cheliangxinxi", "状态 当前合同编号"), QStringLiteral("RUNNING|【租】202403020001"));
    QCOMPARE(rowText("zuchejilu", "归还时间 结算时间"), QStringLiteral("NULL|NULL"));
    QCOMPARE(value("SELECT COUNT(*) FROM baojing"), QStringLiteral("1"));
    QCOMPARE(e("Edit10")->text(), QStringLiteral("400"));
    QCOMPARE(w<QComboBox>("ComboBox23")->currentText(), r.plate);
}

void TestReturnDesk::longRecordStoredVerbatim()
{
    Rental r;
    r.licence = r.permit = QStringLiteral("否");
    addRental(r);
    open();
    confirmReading(r.plate, "10500", QDateTime(QDate(2024, 3, 4), QTime(9, 0, 0)));
    radio(4)->setChecked(true);
    QStringList lines;
    // 3000 lines, each with a 4-byte character, make a record far longer than any field on screen;
    // it must come back from the table unchanged.
    for (int i = 0; i < 3000; ++i)
        lines << QStringLiteral("车损：𠀀划痕%1,扣维修款：%1元").arg(i);
    const QString record = lines.join(QLatin1Char('\n'));
    w<QPlainTextEdit>("Memo7")->setPlainText(record);
    f->dialogs.answers << true << false; // consent, no report
    desk->Button26Click();
    QCOMPARE(value("SELECT 说明事项 FROM zuchejilu"), record);
}

void TestReturnDesk::refusedWithoutOpenRental_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    // A contract number stored twice: the server's unique index refuses it.
    QTest::addColumn<bool>("fileOnly");
    // Each change damages the open rental after the desk has loaded it. The return must then
    // refuse with a message that names the plate or contract, and ask no question.
    QTest::newRow("vehicle holds no contract number")
        << "UPDATE cheliangxinxi SET 当前合同编号 = ''" << "车辆苏CA12345没有当前合同编号，不能还车，请核对！   " << false;
    QTest::newRow("rental already closed") << "UPDATE zuchejilu SET 归还时间 = '2024-03-03 10:00:00'"
                                           << "找不到合同编号为【租】202403020001的未结束租车记录，不能还车，请核对！   "
                                           << false;
    QTest::newRow("two open rentals of that number")
        << "INSERT INTO zuchejilu (合同编号) VALUES ('【租】202403020001')"
        << "找不到合同编号为【租】202403020001的未结束租车记录，不能还车，请核对！   " << true;
    QTest::newRow("vehicle no longer out") << "UPDATE cheliangxinxi SET 状态 = 'WAITTING'"
                                           << "车辆苏CA12345不在租赁状态，不能还车，请核对！   " << false;
}

void TestReturnDesk::refusedWithoutOpenRental()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    QFETCH(bool, fileOnly);
    if (fileOnly && TempInstall::onServer())
        QSKIP("the server's unique index keeps a contract number from being stored twice");
    Rental r;
    r.licence = r.permit = QStringLiteral("否");
    addRental(r);
    open();
    confirmReading(r.plate, "10500", QDateTime(QDate(2024, 3, 4), QTime(9, 0, 0)));
    radio(4)->setChecked(true);
    // Snapshot of the vehicle and rental rows, taken to prove first that the change took effect
    // and then that the refused return wrote nothing.
    const QString before = value("SELECT group_concat(IFNULL(状态,'')||IFNULL(当前合同编号,'')) FROM cheliangxinxi")
                           + value("SELECT group_concat(IFNULL(归还时间,'-')||IFNULL(应收租金,'-')) FROM zuchejilu");
    exec(change);
    const QString changed = value("SELECT group_concat(IFNULL(状态,'')||IFNULL(当前合同编号,'')) FROM cheliangxinxi")
                            + value("SELECT group_concat(IFNULL(归还时间,'-')||IFNULL(应收租金,'-')) FROM zuchejilu");
    QVERIFY(before != changed);
    f->dialogs.calls.clear();
    desk->Button26Click();
    QCOMPARE(f->dialogs.texts(), QStringList{message});
    QVERIFY(f->dialogs.texts("question").isEmpty());
    QCOMPARE(value("SELECT group_concat(IFNULL(状态,'')||IFNULL(当前合同编号,'')) FROM cheliangxinxi")
                 + value("SELECT group_concat(IFNULL(归还时间,'-')||IFNULL(应收租金,'-')) FROM zuchejilu"),
             changed);
    // The single alarm row also stays.
    QCOMPARE(value("SELECT COUNT(*) FROM baojing"), QStringLiteral("1"));
}

void TestReturnDesk::failingStatementWritesNothing()
{
    Rental r;
    r.licence = r.permit = QStringLiteral("否");
    addRental(r);
    // Every DELETE on baojing fails, so the return breaks partway through its transaction.
    QVERIFY(f->install.refuse("refuse_alarm_delete", "DELETE", "baojing", "alarm rows locked"));
    open();
    QSignalSpy alarms(desk, &DeskPanel::alarmsChanged);
    confirmReading(r.plate, "10500", QDateTime(QDate(2024, 3, 4), QTime(9, 0, 0)));
    radio(4)->setChecked(true);
    f->dialogs.calls.clear();
    desk->Button26Click();
    QCOMPARE(f->dialogs.texts("question").size(), 1);
    // After consent, the only message is the database error text, with no collection reminder,
    // completion message or print question.
    QCOMPARE(f->dialogs.texts().size(), 1);
    QVERIFY2(f->dialogs.texts().first().contains("alarm rows locked"), qPrintable(f->dialogs.texts().first()));
    // Vehicle and rental rows are exactly as seeded, nothing printed and no alarm notice sent, so
    // the whole transaction was undone.
    QCOMPARE(rowText("cheliangxinxi", "状态 当前合同编号 最终码表数字"),
             QStringLiteral("RUNNING|【租】202403020001|10000"));
    QCOMPARE(rowText("zuchejilu", "归还时间 结算时间 应收租金"), QStringLiteral("NULL|NULL|NULL"));
    QCOMPARE(f->printer.printed, 0);
    QCOMPARE(alarms.count(), 0);
    // The desk is as it was: the operator can try again.
    QCOMPARE(w<QComboBox>("ComboBox23")->currentText(), r.plate);
    QCOMPARE(e("Edit23")->text(), QStringLiteral("400"));
    QCOMPARE(desk->method(), 3);
}

// ---- analysis report -----------------------------------------------------------------------------

void TestReturnDesk::reportPage_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("method");
    QTest::addColumn<QDateTime>("returned");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QStringList>("expected");
    // 10750 gives 150 km over the 600 allowed, at 1 per km 150. 12:45 is 3 h 15 min past due,
    // counted as 3 hours, 3 × 20 = 60. Normal settlement charges 400 and refunds 500 − 400 = 100.
    QTest::newRow("daily, normal, 2 d 3 h 15")
        << "天" << 4 << QDateTime(QDate(2024, 3, 4), QTime(12, 45, 0)) << "10750"
        << QStringList{"青岚汽车租赁有限公司", "合同数据分析报告", "分析合同编号：【租】202403020001",
                       "数据分析时间：2024-03-04 12:50:00", "结算方式：参照正常", "正常收费：400元", "优惠金额：0元",
                       "违章付费：0元", "超程付费：150元", "超时付费：60元", "车损付费：0元", "应退租金：100元",
                       "应补租金：0元", "总计收费：400元", "租借方式：按天租借", "单位计费：200元/天",
                       "单位限程：300公里/天", "开走时间：2024-03-02 09:30:00", "应还时间：2024-03-04 09:30:00",
                       "实还时间：2024-03-04 12:45:00", "超限用时：3小时", "规定里程：600公里", "实际里程：750公里",
                       "超限里程：150公里", "超程计费：1元/公里", "合同用时：2天", "实际用时：共计2天3小时15分钟",
                       "超时计费：20元/小时", "结算存根", "苏CA12345车辆在2024-03-02 09:30:00至2024-03-04 12:45:00期间由李四租用，",
                       "本公司收到租金400元。", "承租人：（签章）", "日 期：2024-03-04",
                       "本文件为机打报告，除签章或签字外，其他手写无效，特此提醒。"};
    // The test moves the due time to 10:30; returning at 11:35 makes 2 hours 5 minutes in all.
    QTest::newRow("hourly, renewal, 125 min")
        << "时" << 3 << QDateTime(QDate(2024, 3, 2), QTime(11, 35, 0)) << "10100"
        << QStringList{"结算方式：参照续租", "租借方式：按小时租借", "单位计费：200元/小时", "单位限程：300公里/小时",
                       "合同用时：2小时", "规定里程：600公里", "应还时间：2024/3/2 11:30:00",
                       "实际用时：共计2小时5分钟", "超时计费：20元/小时", "优惠金额：0元"};
}

void TestReturnDesk::reportPage()
{
    QFETCH(QString, unit);
    QFETCH(int, method);
    QFETCH(QDateTime, returned);
    QFETCH(QString, reading);
    QFETCH(QStringList, expected);
    Rental r;
    r.unit = unit;
    if (unit == "时")
        r.due = QStringLiteral("2024-03-02 10:30:00");
    addRental(r);
    open();
    confirmReading(r.plate, reading, returned);
    radio(method)->setChecked(true);
    // A typed but unconfirmed discount prints as 0.
    box("CheckBox24")->setChecked(false);
    e("Edit155")->setText("30");
    // The clock moment is printed as the analysis time.
    f->clock.moment = QDateTime(QDate(2024, 3, 4), QTime(12, 50, 0));
    const std::optional<pages::AnalysisReport> page = desk->analysisReport();
    QVERIFY(page);
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    const pages::CompanyTexts company = pages::CompanyTexts::from(f->window->settings());
    QtPagePrinter printer;
    // savePdf returns an empty string when the page was written; the text is then extracted from
    // the PDF for the checks.
    QCOMPARE(printer.savePdf(file, [&](QPainter& p, double k) { pages::drawAnalysisReport(p, k, company, *page); }),
             QString());
    const QString text = pdfText(file);
    QVERIFY2(!text.isEmpty(), "pdftotext gave nothing");
    for (const QString& line : expected)
        QVERIFY2(text.contains(line), qPrintable(line + "\n---\n" + text));
    // The report writes nothing.
    QCOMPARE(rowText("zuchejilu", "归还时间"), QStringLiteral("NULL"));
}

void TestReturnDesk::reportFromToolbar()
{
    Rental r;
    r.name = QStringLiteral("𠀀") + QString(400, QChar(0x738B)); // a 4-byte character and a very long name
    addRental(r);
    open();
    f->dialogs.calls.clear();
    // Without a chosen method the toolbar report is refused.
    QTest::mouseClick(f->find<QToolButton>("SpeedButton5"), Qt::LeftButton);
    QCOMPARE(f->dialogs.texts(), QStringList{"请正确选择结算方式！   "});

    confirmReading(r.plate, "10500", QDateTime(QDate(2024, 3, 4), QTime(9, 0, 0)));
    radio(4)->setChecked(true);
    f->dialogs.calls.clear();
    // The print fails, so the desk offers to save the page as a PDF. The file dialog returns a
    // name without suffix, and the PDF is saved as report.pdf.
    f->printer.failWith = QStringLiteral("本机没有安装打印机");
    f->dialogs.answers << true << true;
    f->dialogs.files << dir.filePath("report");
    QTest::mouseClick(f->find<QToolButton>("SpeedButton5"), Qt::LeftButton);
    QCOMPARE(f->dialogs.texts("question"),
             (QStringList{"打印分析报告吗？（请确定打印机安装正确并有A4纸张！）    ",
                          "无法打印：本机没有安装打印机。\n是否将本页保存为PDF文件？    "}));
    QCOMPARE(f->printer.pdfs, QStringList{dir.filePath("report.pdf")});
    const QString text = pdfText(dir.filePath("report.pdf"));
    // The long stub line is cut at the page's box, the next line intact.
    // (No printing font has the 4-byte character: it prints as a gap.)
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("期间由.?王王王+…\n"))), qPrintable(text));
    QVERIFY(!text.contains(QString(400, QChar(0x738B))));
    QVERIFY(text.contains(QStringLiteral("本公司收到租金400元。")));
    QCOMPARE(rowText("zuchejilu", "归还时间"), QStringLiteral("NULL"));
    QCOMPARE(rowText("cheliangxinxi", "状态"), QStringLiteral("RUNNING"));
}

// ---- screens -------------------------------------------------------------------------------------

void TestReturnDesk::screens_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

void TestReturnDesk::screens()
{
    QFETCH(QSize, size);
    Rental r;
    addRental(r);
    // Sized before the desk opens, so the panel is laid out at that size from the start.
    f->window->resize(size);
    open();
    confirmReading(r.plate, "10500", QDateTime(QDate(2024, 3, 4), QTime(9, 0, 0)));
    radio(4)->setChecked(true);
    // Lets pending layout and show events run, so the scroll bars reflect the final sizes.
    QApplication::processEvents();
    auto* scroll = w<QScrollArea>("ScrollBox_returns");
    // Nothing needs a sideways scroll; at full HD nothing scrolls at all.
    if (const QString shot = qEnvironmentVariable("RETURNS_SHOT"); !shot.isEmpty())
        f->window->grab().save(shot + QStringLiteral("_%1.png").arg(size.width()));
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    if (size.width() >= 1920)
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
    if (const QString shot = qEnvironmentVariable("RETURNS_SHOT"); !shot.isEmpty())
        f->window->grab().save(shot + QStringLiteral("_%1.png").arg(size.width()));
}

// ---- filtered fields, reset, catalogue, figures, start odometer, icons ---------------------------

void TestReturnDesk::filteredFieldsKeepTheirRule_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("kept");
    // Each case enters text by paste, Shift+Insert or drop and expects only the digits the field
    // accepts. The reading keeps at most 12 digits and the discount 9; full-width digits, signs,
    // separators and control characters are dropped.
    QTest::newRow("odometer, paste") << "Edit51" << "paste" << "1a2 3\t4" << "1234";
    QTest::newRow("odometer, Shift+Insert") << "Edit51" << "shift-insert" << "-98,7" << "987";
    QTest::newRow("odometer, drop") << "Edit51" << "drop" << "１２x34" << "34";
    QTest::newRow("odometer, control characters") << "Edit51" << "paste" << QString("5\x01\x1b" "6\r\n") << "56";
    QTest::newRow("odometer, 12 digits at most") << "Edit51" << "paste" << "1234567890123456" << "123456789012";
    QTest::newRow("violation amount, paste") << "Edit169" << "paste" << "2e5" << "25";
    QTest::newRow("damage amount, drop") << "Edit170" << "drop" << "3.5元" << "35";
    QTest::newRow("discount, Shift+Insert") << "Edit155" << "shift-insert" << "1234567890" << "123456789";
}

void TestReturnDesk::filteredFieldsKeepTheirRule()
{
    QFETCH(QString, field);
    QFETCH(QString, way);
    QFETCH(QString, entered);
    QFETCH(QString, kept);
    Rental r;
    addRental(r);
    open();
    pick(r.plate);
    QLineEdit* edit = e(qPrintable(field));
    // The field is unlocked and enabled by hand, so only its input filter decides what stays.
    edit->setReadOnly(false);
    edit->setEnabled(true);
    edit->parentWidget()->setEnabled(true);
    edit->clear();
    edit->setFocus();
    if (way == "drop") {
        // Dragged in from another program, as the window delivers it.
        QMimeData data;
        data.setText(entered);
        // Enter, move and drop arrive in the order a real drag delivers them; the drop is taken
        // only after the enter was accepted.
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        QDragMoveEvent move(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &move);
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &drop);
    } else {
        QApplication::clipboard()->setText(entered);
        if (way == "paste")
            edit->paste();
        else
            QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    }
    QCOMPARE(edit->text(), kept);
}

void TestReturnDesk::returnEmptiesHeaderAndStatusPane()
{
    Rental r;
    r.licence = r.permit = QStringLiteral("否");
    addRental(r);
    open();
    confirmReading(r.plate, "10500", QDateTime(QDate(2024, 3, 4), QTime(9, 0, 0)));
    radio(4)->setChecked(true);
    // Fills the header line and status pane 3 the way the desk's signals do, so the return can be
    // seen to empty them.
    emit desk->headerRequested(QStringLiteral("请致电13900001111通知李四还车"));
    emit desk->statusTextRequested(3, QStringLiteral("12"));
    QCOMPARE(w<QComboBox>("ComboBox1")->currentText(), QStringLiteral("请致电13900001111通知李四还车"));
    f->dialogs.answers << true << false; // consent, no report
    desk->Button26Click();
    QCOMPARE(rowText("cheliangxinxi", "状态"), QStringLiteral("WAITTING"));
    QVERIFY(w<QComboBox>("ComboBox1")->currentText().isEmpty());
    QVERIFY(w<QLabel>("StatusPane3")->text().isEmpty());
}

void TestReturnDesk::returnStateHasNoDesignText()
{
    Rental r;
    addRental(r);
    open();
    pick(r.plate);
    QLineEdit* state = e("Edit148");
    QVERIFY(state->text().isEmpty());
    // The return state field starts with no text and no placeholder.
    QVERIFY(state->placeholderText().isEmpty());
}

void TestReturnDesk::duplicateCatalogueRowsStay()
{
    Rental r;
    addRental(r);
    // The catalogue already holds a violation and a damage item with the same name.
    exec("INSERT INTO weizhang (类型, 违章名称, 金额) VALUES ('0', '逆行', '100'), ('1', '逆行', '120')");
    open();
    confirmReading(r.plate, "10500", QDateTime(QDate(2024, 3, 4), QTime(9, 0, 0)));
    box("CheckBox25")->setChecked(true);
    w<QComboBox>("ComboBox31")->setEditText("逆行");
    e("Edit169")->setText("150");
    f->dialogs.calls.clear();
    desk->N44Click();
    QCOMPARE(f->dialogs.texts(), QStringList{" 添加成功，请选择使用！    "});
    // Ordered by rowid, the new 150 violation sits after both existing rows, and neither existing
    // row was changed or removed.
    QCOMPARE(value("SELECT group_concat(类型||':'||金额, ' ') FROM (SELECT * FROM weizhang WHERE 违章名称 = '逆行' "
                   "ORDER BY rowid)"),
             QStringLiteral("0:100 1:120 0:150"));
}

void TestReturnDesk::unrepresentableFigureWritesNothing_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("prepaid");
    QTest::addColumn<QString>("startOdometer");
    QTest::addColumn<QString>("catalogue"); // amount of a violation picked twice; empty: none
    QTest::addColumn<QString>("message");
    // Each row feeds figures that the desk must refuse to compute. The message quotes the
    // operation with its operands, and every amount shown stays 0.
    QTest::newRow("18-digit price x 2 days") << "999999999999999999" << "500" << "10000" << ""
        << "“规定结算”的值“999999999999999999×2”不是整数，无法计算，请核对！   ";
    QTest::newRow("start odometer at the bottom of the range") << "200" << "500" << "-999999999999999999" << ""
        << "“超限公里”的值“10500-(-999999999999999999)”不是整数，无法计算，请核对！   ";
    QTest::newRow("amount to add against a negative prepaid rent") << "499999999999999999" << "-999999999999999999"
        << "10000" << "" << "“应补金额”的值“999999999999999998-(-999999999999999999)”不是整数，无法计算，请核对！   ";
    QTest::newRow("violation total") << "200" << "500" << "10000" << "999999999999999999"
        << "“应收违章”的值“999999999999999999+999999999999999999”不是整数，无法计算，请核对！   ";
}

void TestReturnDesk::unrepresentableFigureWritesNothing()
{
    QFETCH(QString, price);
    QFETCH(QString, prepaid);
    QFETCH(QString, startOdometer);
    QFETCH(QString, catalogue);
    QFETCH(QString, message);
    Rental r;
    r.price = price;
    r.prepaid = prepaid;
    r.startOdometer = startOdometer;
    r.licence = r.permit = QStringLiteral("否");
    addRental(r);
    if (!catalogue.isEmpty())
        exec("INSERT INTO weizhang (类型, 违章名称, 金额) VALUES ('0', '巨额罚款', ?)", {catalogue});
    open();
    confirmReading(r.plate, "10500", QDateTime(QDate(2024, 3, 4), QTime(9, 0, 0)));
    // Picking the item twice adds its amount to itself; the first pick's answers are cleared, so
    // the last message comes from the second.
    if (!catalogue.isEmpty()) {
        box("CheckBox25")->setChecked(true);
        pickItem(0, "巨额罚款");
        f->dialogs.calls.clear();
        pickItem(0, "巨额罚款");
        QCOMPARE(e("Edit171")->text(), catalogue);
    } else if (box("CheckBox23")->isChecked()) {
        f->dialogs.calls.clear();
        radio(4)->setChecked(true);
        QCOMPARE(desk->method(), -1);
    }
    QCOMPARE(f->dialogs.texts().last(), message);
    QCOMPARE(f->dialogs.calls.last().icon, Dialogs::Icon::Warning);
    // No wrapped figure is shown and nothing can be written.
    for (const char* name : {"Edit10", "Edit23", "Edit31", "Edit38"})
        QVERIFY2(e(name)->text() == QStringLiteral("0"), name);
    // Even with consent queued, the return must leave the vehicle RUNNING and the rental open.
    f->dialogs.answers << true << false;
    desk->Button26Click();
    QCOMPARE(rowText("cheliangxinxi", "状态"), QStringLiteral("RUNNING"));
    QCOMPARE(rowText("zuchejilu", "归还时间 应收租金"), QStringLiteral("NULL|NULL"));
}

void TestReturnDesk::unreadableStartOdometer_data()
{
    QTest::addColumn<QString>("stored");
    // A valid value is queued as the answer to the input prompt for the start reading.
    QTest::addColumn<QVariant>("typed"); // invalid: the input is cancelled
    QTest::addColumn<QString>("message"); // empty: the return goes through
    QTest::newRow("typed start reading") << "abc" << QVariant("10000") << "";
    QTest::newRow("empty stored reading, typed") << "" << QVariant("9800") << "";
    QTest::newRow("cancelled") << "abc" << QVariant()
                               << "租车记录的“开始码表数”（abc）不是整数，无法计算，请核对！   ";
    QTest::newRow("typed text is no whole number") << "abc" << QVariant("10k")
                                                   << "输入的开始码表数（10k）不是整数，无法计算，请核对！   ";
    QTest::newRow("typed reading above the return reading") << "abc" << QVariant("20000")
                                                            << "码表数字有误，请仔细核对！   ";
}

void TestReturnDesk::unreadableStartOdometer()
{
    QFETCH(QString, stored);
    QFETCH(QVariant, typed);
    QFETCH(QString, message);
    Rental r;
    r.startOdometer = stored;
    r.licence = r.permit = QStringLiteral("否");
    addRental(r);
    open();
    pick(r.plate);
    f->dialogs.calls.clear();
    if (typed.isValid())
        f->dialogs.inputs << typed.toString();
    e("Edit51")->setText("10500");
    f->clock.moment = QDateTime(QDate(2024, 3, 4), QTime(9, 0, 0));
    box("CheckBox23")->setChecked(true);
    // An unreadable stored start reading leads to exactly one input prompt, and the prompt names
    // the contract.
    QCOMPARE(f->dialogs.texts("input").size(), 1);
    QVERIFY(f->dialogs.texts("input").first().contains(QStringLiteral("【租】202403020001")));
    if (!message.isEmpty()) {
        QCOMPARE(f->dialogs.texts(), QStringList{message});
        QVERIFY(!box("CheckBox23")->isChecked());
        // A refused start reading leaves the stored value and the open rental as they were.
        QCOMPARE(rowText("zuchejilu", "IFNULL(开始码表数,'') 归还时间"), stored + QStringLiteral("|NULL"));
        return;
    }
    QVERIFY(box("CheckBox23")->isChecked());
    // The typed start reading is shown and, after the return, stored in the rental.
    QCOMPARE(e("Edit42")->text(), typed.toString());
    radio(4)->setChecked(true);
    f->dialogs.answers << true << false; // consent, no report
    desk->Button26Click();
    QCOMPARE(rowText("cheliangxinxi", "状态 最终码表数字"), QStringLiteral("WAITTING|10500"));
    QCOMPARE(rowText("zuchejilu", "开始码表数 结束码表数 归还时间"),
             typed.toString() + QStringLiteral("|10500|2024-03-04 09:00:00"));
}

void TestReturnDesk::messageIcons()
{
    Rental r;
    r.policy = QStringLiteral("否");
    addRental(r);
    open();
    f->dialogs.calls.clear();
    // Clicking with no plate picked produces the refusal that heads the expected list.
    desk->Button26Click(); // a refusal
    pick(r.plate);
    e("Edit51")->setText("10500");
    e("Edit51")->setFocus();
    // Enter in the reading brings up the prompt to confirm the digits.
    QTest::keyClick(e("Edit51"), Qt::Key_Return);
    f->clock.moment = QDateTime(QDate(2024, 3, 4), QTime(9, 0, 0));
    box("CheckBox23")->setChecked(true);
    box("CheckBox25")->setChecked(true);
    w<QComboBox>("ComboBox31")->setEditText("逆行");
    e("Edit169")->setText("150");
    desk->N44Click();
    // 500 km is under the 600 allowed, so the excess method is refused and normal settlement is
    // chosen.
    radio(1)->setChecked(true); // no excess: refused, normal chosen
    box("CheckBox9")->setChecked(true);
    box("CheckBox11")->setChecked(true);
    f->dialogs.answers << true << false; // consent, no report
    desk->Button26Click();
    const QHash<QString, Dialogs::Icon> expected = {
        {"请确定车辆，并以车牌号作为还车的主要依据！  ", Dialogs::Icon::Warning},
        {"请录入码表数！   ", Dialogs::Icon::Warning},
        {"请确认数字准确并认可！", Dialogs::Icon::Warning},
        {" 添加成功，请选择使用！    ", Dialogs::Icon::Information},
        {" 呵呵，没有超程，请采用其他结算方式！    ", Dialogs::Icon::Warning},
        {"请收回行驶证！    ", Dialogs::Icon::Warning},
        {"请收回运营证！    ", Dialogs::Icon::Warning},
        {"此次租车业务完成！租借合同终止，欢迎再来！  ", Dialogs::Icon::Information},
        {"结算数据双方都同意吗？确定终止租赁关系并还车吗？   ", Dialogs::Icon::Question},
        {"打印分析报告吗？（请确定打印机安装正确并有A4纸张！）    ", Dialogs::Icon::Question}};
    QStringList seen;
    // Only messages and questions are checked: each must appear in the table with its icon, and
    // the count must equal the table's ten entries.
    for (const FakeDialogs::Call& c : f->dialogs.calls) {
        if (c.kind != "message" && c.kind != "question")
            continue;
        QVERIFY2(expected.contains(c.text), qPrintable(c.text));
        QVERIFY2(c.icon == expected.value(c.text), qPrintable(c.text));
        seen << c.text;
    }
    QCOMPARE(seen.size(), expected.size());
}

void TestReturnDesk::fieldsWithoutInputAreReadOnly()
{
    Rental r;
    addRental(r);
    open();
    pick(r.plate);
    const QStringList inputs = {"Edit51", "Edit155", "Edit169", "Edit170"};
    int displays = 0;
    // Skips the four fields meant for typing and the line edits inside combo boxes. Every other
    // line edit must be read-only.
    for (QLineEdit* edit : desk->findChildren<QLineEdit*>()) {
        if (inputs.contains(edit->objectName()) || qobject_cast<QComboBox*>(edit->parentWidget()))
            continue;
        QVERIFY2(edit->isReadOnly(), qPrintable(edit->objectName()));
        ++displays;
    }
    // 34 read-only fields, so a display field added or removed shows up here.
    QCOMPARE(displays, 34);
    for (const char* name : {"Memo7", "Memo11"})
        QVERIFY2(w<QPlainTextEdit>(name)->isReadOnly(), name);
    // The documents that went with the vehicle are shown, not changed.
    for (const char* name : {"CheckBox7", "CheckBox8", "CheckBox10"}) {
        QVERIFY2(!box(name)->isEnabled(), name);
        const bool was = box(name)->isChecked();
        // A click on the disabled box leaves its tick unchanged.
        QTest::mouseClick(box(name), Qt::LeftButton);
        QCOMPARE(box(name)->isChecked(), was);
    }
}

QTEST_MAIN(TestReturnDesk)
#include "tst_returndesk.moc"
