/*
 * Drives the rental desk panel end to end through Qt Test. Each test function gets a fresh
 * AppFixture, seeds vehicle and renter rows through the fixture's database, opens the business
 * page and works the named widgets the way an operator would. It then checks the panel, the
 * recorded dialogs, the printer and the stored rows. The helpers w, e, c and b look widgets up by
 * object name, choose picks a combo entry as a user would, and fillValid fills a complete rental
 * so that one field can then be spoiled. Dialog answers are queued in f->dialogs.answers before
 * the action that asks, and each shown message is read back from f->dialogs.calls.
 */
#include "pdftext.h"
#include "appfixture.h"
#include "eventcount.h"
#include "pageprinter.h"
#include "photoslot.h"
#include "rentalcontract.h"
#include "rentaldesk.h"

#include <QBuffer>
#include <memory>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>

namespace
{

// A registered vehicle as the registration desk stores it.
struct Vehicle {
    // Every field is a string, as the desk reads them back from the table. A test changes only the
    // fields it needs, so two default Vehicles share everything but what is set after
    // construction, plate included.
    QString plate = QStringLiteral("苏CA10001");
    QString type = QStringLiteral("轿车");
    QString brand = QStringLiteral("大众");
    QString model = QStringLiteral("桑塔纳");
    QString colour = QStringLiteral("白色");
    QString band = QStringLiteral("0-1年");
    QString fuel = QStringLiteral("93#汽油");
    QString licence = QStringLiteral("XS-001");
    // An empty permit number leaves no permit; with permitWith at "否" the documentBoxes test
    // expects the desk to refuse the permit box with a message.
    QString permit = QString();
    QString policy = QStringLiteral("BD-009");
    // Hourly terms: allowed ("是"), 30 per hour and 30 km per hour. These set the last entries of
    // the hourly price and allowance lists that unitBoxes checks.
    QString hourly = QStringLiteral("是"), hourlyPrice = QStringLiteral("30"), hourlyKm = QStringLiteral("30");
    // Daily terms: 300 per day and 200 km per day. unitBoxes expects the daily allowance list to
    // stop at 200 and the price list to end with 300.
    QString daily = QStringLiteral("是"), dailyPrice = QStringLiteral("300"), dailyKm = QStringLiteral("200");
    QString excess = QStringLiteral("0.5"), overtime = QStringLiteral("30");
    QString licenceWith = QStringLiteral("是"), permitWith = QStringLiteral("否"), policyWith = QStringLiteral("是");
    // Stored odometer reading; the desk refuses any lower reading, so several tests expect 23456
    // back after a smaller entry.
    QString mileage = QStringLiteral("23456");
    // Only vehicles in this state are offered; openingState adds one in "RUNNING" and expects it
    // missing from the plate list.
    QString state = QStringLiteral("WAITTING");
    // Empty photos are stored as NULL by addVehicle, so photo slot 2 is never stored in these
    // tests and shows a placeholder.
    QByteArray photo1, photo3;
};

// Encodes a small single-colour JPEG in memory, so that photos of different colours give different
// byte arrays that can be compared with what a PhotoSlot shows.
QByteArray photoBytes(QColor color)
{
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Writes into the QByteArray through the QBuffer; the bytes are only complete once save
    // returns.
    img.save(&buf, "JPG", 90);
    return bytes;
}

// An 18-character identity-card number that passes the desk's length check; used as the default
// renter and as a recall entry.
const QString kId = QStringLiteral("320811198001010011");

} // namespace

// Each slot below is one Qt Test function; the *_data slots feed the rows of the slot with the
// same name.
class TestRentalDesk : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after each test function, so every test starts from an
    // empty fixture and its own clock, dialogs and printer records.
    void init() { f = std::make_unique<AppFixture>(); }
    void cleanup() { f.reset(); }

    void openingState();
    void oneConditionSearch();
    void searchValueIsBound();
    void arrows_data();
    void arrows();
    void photoCycling();
    void dailyOnlyOwner();
    void unitBoxes();
    void damagedOwnerTermsOfferNothing();
    void period_data();
    void period();
    void documentBoxes();
    void mileageExit();
    void renterRecall();
    void renterNumber();
    void keysAndEnterPath();
    void checks_data();
    void checks();
    void fullConfirmation();
    void takenNumbersMoveOn();
    void knownRenterRentsAgain();
    void cancelWritesNothing();
    void failingWriteWritesNothing();
    void contractPage_data();
    void contractPage();
    void toolbarPrintsContract();
    void newRenterNumberAtTheWrite_data();
    void newRenterNumberAtTheWrite();
    void pastedTextKeepsAcceptedCharacters_data();
    void pastedTextKeepsAcceptedCharacters();
    void emptyRecallEntryStops();
    void unrepresentableAllowanceWritesNothing();
    void storedMileageNotWhole_data();
    void storedMileageNotWhole();
    void messageKinds();
    void mouseEntrySelectsProposal_data();
    void mouseEntrySelectsProposal();
    void vehicleFieldsReadOnlyWithoutVehicle();

private:
    // Looks a widget up by object name through the fixture; the typed shortcuts below fix T for
    // line edits, combos and check boxes.
    template <typename T> T* w(const char* name) { return f->find<T>(QString::fromLatin1(name)); }
    QLineEdit* e(const char* name) { return w<QLineEdit>(name); }
    QComboBox* c(const char* name) { return w<QComboBox>(name); }
    QCheckBox* b(const char* name) { return w<QCheckBox>(name); }
    // Picks the entry with this exact text and emits activated, because setCurrentIndex alone does
    // not emit it and the desk reacts to activation. The QVERIFY2 fails the test, naming the text,
    // when the entry is missing.
    void choose(const char* picker, const QString& text)
    {
        QComboBox* box = c(picker);
        box->setCurrentIndex(box->findText(text));
        QVERIFY2(box->currentIndex() >= 0, qPrintable(text));
        emit box->activated(box->currentIndex());
    }
    void addVehicle(const Vehicle& v);
    void addRenter(const QString& number, const QString& id, const QString& name, const QString& sex);
    // Opens business page 1 and keeps the desk found by its object name; desk stays null when the
    // lookup fails, which openingState checks.
    RentalDesk* open()
    {
        f->openBusiness(1);
        desk = f->find<RentalDesk>(QStringLiteral("Panel22"));
        return desk;
    }
    // Fills every renter field with a valid new renter, identity number included, without touching
    // the vehicle or terms.
    void fillRenter(const QString& id = kId);
    void fillValid(bool byHour = false);
    // Clicks the confirm tool button, which runs the checks, the reminders, the questions and, on
    // success, the writes.
    void confirm() { QTest::mouseClick(w<QToolButton>("SpeedButton4"), Qt::LeftButton); }
    // Runs one scalar query and returns the result as text. It is used to read back joined columns
    // as a single string for one QCOMPARE.
    QString value(const QString& sql)
    {
        QVariant v;
        f->window->database().scalar(sql, {}, &v);
        return v.toString();
    }
    // Lists a combo's entries in order, so whole lists can be compared at once.
    QStringList items(const char* picker)
    {
        QStringList out;
        for (int i = 0; i < c(picker)->count(); ++i)
            out << c(picker)->itemText(i);
        return out;
    }
    // Rebuilt by init for each test; desk points into the fixture's window and is only valid after
    // open().
    std::unique_ptr<AppFixture> f;
    RentalDesk* desk = nullptr;
    // Shared by the tests that write PDF files; it lives as long as the test object, across test
    // functions.
    QTemporaryDir dir;
};

// Inserts one vehicle row with all 30 columns filled, from the Vehicle fields plus fixed owner
// name, phones and notes that oneConditionSearch expects to see on the desk.
void TestRentalDesk::addVehicle(const Vehicle& v)
{
    const store::Status s = f->window->database().exec(
        "INSERT INTO cheliangxinxi (车牌号码, 汽车类型, 汽车品牌, 汽车型号, 车身主色, 使用年限, 燃油类型, 行驶证号, "
        "运营证号, 保单证号, 授权_时租, 时租价, 时_km, 授权_日租, 日租价, 日_km, 超程价, 超时价, 行驶证_随车, "
        "运营证_随车, 保单证_随车, 最终码表数字, 状态, 车主姓名, 车主手机, 车主家庭电话, 车辆备注, 租借备注, "
        "车辆照片, 车辆照片3) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        { v.plate, v.type, v.brand, v.model, v.colour, v.band, v.fuel, v.licence, v.permit, v.policy, v.hourly,
            v.hourlyPrice, v.hourlyKm, v.daily, v.dailyPrice, v.dailyKm, v.excess, v.overtime, v.licenceWith,
            v.permitWith, v.policyWith, v.mileage, v.state, QStringLiteral("王车主"), QStringLiteral("13900000001"),
            QStringLiteral("0517-8366"), QStringLiteral("左后门有划痕"), QStringLiteral("不出省"),
            v.photo1.isEmpty() ? QVariant() : QVariant(v.photo1),
            v.photo3.isEmpty() ? QVariant() : QVariant(v.photo3) });
    // A failed insert stops the test with the database error instead of letting later checks fail
    // for an unclear reason.
    QVERIFY2(s.ok(), qPrintable(s.error()));
}

// Inserts one stored renter: the driving licence number is "JZ-" plus the identity number, and
// both register dates are fixed, so later updates to the last date can be seen.
void TestRentalDesk::addRenter(const QString& number, const QString& id, const QString& name, const QString& sex)
{
    const store::Status s = f->window->database().exec(
        "INSERT INTO zucherenxinxi (租车人编号, 姓名, 性别, 身份证号, 驾驶证号, 现居地点, 联系电话_区号, "
        "联系电话_电话, "
        "联系电话, 本人手机, 初次登记日期, 最后登记日期) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
        { number, name, sex, id, QStringLiteral("JZ-") + id, QStringLiteral("淮安市健康路1号"), QStringLiteral("0517"),
            QStringLiteral("83660000"), QStringLiteral("0517-83660000"), QStringLiteral("13811112222"),
            QStringLiteral("2024-01-02 08:00:00"), QStringLiteral("2024-01-02 08:00:00") });
    QVERIFY2(s.ok(), qPrintable(s.error()));
}

// Index 0 of the sex picker is expected to be "男", the sex stored by fullConfirmation.
void TestRentalDesk::fillRenter(const QString& id)
{
    e("Edit30")->setText(QStringLiteral("李四"));
    c("ComboBox12")->setCurrentIndex(0);
    e("Edit32")->setText(id);
    e("Edit34")->setText(QStringLiteral("淮安市人民路8号"));
    e("Edit7")->setText(QStringLiteral("0517"));
    e("Edit35")->setText(QStringLiteral("83661111"));
    e("Edit14")->setText(QStringLiteral("13912345678"));
}

// A vehicle picked by plate, a new renter and the terms of a 3-unit rental.
void TestRentalDesk::fillValid(bool byHour)
{
    choose("ComboBox9", QStringLiteral("苏CA10001"));
    fillRenter();
    // The unit box is ticked only after the vehicle and the identity number are set, because
    // unitBoxes shows the box unticks itself without them.
    b(byHour ? "CheckBox27" : "CheckBox26")->setChecked(true);
    c("ComboBox6")->setCurrentIndex(c("ComboBox6")->findText(byHour ? "30" : "200"));
    choose("ComboBox14", QStringLiteral("3"));
}

void TestRentalDesk::openingState()
{
    // One waiting and one running vehicle plus one renter. Six contract rows are added, so the
    // proposed contract number becomes 0007 on the fixture's date.
    addVehicle({});
    Vehicle running;
    running.plate = QStringLiteral("苏CB20002");
    running.brand = QStringLiteral("丰田");
    running.state = QStringLiteral("RUNNING");
    addVehicle(running);
    addRenter("202401020001", kId, "张三", "男");
    for (int i = 0; i < 6; ++i)
        f->window->database().exec("INSERT INTO zuchejilu (合同编号) VALUES (?)", { QString::number(i) });
    open();
    // The expectations below read the fixture clock as 2024-03-05. Six contracts give
    // 【租】202403050007 and one renter gives 202403050002, each the stored count plus one.
    QVERIFY(desk && desk->isVisible());
    QCOMPARE(items("ComboBox9"), QStringList { "苏CA10001" });
    QCOMPARE(items("ComboBox10"), QStringList { "大众" });
    QCOMPARE(items("ComboBox34"), QStringList { kId });
    // No picker is preselected when the desk opens, so no vehicle or renter is shown until the
    // operator chooses one.
    for (const char* p :
        { "ComboBox9", "ComboBox16", "ComboBox10", "ComboBox11", "ComboBox13", "ComboBox15", "ComboBox34" })
        QCOMPARE(c(p)->currentIndex(), -1);
    QVERIFY(c("ComboBox34")->isHidden());
    QCOMPARE(desk->contractNumber(), QStringLiteral("【租】202403050007"));
    QCOMPARE(desk->renterNumber(), QStringLiteral("202403050002"));
    // The grace rules shown on the desk and later stored with the contract: 6 hours before a whole
    // day, 30 minutes before a whole hour.
    QCOMPARE(desk->graceDays(), QStringLiteral("6"));
    QCOMPARE(desk->graceHours(), QStringLiteral("30"));
    QVERIFY(!w<QGroupBox>("GroupBox_vehicleInfo")->isEnabled());
    QVERIFY(w<QWidget>("Image11")->isHidden() && w<QWidget>("Image12")->isHidden());
    // The big photo starts with the bytes of the slot named Image41, read here from the desk found
    // in the main window.
    QCOMPARE(w<PhotoSlot>("Image4")->bytes(),
        f->window->findChild<RentalDesk*>()->findChild<PhotoSlot*>("Image41")->bytes());
    QCOMPARE(w<QLabel>("Label121")->text(), QStringLiteral("元/天"));
    QCOMPARE(c("ComboBox9")->toolTip(), QStringLiteral("点击选择即可，不可直接输入"));
}

void TestRentalDesk::oneConditionSearch()
{
    // Two cars of type 轿车 (a and c3) and one of type 越野车; two cars of brand 三菱 (b2 and c3).
    Vehicle a;
    Vehicle b2;
    b2.plate = "苏CA10002";
    b2.type = "越野车";
    b2.brand = "三菱";
    Vehicle c3;
    c3.plate = "苏CA10003";
    c3.brand = "三菱";
    addVehicle(a);
    addVehicle(b2);
    addVehicle(c3);
    open();
    // Type first, then brand: the brand alone is searched.
    choose("ComboBox16", "轿车");
    // Two rows: a and c3 share the type 轿车.
    QCOMPARE(desk->searchResult()->rowCount(), 2);
    choose("ComboBox10", "三菱");
    // Still two rows but now b2 and c3: the brand search replaces the type condition instead of
    // narrowing it, and the first row, b2, is shown.
    QCOMPARE(desk->searchResult()->rowCount(), 2);
    QCOMPARE(c("ComboBox9")->currentText(), QStringLiteral("苏CA10002"));
    // The pickers show the shown vehicle, not the condition.
    QCOMPARE(c("ComboBox16")->currentText(), QStringLiteral("越野车"));
    QCOMPARE(e("Edit28")->text(), QStringLiteral("XS-001"));
    QCOMPARE(e("Edit11")->text(), QStringLiteral("23456"));
    QCOMPARE(e("Edit27")->text(), QStringLiteral("93#汽油"));
    QCOMPARE(e("Edit64")->text(), QStringLiteral("王车主"));
    // The owner's mobile and home numbers are shown joined by a slash.
    QCOMPARE(e("Edit65")->text(), QStringLiteral("13900000001/0517-8366"));
    QCOMPARE(w<QPlainTextEdit>("Memo2")->toPlainText(), QStringLiteral("左后门有划痕"));
    QCOMPARE(w<QPlainTextEdit>("Memo5")->toPlainText(), QStringLiteral("不出省"));
    // The owner's terms are read from the shown row, not from the search condition.
    QCOMPARE(desk->ownerTerms().dailyPrice, QStringLiteral("300"));
    QCOMPARE(desk->ownerTerms().mileage, QStringLiteral("23456"));
    QVERIFY(w<QGroupBox>("GroupBox_vehicleInfo")->isEnabled());
    // Photos are not part of the result set.
    QVERIFY(!desk->searchResult()->hasColumn("车辆照片"));
}

void TestRentalDesk::searchValueIsBound()
{
    addVehicle({});
    open();
    // Both values carry quote characters and statement text. The desk must match them literally as
    // a brand, so neither finds a row and the vehicle table still holds its one row.
    for (const QString& value :
        { QStringLiteral("大众' OR '1'='1"), QStringLiteral("x\"; DELETE FROM cheliangxinxi; --") }) {
        // Called directly with a column name and a value, bypassing the pickers that only offer
        // stored values.
        desk->SearchAvailableVehicles(QStringLiteral("汽车品牌"), value);
        QCOMPARE(desk->searchResult()->rowCount(), 0);
        QVERIFY(c("ComboBox9")->currentText().isEmpty());
        QVERIFY(e("Edit28")->text().isEmpty());
    }
    QCOMPARE(f->install.count("cheliangxinxi"), 1);
    // An empty result is not reported with a message.
    QVERIFY(f->dialogs.calls.isEmpty());
}

void TestRentalDesk::arrows_data()
{
    QTest::addColumn<int>("matches");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("three") << 3;
}

// Each matching vehicle gets mileage 1000 times its position, so the mileage field shows which row
// the desk is on.
void TestRentalDesk::arrows()
{
    QFETCH(int, matches);
    for (int i = 1; i <= matches; ++i) {
        Vehicle v;
        v.plate = QStringLiteral("苏CA1000%1").arg(i);
        v.mileage = QString::number(1000 * i);
        addVehicle(v);
    }
    open();
    choose("ComboBox16", "轿车");
    QWidget* next = w<QWidget>("Image11");
    QWidget* prev = w<QWidget>("Image12");
    // Shown as the operator sees them (their row shows too).
    const auto hidden = [this](QWidget* arrow) { return !arrow->isVisibleTo(desk); };
    QCOMPARE(hidden(next), matches < 2);
    QCOMPARE(hidden(prev), matches < 2);
    if (matches < 2)
        return;
    // Browsing shows one arrow and hides the other inside their row: the
    // desk around them is not laid out again.
    QWidget* content = w<QWidget>("rentalContent");
    // Flushes the layout requests of opening and searching so that the counter only sees those
    // caused by browsing.
    QCoreApplication::sendPostedEvents(); // the desk's own first layout
    auto layouts = std::make_unique<EventCount>(content, QEvent::LayoutRequest);
    // Each click is followed by posted events, so any layout request from showing or hiding an
    // arrow is counted before the next check.
    const auto click = [](QWidget* arrow) {
        QTest::mouseClick(arrow, Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
    };
    QCOMPARE(e("Edit11")->text(), QStringLiteral("1000"));
    // The previous arrow on the first row shows it again and hides itself.
    b("CheckBox1")->setChecked(true);
    // On the first row the previous arrow still reloads row 0 and hides itself, and the next arrow
    // stays shown.
    click(prev);
    QCOMPARE(desk->searchResult()->position(), 0);
    QVERIFY(hidden(prev));
    QVERIFY(!hidden(next));
    QVERIFY(!b("CheckBox1")->isChecked());
    // Forward to the last row: the next arrow hides there.
    for (int i = 2; i <= matches; ++i) {
        click(next);
        QCOMPARE(e("Edit11")->text(), QString::number(1000 * i));
        QVERIFY(!hidden(prev));
        QCOMPARE(hidden(next), i == matches);
    }
    QCOMPARE(desk->ownerTerms().mileage, QString::number(1000 * matches));
    // One step back from the last row; with 2 matches this is row 1 again, so the previous arrow
    // hides.
    click(prev);
    QCOMPARE(e("Edit11")->text(), QString::number(1000 * (matches - 1)));
    QVERIFY(!hidden(next));
    QCOMPARE(hidden(prev), matches == 2);
    // No LayoutRequest reached the content widget while browsing: hiding and showing stayed inside
    // the arrows' row.
    QCOMPARE(layouts->count(), 0);
    // A search that finds one vehicle hides both, and their row.
    layouts.reset();
    // Choosing one plate searches by plate and finds one vehicle, so both arrows and their row go.
    choose("ComboBox9", QStringLiteral("苏CA10001"));
    QVERIFY(hidden(next) && hidden(prev));
    QVERIFY(!next->parentWidget()->isVisibleTo(desk));
}

void TestRentalDesk::photoCycling()
{
    Vehicle v;
    v.photo1 = photoBytes(Qt::red);
    v.photo3 = photoBytes(Qt::blue);
    addVehicle(v);
    open();
    // Clicking the big photo steps through photos 1, 2 and 3 and wraps; photo 2 is not stored
    // here.
    PhotoSlot* big = w<PhotoSlot>("Image4");
    choose("ComboBox9", v.plate);
    QCOMPARE(desk->photoIndex(), 1);
    QCOMPARE(big->bytes(), v.photo1);
    QByteArray placeholder = big->bytes();
    QList<QByteArray> seen;
    // Six clicks are two turns of three. seen[0] is the placeholder for slot 2, seen[1] is photo
    // 3, seen[2] photo 1, seen[3] the placeholder again, seen[4] photo 3 and seen[5] photo 1.
    for (int i = 0; i < 6; ++i) {
        QTest::mouseClick(big, Qt::LeftButton);
        seen << big->bytes();
    }
    QCOMPARE(desk->photoIndex(), 1);
    QCOMPARE(seen.at(1), v.photo3); // photo 3
    QCOMPARE(seen.at(5), v.photo1); // back to photo 1
    QVERIFY(seen.at(0) != v.photo1 && !seen.at(0).isEmpty()); // placeholder for photo 2
}

void TestRentalDesk::dailyOnlyOwner()
{
    // daily refuses hourly rent; both keeps the defaults. both is inserted first, so it is the
    // first row of the type search below.
    Vehicle daily;
    daily.hourly = "否";
    Vehicle both;
    both.plate = "苏CA10002";
    addVehicle(both);
    addVehicle(daily);
    open();
    // A direct plate choice for the daily-only car enables only the day box.
    choose("ComboBox9", daily.plate);
    QVERIFY(b("CheckBox26")->isEnabled());
    QVERIFY(!b("CheckBox27")->isEnabled());
    choose("ComboBox16", "轿车");
    QCOMPARE(c("ComboBox9")->currentText(), both.plate);
    QVERIFY(b("CheckBox27")->isEnabled());
    // The next arrow moves to the daily-only car; the hour box is disabled again, so the unit
    // boxes follow the shown row.
    QTest::mouseClick(w<QWidget>("Image11"), Qt::LeftButton);
    QCOMPARE(c("ComboBox9")->currentText(), daily.plate);
    QVERIFY(b("CheckBox26")->isEnabled());
    QVERIFY(!b("CheckBox27")->isEnabled());
}

void TestRentalDesk::unitBoxes()
{
    addVehicle({});
    open();
    QCheckBox* day = b("CheckBox26");
    QCheckBox* hour = b("CheckBox27");
    // No vehicle, or no identity-card number: the box unticks itself.
    day->setChecked(true);
    QVERIFY(!day->isChecked());
    choose("ComboBox9", "苏CA10001");
    // With a vehicle but no identity number it still unticks itself.
    day->setChecked(true);
    QVERIFY(!day->isChecked());
    e("Edit32")->setText(kId);
    day->setChecked(true);
    QVERIFY(day->isChecked());
    // Ticking the day box fills the terms lists. The price list starts at 1000 and ends with the
    // owner's 300.
    QCOMPARE(items("ComboBox3").first(), QStringLiteral("1000"));
    QCOMPARE(items("ComboBox3").last(), QStringLiteral("300"));
    // Allowance entries run up to the owner's 200 km a day and no further.
    QCOMPARE(items("ComboBox6"), (QStringList { "0", "50", "80", "100", "120", "150", "180", "200" }));
    QCOMPARE(items("ComboBox8").last(), QStringLiteral("0.5"));
    QCOMPARE(items("ComboBox7").last(), QStringLiteral("30"));
    // Defaults after ticking: the first price, period 0, prepaid rent 5000 and no pick-up time
    // yet.
    QCOMPARE(c("ComboBox3")->currentText(), QStringLiteral("1000"));
    QCOMPARE(c("ComboBox14")->currentText(), QStringLiteral("0"));
    QCOMPARE(c("ComboBox5")->currentText(), QStringLiteral("5000"));
    QVERIFY(e("Edit149")->text().isEmpty());

    // Ticking the hour box unticks the day box and relabels the unit captions. The lists are
    // refilled from the hourly terms, ending with the owner's 30.
    hour->setChecked(true);
    QVERIFY(!day->isChecked());
    QCOMPARE(w<QLabel>("Label124")->text(), QStringLiteral("时"));
    QCOMPARE(w<QLabel>("Label125")->text(), QStringLiteral("(60M)"));
    QCOMPARE(w<QLabel>("Label121")->text(), QStringLiteral("元/时"));
    QCOMPARE(w<QLabel>("Label122")->text(), QStringLiteral("KM/时"));
    QCOMPARE(items("ComboBox3").last(), QStringLiteral("30"));
    QCOMPARE(items("ComboBox6"), (QStringList { "0", "10", "20", "30" }));

    // Unticking the only ticked box empties every terms list and clears the period and prepaid
    // pickers.
    hour->setChecked(false);
    for (const char* p : { "ComboBox3", "ComboBox6", "ComboBox8", "ComboBox7" })
        QCOMPARE(c(p)->count(), 0);
    QCOMPARE(c("ComboBox14")->currentIndex(), -1);
    QCOMPARE(c("ComboBox5")->currentIndex(), -1);

    // An allowance of "0" leaves the allowance list empty.
    Vehicle none;
    none.plate = "苏CA10009";
    none.dailyKm = "0";
    addVehicle(none);
    // Reloads the search lists so the vehicle added after opening can be chosen.
    desk->LoadSearchLists();
    choose("ComboBox9", none.plate);
    e("Edit32")->setText(kId);
    day->setChecked(true);
    // An owner allowance of 0 gives no allowance entries while the price list still fills.
    QCOMPARE(c("ComboBox6")->count(), 0);
    QVERIFY(c("ComboBox3")->count() > 0);
}

void TestRentalDesk::damagedOwnerTermsOfferNothing()
{
    // Every owner term is text that is not a number, or empty.
    Vehicle v;
    v.dailyPrice = "三百";
    v.dailyKm = "2OO";
    v.excess = "abc";
    v.overtime = "";
    addVehicle(v);
    open();
    choose("ComboBox9", v.plate);
    e("Edit32")->setText(kId);
    b("CheckBox26")->setChecked(true);
    // The day box stays ticked, but each terms list stays empty, so nothing can be offered from
    // damaged terms.
    QVERIFY(b("CheckBox26")->isChecked());
    for (const char* p : { "ComboBox3", "ComboBox6", "ComboBox8", "ComboBox7" }) {
        QCOMPARE(c(p)->count(), 0);
        QCOMPARE(c(p)->currentText(), QString());
    }
}

void TestRentalDesk::period_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("pickUp");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("shown");
    // From 10:15 on 2024-03-05, 3 days gives 2024-03-08 10:15:00.
    QTest::newRow("3 days") << "CheckBox26"
                            << "3"
                            << "2024-03-05 10:15:00"
                            << "2024-03-08 10:15:00"
                            << "3";
    // 3 hours from 10:15 gives 13:15 the same day.
    QTest::newRow("3 hours") << "CheckBox27"
                             << "3"
                             << "2024-03-05 10:15:00"
                             << "2024-03-05 13:15:00"
                             << "3";
    // A period of 0 leaves both times empty.
    QTest::newRow("0 clears the times") << "CheckBox26"
                                        << "0"
                                        << ""
                                        << ""
                                        << "0";
    // Without a ticked unit a chosen period falls back to 0 and no times are set.
    QTest::newRow("no unit: back to 0") << ""
                                        << "5"
                                        << ""
                                        << ""
                                        << "0";
}

void TestRentalDesk::period()
{
    QFETCH(QString, unit);
    QFETCH(QString, period);
    QFETCH(QString, pickUp);
    QFETCH(QString, due);
    QFETCH(QString, shown);
    addVehicle({});
    open();
    // The clock is set after opening, so the times below come from 10:15 and not from the
    // fixture's starting time.
    f->clock.moment = QDateTime(QDate(2024, 3, 5), QTime(10, 15, 0));
    choose("ComboBox9", "苏CA10001");
    e("Edit32")->setText(kId);
    if (!unit.isEmpty())
        b(qPrintable(unit))->setChecked(true);
    choose("ComboBox14", period);
    QCOMPARE(c("ComboBox14")->currentText(), shown);
    QCOMPARE(e("Edit149")->text(), pickUp);
    QCOMPARE(e("Edit150")->text(), due);
}

void TestRentalDesk::documentBoxes()
{
    Vehicle v;
    // Permit not to go with the car, policy number and its flag empty.
    v.permitWith = "否";
    v.policyWith = "";
    v.policy = "";
    addVehicle(v);
    open();
    choose("ComboBox9", v.plate);
    // The licence box can be ticked because its flag is "是".
    b("CheckBox1")->setChecked(true);
    QVERIFY(b("CheckBox1")->isChecked());
    // The permit box is refused with a message, the only message in this test.
    b("CheckBox2")->setChecked(true);
    QVERIFY(!b("CheckBox2")->isChecked());
    // The policy box is also refused, but without a message of its own.
    b("CheckBox4")->setChecked(true);
    QVERIFY(!b("CheckBox4")->isChecked());
    QCOMPARE(f->dialogs.texts(), QStringList { "车主没有留下运营证(或其他原因)，该证不能随车！  " });
    // Reminder marks need their field.
    b("CheckBox5")->setChecked(true);
    QVERIFY(b("CheckBox5")->isChecked());
    // With the fuel field cleared, its reminder box is refused.
    e("Edit27")->clear();
    b("CheckBox3")->setChecked(true);
    QVERIFY(!b("CheckBox3")->isChecked());
}

void TestRentalDesk::mileageExit()
{
    addVehicle({});
    open();
    // Focus checks need an active window, so each such test waits for activation first.
    f->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->window.get()));
    choose("ComboBox9", "苏CA10001");
    QLineEdit* mileage = e("Edit11");
    mileage->setFocus();
    // A letter is refused with a beep, recorded by the fake dialogs as kind "beep".
    QTest::keyClicks(mileage, "x");
    QCOMPARE(f->dialogs.texts("beep").size(), 1);
    mileage->setText("100");
    // Return moves focus on; leaving the field runs the check, which shows the message, puts the
    // stored 23456 back and keeps the focus.
    QTest::keyClick(mileage, Qt::Key_Return); // Enter moves on; leaving runs the check
    QCOMPARE(f->dialogs.texts(), QStringList { "该车当前码表数不能小于23456KM，请检查！     " });
    QCOMPARE(mileage->text(), QStringLiteral("23456"));
    QCOMPARE(QApplication::focusWidget(), mileage);
    mileage->clear();
    // Leaving an empty field gives the longer message and restores 23456 too.
    e("Edit30")->setFocus();
    QCOMPARE(f->dialogs.texts().last(), QStringLiteral("该车当前码表数不能小于23456KM，并不能为空，请检查！     "));
    QCOMPARE(mileage->text(), QStringLiteral("23456"));
    QCOMPARE(QApplication::focusWidget(), mileage);
    // 23500 is above the stored reading, so Return moves on to the name with no new message, still
    // two in all.
    mileage->setText("23500");
    QTest::keyClick(mileage, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Edit30"));
    QCOMPARE(mileage->text(), QStringLiteral("23500"));
    QCOMPARE(f->dialogs.texts().size(), 2);
}

void TestRentalDesk::renterRecall()
{
    addVehicle({});
    // Renters 2 and 3 share one identity number; renters 1 and 4 are unique. Their stored sexes
    // are 女, 未知, 男 and 未知.
    addRenter("202401020001", kId, "张三", "女");
    addRenter("202401020002", "11010119900101002X", "王五", "未知");
    addRenter("202401020003", "11010119900101002X", "王五", "男");
    addRenter("202401020004", "110101199001010038", "赵六", "未知");
    open();
    choose("ComboBox9", "苏CA10001");
    QLabel* idCaption = w<QLabel>("Label47");
    QCOMPARE(idCaption->toolTip(), QStringLiteral("点击此项可选择老顾客信息，省去重录的麻烦"));
    e("Edit32")->setText("123");
    // Clicking the caption shows the recall list and clears both the identity and the licence
    // fields.
    QTest::mouseClick(idCaption, Qt::LeftButton);
    QVERIFY(!c("ComboBox34")->isHidden());
    QVERIFY(e("Edit32")->text().isEmpty() && e("Edit33")->text().isEmpty());
    choose("ComboBox34", kId);
    QVERIFY(c("ComboBox34")->isHidden());
    QCOMPARE(e("Edit30")->text(), QStringLiteral("张三"));
    QCOMPARE(c("ComboBox12")->currentText(), QStringLiteral("女"));
    QCOMPARE(e("Edit32")->text(), kId);
    QCOMPARE(e("Edit33")->text(), QStringLiteral("JZ-") + kId);
    QCOMPARE(e("Edit34")->text(), QStringLiteral("淮安市健康路1号"));
    // Area code, telephone and mobile come from the stored row: 0517, 83660000 and 13811112222.
    QCOMPARE(e("Edit7")->text() + e("Edit35")->text() + e("Edit14")->text(), QStringLiteral("05178366000013811112222"));
    // The hidden renter number now holds the recalled renter's stored number.
    QCOMPARE(desk->renterNumber(), QStringLiteral("202401020001"));

    // A stored sex other than "男" or "女" leaves the sex picker empty.
    QTest::mouseClick(idCaption, Qt::LeftButton);
    choose("ComboBox34", "110101199001010038");
    QCOMPARE(e("Edit30")->text(), QStringLiteral("赵六"));
    QCOMPARE(c("ComboBox12")->currentIndex(), -1);

    // Several rows with one number: the group stays empty, without a message.
    QTest::mouseClick(idCaption, Qt::LeftButton);
    choose("ComboBox34", "11010119900101002X");
    QVERIFY(e("Edit30")->text().isEmpty());
    QVERIFY(e("Edit32")->text().isEmpty());
    QVERIFY(f->dialogs.calls.isEmpty());

    // The identity-card number is copied into the licence field as typed.
    e("Edit32")->setText("3208");
    QCOMPARE(e("Edit33")->text(), QStringLiteral("3208"));
    e("Edit33")->setText("JZ");
    // Clicking the licence caption copies the identity number over what was typed in the licence
    // field.
    QTest::mouseClick(w<QLabel>("Label48"), Qt::LeftButton);
    QCOMPARE(e("Edit33")->text(), QStringLiteral("3208"));
    // A second click on the caption hides the list again.
    QTest::mouseClick(idCaption, Qt::LeftButton);
    QTest::mouseClick(idCaption, Qt::LeftButton);
    QVERIFY(c("ComboBox34")->isHidden());
}

void TestRentalDesk::renterNumber()
{
    // 41 renters numbered 2023010100 plus two digits; the proposal is today's date with the count
    // plus one, 0042, whatever the stored numbers are.
    for (int i = 1; i <= 41; ++i)
        addRenter(
            QStringLiteral("2023010100%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("ID%1").arg(i), "某", "男");
    open();
    QCOMPARE(desk->renterNumber(), QStringLiteral("202403050042"));
}

void TestRentalDesk::keysAndEnterPath()
{
    addVehicle({});
    open();
    f->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->window.get()));
    // Search pickers take no keys at all.
    QComboBox* plate = c("ComboBox9");
    plate->setFocus();
    QTest::keyClick(plate, Qt::Key_Down);
    QTest::keyClicks(plate, "s");
    QTest::keyClick(plate, Qt::Key_Return);
    QCOMPARE(plate->currentIndex(), -1);
    QCOMPARE(desk->searchResult()->isOpen(), false);

    choose("ComboBox9", "苏CA10001");
    // Choosing a vehicle puts the focus on the renter name.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Edit30"));
    // The name holds at most ten bytes of GBK text.
    e("Edit30")->setText(QStringLiteral("欧阳司马诸葛"));
    QCOMPARE(e("Edit30")->text(), QStringLiteral("欧阳司马诸"));
    // 𠀀 is a surrogate pair in QString; the cut must not leave a lone high surrogate at the end.
    e("Edit30")->setText(QStringLiteral("李𠀀𠀀𠀀𠀀𠀀"));
    QVERIFY(!e("Edit30")->text().back().isHighSurrogate());
    QVERIFY(e("Edit30")->text().startsWith(QStringLiteral("李𠀀")));
    c("ComboBox12")->setCurrentIndex(1);
    // Return in the name field sets the sex picker to 男 and moves into it; Down there keeps 男.
    QTest::keyClick(e("Edit30"), Qt::Key_Return);
    QCOMPARE(c("ComboBox12")->currentText(), QStringLiteral("男"));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ComboBox12"));
    QTest::keyClick(c("ComboBox12"), Qt::Key_Down);
    QCOMPARE(c("ComboBox12")->currentText(), QStringLiteral("男"));
    QTest::keyClick(c("ComboBox12"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Edit32"));
    // Only digits and x are kept in the identity field: "32-x" becomes "32x" with one beep, and
    // the licence field follows.
    QTest::keyClicks(e("Edit32"), "32-x");
    QCOMPARE(e("Edit32")->text(), QStringLiteral("32x"));
    QCOMPARE(e("Edit33")->text(), QStringLiteral("32x"));
    QCOMPARE(f->dialogs.texts("beep").size(), 1);
    // Return walks the renter fields in this order, ending at the mobile field.
    const char* path[] = { "Edit32", "Edit33", "Edit34", "Edit7", "Edit35", "Edit14" };
    for (int i = 0; i + 1 < 6; ++i) {
        QTest::keyClick(e(path[i]), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(path[i + 1]));
    }
    // The mobile field keeps digits only.
    QTest::keyClicks(e("Edit14"), "139a");
    QCOMPARE(e("Edit14")->text(), QStringLiteral("139"));
    QTest::keyClick(e("Edit14"), Qt::Key_Return);
    // Return from the mobile field moves to the day box, and Return there ticks it.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("CheckBox26"));
    QTest::keyClick(b("CheckBox26"), Qt::Key_Return);
    QVERIFY(b("CheckBox26")->isChecked());
    // With the day box ticked, Return walks the terms pickers in this order; typing "9" in them
    // does not stop the walk.
    const char* terms[] = { "ComboBox3", "ComboBox6", "ComboBox8", "ComboBox7", "ComboBox14", "ComboBox5" };
    for (int i = 0; i + 1 < 6; ++i) {
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(terms[i]));
        QTest::keyClicks(c(terms[i]), "9");
        QTest::keyClick(c(terms[i]), Qt::Key_Return);
    }
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ComboBox5"));
    // The prepaid rent beeps on typing but moves through its list.
    const int beeps = f->dialogs.texts("beep").size();
    QTest::keyClicks(c("ComboBox5"), "1");
    QCOMPARE(f->dialogs.texts("beep").size(), beeps + 1);
    QCOMPARE(c("ComboBox5")->currentText(), QStringLiteral("5000"));
    QTest::keyClick(c("ComboBox5"), Qt::Key_Down);
    QCOMPARE(c("ComboBox5")->currentText(), QStringLiteral("4000"));
}

void TestRentalDesk::checks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Each row names one field, what it is set to, the first message expected and where focus must
    // land. An empty focus marks a row that passes every check.
    QTest::newRow("1 no licence number") << "Edit28"
                                         << ""
                                         << "没有选择车辆,不能进行下一步操作！  "
                                         << "ComboBox9";
    QTest::newRow("2 mileage empty") << "Edit11"
                                     << ""
                                     << "该车当前码表数不能小于23456KM，并不能为空，请检查！     "
                                     << "Edit11";
    QTest::newRow("3 mileage below") << "Edit11"
                                     << "23455"
                                     << "该车当前码表数不能小于23456KM，请检查！     "
                                     << "Edit11";
    // 20 nines exceed the largest 64-bit integer, so the mileage cannot be read as a whole number.
    QTest::newRow("3 mileage beyond 64 bits") << "Edit11"
                                              << "99999999999999999999"
                                              << "“码表数”的值“99999999999999999999”不是整数，无法计算，请核对！   "
                                              << "Edit11";
    QTest::newRow("4 name") << "Edit30"
                            << ""
                            << "租车人姓名不能为空，请正确填写！  "
                            << "Edit30";
    QTest::newRow("5 sex") << "ComboBox12"
                           << ""
                           << "租车人性别不能为空，请正确选择！  "
                           << "ComboBox12";
    QTest::newRow("6 id") << "Edit32"
                          << ""
                          << "租车人身份证必须出示并需登记，请正确填写！  "
                          << "Edit32";
    QTest::newRow("7 id 17") << "Edit32"
                             << "32081119800101001"
                             << "租车人身份证登记有误(应为18位或15位,现在是17位),请仔细核对！   "
                             << "Edit32";
    // The 15-digit number with blanks passes, so the first message is the permit reminder that
    // follows the checks.
    QTest::newRow("7 id 15 with blanks passes") << "Edit32"
                                                << " 320811800101001 "
                                                << "如果将运营证交给租车人，请进行标注并提示！  "
                                                << "";
    QTest::newRow("8 licence") << "Edit33"
                               << ""
                               << "租车人驾驶证必须出示并需登记，请正确填写！ "
                               << "Edit33";
    QTest::newRow("9 address") << "Edit34"
                               << ""
                               << "租车人现在的居住地点需登记，请正确填写！ "
                               << "Edit34";
    QTest::newRow("10 mobile") << "Edit14"
                               << ""
                               << "租车人随车电话需登记，请正确填写！ "
                               << "Edit14";
    QTest::newRow("11 mobile 12") << "Edit14"
                                  << "139123456789"
                                  << "手机号登记有误(应为11位\n现在是12位)，请仔细核对！   "
                                  << "Edit14";
    QTest::newRow("12 unit") << "CheckBox26"
                             << ""
                             << "租车协议中租车方式没有选择，请仔细审核！   "
                             << "CheckBox26";
    QTest::newRow("13 price") << "ComboBox3"
                              << ""
                              << "租车协议中\"单位计费\"有误，请仔细审核！   "
                              << "ComboBox3";
    // A zero allowance is refused like an empty one.
    QTest::newRow("14 allowance 0") << "ComboBox6"
                                    << "0"
                                    << "租车协议中\"单位限程\"有误，请仔细审核！   "
                                    << "ComboBox6";
    QTest::newRow("15 excess") << "ComboBox8"
                               << ""
                               << "租车协议中\"超程计费\"有误，请仔细审核！   "
                               << "ComboBox8";
    QTest::newRow("16 overtime") << "ComboBox7"
                                 << ""
                                 << "租车协议中\"超时计费\"有误，请仔细审核！   "
                                 << "ComboBox7";
    QTest::newRow("17 period 0") << "ComboBox14"
                                 << "0"
                                 << "租车协议中\"租用时间\"有误，请仔细审核！   "
                                 << "ComboBox14";
    // Clearing the pick-up or due-back time is reported as a wrong period and focuses the period
    // picker.
    QTest::newRow("17 no pick-up") << "Edit149"
                                   << ""
                                   << "租车协议中\"租用时间\"有误，请仔细审核！   "
                                   << "ComboBox14";
    QTest::newRow("18 no due-back") << "Edit150"
                                    << ""
                                    << "租车协议中\"租用时间\"有误，请仔细审核！   "
                                    << "ComboBox14";
    QTest::newRow("19 prepaid") << "ComboBox5"
                                << ""
                                << "租车协议中\"预收租金\"有误，请仔细审核！   "
                                << "ComboBox5";
}

void TestRentalDesk::checks()
{
    QFETCH(QString, field);
    QFETCH(QString, entered);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    addVehicle({});
    open();
    f->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->window.get()));
    fillValid();
    // Licence and policy boxes ticked, so their reminders do not come first in the passing row.
    b("CheckBox1")->setChecked(true);
    b("CheckBox4")->setChecked(true);
    // Each branch runs only when the lookup for that widget type returns a widget. Check boxes are
    // unticked, line edits get the entered text and combos get the entry found by text, or no
    // entry for an empty value.
    if (auto* box = b(qPrintable(field)))
        box->setChecked(false);
    else if (auto* edit = e(qPrintable(field)))
        edit->setText(entered);
    else if (entered.isEmpty())
        c(qPrintable(field))->setCurrentIndex(-1);
    else
        c(qPrintable(field))->setCurrentIndex(c(qPrintable(field))->findText(entered));
    // Answering no to the contract question ends the passing row before anything is written.
    f->dialogs.answers << false; // the final question, where it is reached
    confirm();
    QCOMPARE(f->dialogs.texts().value(0), message);
    // A failing check shows exactly one message and stops, while the passing row goes on to
    // several reminders.
    QCOMPARE(f->dialogs.texts().size() == 1, !focus.isEmpty());
    QCOMPARE(f->install.count("zuchejilu"), 0);
    QCOMPARE(f->install.count("zucherenxinxi"), 0);
    // Whatever the outcome, no renter or contract row is stored and the vehicle stays waiting.
    QCOMPARE(value("SELECT 状态 FROM cheliangxinxi"), QStringLiteral("WAITTING"));
    if (focus.isEmpty())
        return;
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // A refused mileage is put back to the stored 23456.
    if (field == "Edit11")
        QCOMPARE(e("Edit11")->text(), QStringLiteral("23456"));
    // With the licence number gone the vehicle group is disabled again.
    if (field == "Edit28")
        QVERIFY(!w<QGroupBox>("GroupBox_vehicleInfo")->isEnabled());
}

// After a deletion the row count proposes numbers that are stored: the
// confirmation stores and prints the next free ones instead.
void TestRentalDesk::takenNumbersMoveOn()
{
    // One contract and one renter stored, so both proposals are 202403050002, and both numbers are
    // already taken.
    addVehicle({});
    addRenter("202403050002", "320800198001010099", "赵六", "男");
    f->window->database().exec("INSERT INTO zuchejilu (合同编号) VALUES (?)", { QStringLiteral("【租】202403050002") });
    open();
    QCOMPARE(desk->contractNumber(), QStringLiteral("【租】202403050002"));
    fillValid();
    confirm();
    QVERIFY2(f->dialogs.texts().endsWith("租车协议处理成功，可以办理车辆交接手续！  "),
             qPrintable(f->dialogs.texts().join('|')));
    // The seeded contract keeps an empty renter number; the new contract and the new renter both
    // moved on to 0003.
    QCOMPARE(value("SELECT group_concat(n, ',') FROM (SELECT 合同编号||'/'||ifnull(租车人编号,'') AS n "
                "FROM zuchejilu ORDER BY 合同编号)"),
        QStringLiteral("【租】202403050002/,【租】202403050003/202403050003"));
    QCOMPARE(value("SELECT count(*) FROM zucherenxinxi WHERE 租车人编号 = '202403050003'"), QStringLiteral("1"));
    // The printed and archived contract carries the stored number.
    QCOMPARE(printing::findArchived(QStringLiteral("【租】202403050003_")).size(), 1);
}

void TestRentalDesk::fullConfirmation()
{
    addVehicle({});
    open();
    // Counts alarmsChanged emissions; one is expected after a successful rental.
    QSignalSpy alarms(desk, &DeskPanel::alarmsChanged);
    fillValid();
    b("CheckBox1")->setChecked(true);
    // Prepaid rent 0 and mileage 23500 make these values easy to find in the messages and rows.
    c("ComboBox5")->setCurrentIndex(c("ComboBox5")->findText("0"));
    e("Edit11")->setText("23500");
    // Set to 3 so the reset to 0 after success can be seen.
    f->window->setThumbnailCounter("3");
    // Enter in the prepaid-rent picker confirms.
    QTest::keyClick(c("ComboBox5"), Qt::Key_Return);

    // Reminders in order, then the success message. Rent is 1000 a day for 3 days with 200 km a
    // day, so 600 km in all. Due back is 09:30 plus 3 days, 2024-03-08 09:30:00. Excess and
    // overtime are the first list entries, 20 and 500.
    const QStringList expected = {
        "如果将运营证交给租车人，请进行标注并提示！  ",
        "如果将保单证交给租车人，请进行标注并提示！  ",
        "请提醒租车人超过6小时以1天计（1天指24小时）！  ",
        "请提醒租车人超过30分钟以1小时计（1小时间指60分钟）！  ",
        "请提醒租车人现在的码表指数:23500KM！    ",
        "请提醒租车人该车用油标准:93#汽油！    ",
        "请向租车人收取预收租金:0元。     ",
        "请提醒租车人:租用车辆车牌号为:苏CA10001。      ",
        "请提醒租车人:租用时间为:3天。      ",
        "请提醒租车人:租用车辆计费标准:1000元/天。      ",
        "请提醒租车人:租用车辆规定里程:600公里,超程按协议另外收费！   ",
        "请提醒租车人:租用车辆超程计费标准:20元/KM。      ",
        "请提醒租车人:车辆应归还时间为:2024-03-08 09:30:00,超时按协议另外收费！    ",
        "请提醒租车人:租用车辆超时计费标准:500元/时。      ",
        "你没有重新采集租车人的照片，强烈建议重新采集！    ",
        "请将行驶证交给租车人！    ",
        "租车协议处理成功，可以办理车辆交接手续！  ",
    };
    QCOMPARE(f->dialogs.texts(), expected);
    QCOMPARE(f->dialogs.texts("question"),
        (QStringList { "确定车辆及租车人有关信息准确无误并签订租借合同吗？   ",
            "打印租车合同吗？（请确定打印机安装正确并有A4纸张！）    ", "需要打印第二份吗？    " }));
    // Only the photo reminder carries the title 特别提示; every other call carries 提示信息.
    for (const FakeDialogs::Call& call : f->dialogs.calls)
        QCOMPARE(call.title, call.text.startsWith("你没有") ? QStringLiteral("特别提示") : QStringLiteral("提示信息"));
    // Two copies: the second-copy question is answered yes by default in the fake dialogs, since
    // no answers were queued.
    QCOMPARE(f->printer.printed, 2);

    // The new renter gets 202403050001 and the licence number equals the identity number copied as
    // typed. Both dates are the write time, and the last column checks that a photo row with data
    // exists.
    QCOMPARE(
        value("SELECT "
              "租车人编号||'|'||姓名||'|'||性别||'|'||身份证号||'|'||驾驶证号||'|'||现居地点||'|'||联系电话_区号||'|'||"
              "联系电话_电话||'|'||联系电话||'|'||本人手机||'|'||初次登记日期||'|'||最后登记日期||'|'||(length("
              "(SELECT tu FROM zhaopian WHERE biao='zucherenxinxi' AND hang=zucherenxinxi.rowid AND lie='租车人照片'))>0) "
              "FROM zucherenxinxi"),
        QStringLiteral("202403050001|李四|男|%1|%1|淮安市人民路8号|0517|83661111|0517-83661111|13912345678|"
                       "2024-03-05 09:30:00|2024-03-05 09:30:00|1")
            .arg(kId));
    QCOMPARE(value("SELECT "
                   "开走时间||'|'||应回时间||'|'||合同编号||'|'||车牌号码||'|'||租车人编号||'|'||租车人姓名||'|'||"
                   "开始码表数 FROM zuchejilu"),
        QStringLiteral("2024-03-05 09:30:00|2024-03-08 09:30:00|【租】202403050001|苏CA10001|202403050001|李四|23500"));
    // Flags are licence 是, permit 否, policy 否, then the mileage and fuel reminders 是 as ticked by
    // default. They are followed by unit, period, price, allowance per unit, excess, overtime,
    // prepaid rent and the grace rules 6 and 30. The trailing 1 means no return time yet.
    QCOMPARE(value("SELECT "
                   "行驶证_随车||运营证_随车||保单证_随车||码表指数_提醒||燃油类型_提醒||'|'||计费单位||'|'||租用时间||"
                   "'|'||单位计费||'|'||"
                   "规定里程||'|'||超程单价||'|'||超时单价||'|'||预收租金||'|'||规则_时||'|'||规则_分||'|'||(归还时间 "
                   "IS NULL) FROM zuchejilu"),
        QStringLiteral("是否否是是|天|3|1000|200|20|500|0|6|30|1"));
    QCOMPARE(value("SELECT 状态||'|'||当前租车人编号||'|'||当前合同编号 FROM cheliangxinxi"),
        QStringLiteral("RUNNING|202403050001|【租】202403050001"));

    // The desk is ready for the next rental.
    QCOMPARE(alarms.size(), 1);
    QCOMPARE(f->window->thumbnailCounter(), QStringLiteral("0"));
    QVERIFY(items("ComboBox9").isEmpty());
    QCOMPARE(items("ComboBox34"), QStringList { kId });
    QVERIFY(e("Edit30")->text().isEmpty() && e("Edit28")->text().isEmpty() && e("Edit150")->text().isEmpty());
    QVERIFY(!b("CheckBox26")->isChecked() && !b("CheckBox1")->isChecked());
    QCOMPARE(desk->contractNumber(), QStringLiteral("【租】202403050002"));
    QCOMPARE(desk->renterNumber(), QStringLiteral("202403050002"));
    QVERIFY(w<QGroupBox>("GroupBox_vehicleInfo")->isEnabled());
}

void TestRentalDesk::knownRenterRentsAgain()
{
    addVehicle({});
    Vehicle second;
    second.plate = "苏CA10002";
    addVehicle(second);
    addRenter("202401020001", kId, "张三", "男");
    open();
    choose("ComboBox9", "苏CA10001");
    fillRenter();
    // A renter photo taken over from a thumbnail is stored and silences the
    // photo reminder.
    QVERIFY(w<PhotoSlot>("Image19")->setBytes(photoBytes(Qt::green)));
    QTest::mouseClick(w<PhotoSlot>("Image19"), Qt::LeftButton);
    QCOMPARE(desk->renterMarker(), QStringLiteral("JPG555"));
    b("CheckBox27")->setChecked(true);
    c("ComboBox6")->setCurrentIndex(c("ComboBox6")->findText("30"));
    choose("ComboBox14", "2");
    confirm();
    QVERIFY(!f->dialogs.texts().contains("你没有重新采集租车人的照片，强烈建议重新采集！    "));
    // The stored renter keeps its number and first date; name and last date are updated at the
    // write.
    QCOMPARE(value("SELECT 租车人编号||'|'||姓名||'|'||初次登记日期||'|'||最后登记日期 FROM zucherenxinxi"),
        QStringLiteral("202401020001|李四|2024-01-02 08:00:00|2024-03-05 09:30:00"));
    QCOMPARE(value("SELECT hex(tu) FROM zhaopian WHERE biao='zucherenxinxi' AND lie='租车人照片'"),
        QString::fromLatin1(photoBytes(Qt::green).toHex().toUpper()));
    // Two hours from 09:30 gives 11:30 the same day.
    QCOMPARE(value("SELECT 租车人编号||'|'||计费单位||'|'||应回时间 FROM zuchejilu"),
        QStringLiteral("202401020001|时|2024-03-05 11:30:00"));

    // The next day the same renter is recalled for the second vehicle.
    f->clock.moment = f->clock.moment.addDays(1);
    f->dialogs.calls.clear();
    choose("ComboBox9", "苏CA10002");
    QTest::mouseClick(w<QLabel>("Label47"), Qt::LeftButton);
    choose("ComboBox34", kId);
    QCOMPARE(e("Edit30")->text(), QStringLiteral("李四"));
    b("CheckBox26")->setChecked(true);
    c("ComboBox6")->setCurrentIndex(c("ComboBox6")->findText("200"));
    choose("ComboBox14", "1");
    confirm();
    QCOMPARE(f->dialogs.texts().last(), QStringLiteral("租车协议处理成功，可以办理车辆交接手续！  "));
    // Renting again reuses the stored renter row instead of adding one.
    QCOMPARE(f->install.count("zucherenxinxi"), 1);
    QCOMPARE(value("SELECT 初次登记日期||'|'||最后登记日期 FROM zucherenxinxi"),
        QStringLiteral("2024-01-02 08:00:00|2024-03-06 09:30:00"));
    QCOMPARE(value("SELECT group_concat(租车人编号||'/'||合同编号, ' ') FROM zuchejilu"),
        QStringLiteral("202401020001/【租】202403050001 202401020001/【租】202403050002"));
}

void TestRentalDesk::cancelWritesNothing()
{
    addVehicle({});
    open();
    fillValid();
    // No to the first question: only that question is asked and nothing is written.
    f->dialogs.answers << false;
    confirm();
    QCOMPARE(f->dialogs.texts("question").size(), 1);
    QCOMPARE(f->install.count("zuchejilu"), 0);
    QCOMPARE(f->install.count("zucherenxinxi"), 0);
    QCOMPARE(value("SELECT 状态 FROM cheliangxinxi"), QStringLiteral("WAITTING"));
    // The desk keeps its entries; the reminder marks stay ticked.
    QCOMPARE(e("Edit30")->text(), QStringLiteral("李四"));
    QVERIFY(b("CheckBox5")->isChecked() && b("CheckBox3")->isChecked());
    QCOMPARE(f->printer.printed, 0);
}

void TestRentalDesk::failingWriteWritesNothing()
{
    addVehicle({});
    open();
    QSignalSpy alarms(desk, &DeskPanel::alarmsChanged);
    // The last of the three writes fails.
    if (TempInstall::onServer()) {
        QVERIFY(f->window->database()
                    .exec("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN "
                          "RAISE EXCEPTION '磁盘已满'; END $body$")
                    .ok());
        QVERIFY(f->window->database()
                    .exec("CREATE TRIGGER refuse BEFORE UPDATE ON cheliangxinxi FOR EACH ROW EXECUTE FUNCTION refuse()")
                    .ok());
    } else {
        QVERIFY(f->window->database()
                    .exec("CREATE TRIGGER refuse BEFORE UPDATE ON cheliangxinxi BEGIN SELECT RAISE(ABORT, '磁盘已满'); END")
                    .ok());
    }
    fillValid();
    // Quotes, statement text and a surrogate pair must be stored exactly as typed, which the
    // second attempt below checks.
    const QString name = QStringLiteral("O'Bri\"en");
    const QString address = QStringLiteral("'); DROP TABLE zuchejilu; -- 𠀀路");
    e("Edit30")->setText(name);
    e("Edit34")->setText(address);
    const QString proposed = desk->renterNumber();
    confirm();
    QVERIFY2(f->dialogs.texts().last().contains("磁盘已满"), qPrintable(f->dialogs.texts().last()));
    // The failed update also leaves no renter or contract row, so the earlier inserts of the same
    // attempt are not kept.
    QCOMPARE(f->install.count("zucherenxinxi"), 0);
    QCOMPARE(f->install.count("zuchejilu"), 0);
    QCOMPARE(value("SELECT 状态 FROM cheliangxinxi"), QStringLiteral("WAITTING"));
    QCOMPARE(f->printer.printed, 0);
    QCOMPARE(alarms.size(), 0);
    // The desk is left as it was, so the operator can try again.
    QCOMPARE(c("ComboBox9")->currentText(), QStringLiteral("苏CA10001"));
    QCOMPARE(e("Edit150")->text(), QStringLiteral("2024-03-08 09:30:00"));
    // The proposal is unchanged, so a retry writes the same numbers.
    QCOMPARE(desk->renterNumber(), proposed);
    // Once the trigger is dropped the same desk state confirms and stores the exact texts.
    QVERIFY(f->window->database()
                .exec(TempInstall::onServer() ? "DROP TRIGGER refuse ON cheliangxinxi" : "DROP TRIGGER refuse")
                .ok());
    f->dialogs.calls.clear();
    confirm();
    QCOMPARE(f->dialogs.texts().last(), QStringLiteral("租车协议处理成功，可以办理车辆交接手续！  "));
    QCOMPARE(value("SELECT 姓名 FROM zucherenxinxi"), name);
    QCOMPARE(value("SELECT 现居地点 FROM zucherenxinxi"), address);
    QCOMPARE(value("SELECT 租车人姓名 FROM zuchejilu"), name);
    QCOMPARE(value("SELECT 状态 FROM cheliangxinxi"), QStringLiteral("RUNNING"));
}

void TestRentalDesk::contractPage_data()
{
    QTest::addColumn<bool>("byHour");
    QTest::addColumn<QStringList>("expected");
    // Lines expected in the text that pdftotext extracts from the drawn contract, matched as
    // substrings anywhere in the output.
    const QStringList common = { "青岚汽车租赁有限公司",
        "汽车租赁合同", // pdftotext joins the spaced title "合同编号：【租】202403050001", "甲 方：青岚汽车租赁公司",
        "乙 方：李四", "身份证号：" + kId, "固定电话：0517-83661111", "随车电话：13912345678",
        "乙方自愿承租甲方提供的车牌号为 苏CA10001 的汽车一辆，经甲乙双方友", "好协商，达成如下协议并承诺共同遵守：",
        "6、如有争议甲乙双方可协商解决，协商不成的可到公司所在地法院起诉。", "汽车情况：", "协议事宜：", "特别提醒：",
        "汽车牌号：苏CA10001", "汽车类型：轿车", "汽车品牌：大众", "汽车型号：桑塔纳", "车身主色：白色", "车 龄：0-1年",
        "超程计费：20 元/KM", "超时计费：500 元/时", "预收租金：5000 元 (RMB)", "押 金：￥0.00 元", "V 行驶证：XS-001",
        "X 运营证：", "X 保单证：BD-009", "V 起始码表：23456", "X 燃油类型：93#汽油", "V 超 6 小时以整天计；",
        "V 超 30 分钟以整时计；", "V 开走时间：2024-03-05 09:30:00", "签约日期：2024-03-05",
        "本文件为机打合同，除签章或签字外，其他手写无效，特此提醒。" };
    QTest::newRow("by the day") << false
                                << common
            + QStringList { "租用时间：3 天 (24H)", "单位计费：1000 元/天", "规定里程：200 KM/天",
                  "V 应回时间：2024-03-08 09:30:00" };
    // Only checks that quotes in the renter name reach the page as typed.
    QTest::newRow("quotes in the name") << false << QStringList { "乙 方：O'Bri\"en", "单位计费：1000 元/天" };
    // By the hour: 3 hours from 09:30 gives 12:30; the hourly price entry is 200 and the allowance
    // 30 km an hour.
    QTest::newRow("by the hour") << true
                                 << common
            + QStringList { "租用时间：3 时 (60M)", "单位计费：200 元/时", "规定里程：30 KM/时",
                  "V 应回时间：2024-03-05 12:30:00" };
}

void TestRentalDesk::contractPage()
{
    QFETCH(bool, byHour);
    QFETCH(QStringList, expected);
    addVehicle({});
    open();
    fillValid(byHour);
    b("CheckBox1")->setChecked(true);
    b("CheckBox5")->setChecked(true);
    if (QTest::currentDataTag() == QByteArray("quotes in the name"))
        e("Edit30")->setText(QStringLiteral("O'Bri\"en"));
    // Builds the contract from the desk's current entries and draws it straight into a PDF,
    // without confirming.
    const pages::RentalContract page = desk->contract();
    const pages::CompanyTexts company = pages::CompanyTexts::from(f->window->settings());
    const QString file = dir.filePath(byHour ? "hour.pdf" : "day.pdf");
    QtPagePrinter printer;
    // savePdf returns an empty string on success; the drawing gets the painter and a scale factor.
    QVERIFY(printer.savePdf(file, [&](QPainter& p, double k) { pages::drawRentalContract(p, k, company, page); })
                .isEmpty());
    const QString text = pdfText(file);
    QVERIFY2(!text.isEmpty(), "pdftotext gave nothing");
    QStringList missing;
    for (const QString& line : expected)
        if (!text.contains(line))
            missing << line;
    // The failure lists the missing lines followed by the whole extracted text.
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(" | ") + "\n---\n" + text));
}

void TestRentalDesk::toolbarPrintsContract()
{
    addVehicle({});
    open();
    fillValid();
    // The fake printer fails, so the desk offers a PDF; both questions are answered yes and the
    // file dialog returns a path without an extension.
    f->printer.failWith = QStringLiteral("本机没有安装打印机");
    f->dialogs.answers << true << true;
    f->dialogs.files << dir.filePath("rental");
    QTest::mouseClick(w<QToolButton>("SpeedButton5"), Qt::LeftButton);
    QCOMPARE(f->dialogs.texts("question"),
        (QStringList { "打印租车合同吗？（请确定打印机安装正确并有A4纸张！）    ",
            "无法打印：本机没有安装打印机。\n是否将本页保存为PDF文件？    " }));
    // The saved file gets ".pdf" appended.
    QCOMPARE(f->printer.pdfs, QStringList { dir.filePath("rental.pdf") });
    QVERIFY(pdfText(dir.filePath("rental.pdf")).contains("乙方自愿承租甲方提供的车牌号为 苏CA10001"));
    // Printing from the toolbar writes no contract.
    QCOMPARE(f->install.count("zuchejilu"), 0);
}

// A new renter's number comes from today's date and the stored rows at the
// write, whatever the hidden field held: a recalled renter's number or the
// proposal of the day before.
void TestRentalDesk::newRenterNumberAtTheWrite_data()
{
    QTest::addColumn<bool>("recallFirst");
    QTest::addColumn<int>("daysLater");
    QTest::addColumn<QString>("renter");
    QTest::addColumn<QString>("contract");
    // After a recall, the hidden field holds 202401020001, yet a new identity number gets a fresh
    // number: one stored renter plus one gives 202403050002.
    QTest::newRow("after a recall") << true << 0 << "202403050002" << "【租】202403050001";
    // Opened on 03-05 and written on 03-06, the renter number takes the write date, 202403060002,
    // while the contract keeps its earlier proposal.
    QTest::newRow("after midnight") << false << 1 << "202403060002" << "【租】202403050001";
}

void TestRentalDesk::newRenterNumberAtTheWrite()
{
    QFETCH(bool, recallFirst);
    QFETCH(int, daysLater);
    QFETCH(QString, renter);
    QFETCH(QString, contract);
    const QString newId = QStringLiteral("110101199001010038");
    addVehicle({});
    addRenter("202401020001", kId, "张三", "男");
    open();
    f->clock.moment = f->clock.moment.addDays(daysLater);
    choose("ComboBox9", "苏CA10001");
    if (recallFirst) {
        QTest::mouseClick(w<QLabel>("Label47"), Qt::LeftButton);
        choose("ComboBox34", kId);
        QCOMPARE(desk->renterNumber(), QStringLiteral("202401020001"));
    }
    fillRenter(newId);
    b("CheckBox26")->setChecked(true);
    c("ComboBox6")->setCurrentIndex(c("ComboBox6")->findText("200"));
    choose("ComboBox14", QStringLiteral("3"));
    confirm();
    QCOMPARE(f->dialogs.texts().last(), QStringLiteral("租车协议处理成功，可以办理车辆交接手续！  "));
    QCOMPARE(value("SELECT 租车人编号 FROM zucherenxinxi WHERE 身份证号 = '" + newId + "'"), renter);
    QCOMPARE(value("SELECT 租车人编号||'|'||合同编号 FROM zuchejilu"), renter + '|' + contract);
    // The recalled renter's row is left with its own number.
    QCOMPARE(value("SELECT 租车人编号 FROM zucherenxinxi WHERE 身份证号 = '" + kId + "'"),
        QStringLiteral("202401020001"));
}

void TestRentalDesk::pastedTextKeepsAcceptedCharacters_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<bool>("shiftInsert");
    QTest::addColumn<QString>("kept");
    // Each paste keeps only the characters the field accepts and beeps once. Blanks, dashes, tabs,
    // letters, brackets, control characters and full-width digits are dropped; the identity field
    // also keeps x.
    QTest::newRow("mileage") << "Edit11" << "23 5-00\tKM" << false << "23500";
    QTest::newRow("identity card") << "Edit32" << "3208-1119\x01" "800101001x" << false << "32081119800101001x";
    // Full-width digits and the Chinese character are dropped, leaving only "08".
    QTest::newRow("identity card, full-width digits") << "Edit32" << "３２08甲" << true << "08";
    QTest::newRow("area code") << "Edit7" << "(0517)" << true << "0517";
    QTest::newRow("telephone") << "Edit35" << "8366 1111\n" << false << "83661111";
    QTest::newRow("mobile") << "Edit14" << "139-1234-5678" << true << "13912345678";
}

void TestRentalDesk::pastedTextKeepsAcceptedCharacters()
{
    QFETCH(QString, field);
    QFETCH(QString, pasted);
    QFETCH(bool, shiftInsert);
    QFETCH(QString, kept);
    addVehicle({});
    open();
    f->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->window.get()));
    choose("ComboBox9", "苏CA10001");
    QLineEdit* edit = e(qPrintable(field));
    edit->clear();
    edit->setFocus();
    QApplication::clipboard()->setText(pasted);
    // Both paste shortcuts are covered: Shift+Insert for some rows, Ctrl+V for the others.
    if (shiftInsert)
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    else
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), kept);
    QCOMPARE(f->dialogs.texts("beep").size(), 1);
}

void TestRentalDesk::emptyRecallEntryStops()
{
    addVehicle({});
    // A renter with a null identity number gives an empty recall entry.
    addRenter("202401020001", QString(), "无证", "男");
    open();
    f->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->window.get()));
    choose("ComboBox9", "苏CA10001");
    e("Edit30")->setText(QStringLiteral("李四"));
    QTest::mouseClick(w<QLabel>("Label47"), Qt::LeftButton);
    // Clicking the caption moves focus into the recall list.
    QCOMPARE(QApplication::focusWidget(), c("ComboBox34"));
    // Choosing the empty entry hides the list and clears the renter fields without a message and
    // without moving focus to the unit boxes.
    choose("ComboBox34", QString());
    QVERIFY(c("ComboBox34")->isHidden());
    QVERIFY(e("Edit30")->text().isEmpty());
    QVERIFY(QApplication::focusWidget() != b("CheckBox26"));
    QVERIFY(QApplication::focusWidget() != b("CheckBox27"));
    QVERIFY(f->dialogs.calls.isEmpty());
}

void TestRentalDesk::unrepresentableAllowanceWritesNothing()
{
    addVehicle({});
    open();
    fillValid();
    // 2^62 kilometres a day for three days is beyond 64 bits.
    c("ComboBox6")->addItem(QStringLiteral("4611686018427387904"));
    c("ComboBox6")->setCurrentIndex(c("ComboBox6")->count() - 1);
    confirm();
    // The overflow is the only message, shown before any question, and nothing is written.
    QCOMPARE(f->dialogs.texts(),
        QStringList { "“规定里程”的值“4611686018427387904×3”不是整数，无法计算，请核对！   " });
    QVERIFY(f->dialogs.texts("question").isEmpty());
    QCOMPARE(f->install.count("zuchejilu"), 0);
    QCOMPARE(f->install.count("zucherenxinxi"), 0);
    QCOMPARE(value("SELECT 状态 FROM cheliangxinxi"), QStringLiteral("WAITTING"));
}

void TestRentalDesk::storedMileageNotWhole_data()
{
    QTest::addColumn<QString>("mileage");
    // Letters, a decimal and a 20-digit number all fail as stored mileage, and the message quotes
    // the stored text.
    QTest::newRow("letters") << "abc";
    QTest::newRow("decimals") << "23456.5";
    QTest::newRow("beyond 64 bits") << "99999999999999999999";
}

void TestRentalDesk::storedMileageNotWhole()
{
    QFETCH(QString, mileage);
    Vehicle v;
    v.mileage = mileage;
    addVehicle(v);
    open();
    f->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->window.get()));
    fillValid();
    confirm();
    QCOMPARE(f->dialogs.texts(),
        QStringList { QStringLiteral("车辆苏CA10001登记的“码表数”（%1）不是整数，不能出租，请先在存车登记中改正！   ")
                .arg(mileage) });
    QVERIFY(f->dialogs.texts("question").isEmpty());
    // Focus goes back to the plate picker, since the stored row is at fault and not an entry on
    // the desk.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ComboBox9"));
    QCOMPARE(f->install.count("zuchejilu"), 0);
    QCOMPARE(f->install.count("zucherenxinxi"), 0);
    QCOMPARE(value("SELECT 状态 FROM cheliangxinxi"), QStringLiteral("WAITTING"));
}

// Success is told with the information icon, refusals and reminders with
// the warning icon, questions as questions.
void TestRentalDesk::messageKinds()
{
    addVehicle({});
    open();
    fillValid();
    // An empty name gives a single refusal, shown with the warning icon.
    e("Edit30")->clear();
    confirm();
    QCOMPARE(f->dialogs.calls.size(), 1);
    QCOMPARE(f->dialogs.calls.first().icon, Dialogs::Icon::Warning);
    e("Edit30")->setText(QStringLiteral("李四"));
    f->dialogs.calls.clear();
    confirm();
    const QString success = QStringLiteral("租车协议处理成功，可以办理车辆交接手续！  ");
    QCOMPARE(f->dialogs.texts().last(), success);
    // Every plain message but the success one is a warning; questions are recorded with kind
    // "question" and are skipped here.
    for (const FakeDialogs::Call& call : f->dialogs.calls)
        if (call.kind == QLatin1String("message"))
            QCOMPARE(call.icon, call.text == success ? Dialogs::Icon::Information : Dialogs::Icon::Warning);
    QCOMPARE(f->dialogs.texts("question").first(), QStringLiteral("确定车辆及租车人有关信息准确无误并签订租借合同吗？   "));
}

void TestRentalDesk::mouseEntrySelectsProposal_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("proposal");
    // With the identity number set, the licence field proposes kId, and the mileage field proposes
    // the stored 23456.
    QTest::newRow("driving licence") << "Edit33" << kId;
    QTest::newRow("mileage") << "Edit11" << "23456";
}

void TestRentalDesk::mouseEntrySelectsProposal()
{
    QFETCH(QString, field);
    QFETCH(QString, proposal);
    addVehicle({});
    open();
    f->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->window.get()));
    choose("ComboBox9", "苏CA10001");
    e("Edit32")->setText(kId);
    // Focus is moved elsewhere first, so the click below is an entry into the field.
    e("Edit34")->setFocus();
    QLineEdit* edit = e(qPrintable(field));
    QCOMPARE(edit->text(), proposal);
    // The first click into the field selects the whole proposal, so typing "7" replaces it.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() / 2, edit->height() / 2));
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), proposal);
    QTest::keyClicks(edit, "7");
    QCOMPARE(edit->text(), QStringLiteral("7"));
    // Once inside, a click places the cursor as usual.
    QTest::keyClicks(edit, "12");
    // After typing "712", a click near the right edge only places the cursor and selects nothing.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
    QVERIFY(!edit->hasSelectedText());
}

void TestRentalDesk::vehicleFieldsReadOnlyWithoutVehicle()
{
    addVehicle({});
    open();
    // The group holds seven line edits, all read-only while no vehicle is shown.
    const auto fields = w<QGroupBox>("GroupBox_vehicleInfo")->findChildren<QLineEdit*>();
    QCOMPARE(fields.size(), 7);
    for (QLineEdit* field : fields)
        QVERIFY2(field->isReadOnly(), qPrintable(field->objectName()));
    fillValid();
    // Once a vehicle is chosen the mileage is editable.
    QVERIFY(!e("Edit11")->isReadOnly());
    confirm();
    QCOMPARE(f->dialogs.texts().last(), QStringLiteral("租车协议处理成功，可以办理车辆交接手续！  "));
    // After a successful write the group is enabled but its fields are read-only again, as no
    // vehicle is shown.
    QVERIFY(w<QGroupBox>("GroupBox_vehicleInfo")->isEnabled());
    for (QLineEdit* field : fields)
        QVERIFY2(field->isReadOnly(), qPrintable(field->objectName()));
}

// Creates the QApplication the widget tests need and runs every slot of TestRentalDesk.
QTEST_MAIN(TestRentalDesk)
#include "tst_rentaldesk.moc"
