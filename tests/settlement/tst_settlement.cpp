/*
 * Drives the settlement desk of the window owned by AppFixture through Qt Test. Each test seeds
 * the vehicle table cheliangxinxi, the consignment table cunquchejilu and the rental table
 * zuchejilu, then opens the desk and picks a plate from ComboBox18. It then checks widgets, the
 * fake dialogs and printer, and the stored rows. init builds a fresh fixture with a fixed clock
 * and cleanup drops it, so nothing carries over between tests. Rows must exist before open(),
 * which fills the plate list, and pick() must come before confirm() or report(). Amounts follow
 * one traced rule: collected rent less the vehicle's share in percent, rounded down to whole yuan.
 */
#include "appfixture.h"
#include "bigamount.h"
#include "collectedrent.h"
#include "conventions.h"
#include "modal.h"
#include "pages.h"
#include "photocommands.h"
#include "photoslot.h"
#include "settlementdesk.h"
#include "settlementreport.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Plate used by most tests; every consignment seeded for it is treated as starting at kRegistered,
// the vehicle's last registration time.
const QString kPlate = QStringLiteral("苏CA12345");
const QString kRegistered = QStringLiteral("2024-03-01 08:00:00");

// Builds a small solid-colour JPEG so that tests can compare a slot's bytes with a known photo;
// different colours give different byte arrays.
QByteArray photoBytes(QColor color)
{
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 90);
    return bytes;
}

// The non-empty lines of a PDF page as pdftotext reads them, blanks squeezed.
QStringList pdfLines(const QString& file)
{
    // Needs the pdftotext tool on the path; if it is missing or fails, the output is empty and the
    // golden comparison in report fails rather than this helper.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(20000);
    QStringList lines;
    for (QString line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // Runs of spaces that -layout uses to place columns become one space, so golden lines such
        // as "租赁里程：1333 租赁金额：1000" do not depend on column widths.
        line = line.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

} // namespace

class TestSettlement : public QObject {
    Q_OBJECT
private slots:
    void init();
    // Dropping the fixture between tests discards its database, window, clock and dialog log, so
    // each test sees only the rows it adds.
    void cleanup() { f.reset(); }

    void listAndLoad();
    void account_data();
    void account();
    void deduction();
    void settleWithOwner();
    void refusedOrCancelled_data();
    void refusedOrCancelled();
    void failingWriteWritesNothing();
    void rentNotWholeStopsLoad();
    void report_data();
    void report();
    void pickOnYearsOfBusiness();
    void negativeRentTellsOneAmount();
    void openingLocksDeduction();
    void figuresAtTheEndsOfTheRange_data();
    void figuresAtTheEndsOfTheRange();
    void pastedDeductionKeepsDigits();

private:
    // Looks a widget up by object name in the fixture's window; the tests dereference the result
    // directly, so a renamed widget crashes the test instead of failing a check.
    template <typename T> T* w(const char* name) { return f->find<T>(QString::fromLatin1(name)); }
    QString text(const char* name) { return w<QLineEdit>(name)->text(); }
    QString amount() { return w<QLabel>("Label152")->text(); }
    store::Database& db() { return f->window->database(); }
    // Runs a one-value query and returns the first column as text; several checks join columns
    // with '|' in SQL to compare a whole row in one string.
    QString value(const QString& sql, const QVariantList& params = {})
    {
        QVariant v;
        db().scalar(sql, params, &v);
        return v.toString();
    }
    void addVehicle(const QString& plate, const QString& state, int share, bool papers = true);
    void addConsignment(const QString& number, const QString& plate);
    void addRental(const QString& number, const QString& plate, const QString& settled, const QString& rent);
    void open();
    void pick(const QString& plate);
    void confirm() { QTest::mouseClick(w<QToolButton>("SpeedButton4"), Qt::LeftButton); }

    std::unique_ptr<AppFixture> f;
    // Refreshed by each open(), since the desk widget is looked up again after switching away and
    // back.
    SettlementDesk* desk = nullptr;
    // Holds the PDF files written by report when the fake printer fails; it is shared by both data
    // rows, which use the data tag as file name.
    QTemporaryDir dir;
};

void TestSettlement::init()
{
    f = std::make_unique<AppFixture>();
    // Every pick measures time against this moment. A rental settled exactly at it is excluded,
    // and one settled a second later is excluded as well.
    f->clock.moment = QDateTime(QDate(2024, 3, 5), QTime(9, 30, 0));
}

void TestSettlement::addVehicle(const QString& plate, const QString& state, int share, bool papers)
{
    // One flag fills both 行驶证_随车 and 运营证_随车, while 保单证_随车 is always '否'. That is why CheckBox17 is
    // unticked and the report lists two papers or none.
    const QString yes = papers ? QStringLiteral("是") : QStringLiteral("否");
    // Odometers 23456 and 24789 give the mileage 1333 checked in several tests. 最后取走时间 holds a
    // fixed earlier value that failingWriteWritesNothing uses to prove the row was left untouched.
    // The red photo goes to 车辆照片 and the blue one to 车辆照片3, leaving the column between them null.
    const store::Status s = db().exec(
        "INSERT INTO cheliangxinxi (车牌号码, 状态, 汽车类型, 汽车品牌, 汽车型号, 车身主色, 发动机号, 燃油类型, "
        "最后登记时码表数字, 最终码表数字, 行驶证号, 行驶证_随车, 保单证号, 保单证_随车, 运营证号, 运营证_随车, "
        "车主姓名, 车主性别, 车主身份证号, 车主驾驶证号, 车主家庭电话, 车主手机, 车辆备注, 租借备注, 提取比例, "
        "最后登记时间, 当前租车人编号, 当前合同编号, 最后取走时间, 车辆照片, 车辆照片3) "
        "VALUES (?, ?, '轿车', '大众', '桑塔纳', '白色', 'ENG-778', '93#汽油', '23456', '24789', ?, ?, 'PB-1', '否', "
        "'YY-9', ?, '王小明', '男', '32081119800101001X', '32081119800101001X', '0517-83661111', '13912345678', "
        "'左后门有划痕', '不出省', ?, ?, '202403040001', '【租】202403040001', '1999-01-01 01:01:01', ?, ?)",
        {plate, state, plate, yes, yes, QString::number(share), kRegistered, photoBytes(Qt::red),
         photoBytes(Qt::blue)});
    // Shows the database error text when the insert fails, for example on a duplicate plate.
    QVERIFY2(s.ok(), qPrintable(s.error()));
}

void TestSettlement::addConsignment(const QString& number, const QString& plate)
{
    // Only number and plate vary; the delivery time is always kRegistered and the start odometer
    // always 23456.
    QVERIFY(db().exec("INSERT INTO cunquchejilu (序号, 车牌号码, 送车时间, 起点码表数) VALUES (?, ?, ?, '23456')",
                      {number, plate, kRegistered}));
}

void TestSettlement::addRental(const QString& number, const QString& plate, const QString& settled, const QString& rent)
{
    // An empty settled time is stored as NULL, which marks a rental still open; such a rental
    // never counts towards the collected rent.
    QVERIFY(db().exec("INSERT INTO zuchejilu (合同编号, 车牌号码, 结算时间, 实收租金) VALUES (?, ?, ?, ?)",
                      {number, plate, settled.isEmpty() ? QVariant() : QVariant(settled), rent}));
}

void TestSettlement::open()
{
    // Business 3 is the page that shows the desk; openBusiness(0) elsewhere leaves it, and coming
    // back empties the desk.
    f->openBusiness(3);
    desk = w<SettlementDesk>("Panel24");
    QVERIFY(desk && desk->isVisible());
}

void TestSettlement::pick(const QString& plate)
{
    QComboBox* list = w<QComboBox>("ComboBox18");
    list->setCurrentIndex(list->findText(plate));
    QVERIFY(list->currentIndex() >= 0);
    // setCurrentIndex does not emit QComboBox::activated, which Qt emits only for user choices.
    // The signal is emitted by hand so that the desk loads the vehicle as if it had been clicked.
    emit list->activated(list->currentIndex());
}

void TestSettlement::listAndLoad()
{
    // Only WAITTING vehicles are listed. The RUNNING and STOPPING ones are left out, while the
    // vehicle without papers stays in, so the list holds two plates.
    addVehicle(kPlate, "WAITTING", 10);
    addVehicle("苏CB1", "RUNNING", 10);
    addVehicle("苏CB2", "STOPPING", 10);
    addVehicle("苏A0001", "WAITTING", 10, false);
    addConsignment("【存】202403010001", kPlate);
    open();
    QComboBox* list = w<QComboBox>("ComboBox18");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(0), QStringLiteral("苏A0001"));
    QCOMPARE(list->currentIndex(), -1);
    QCOMPARE(amount(), QStringLiteral("0.00元"));

    // With nothing loaded the photo does not cycle.
    emit w<PhotoSlot>("Image7")->leftClicked();
    // Index 0 means no vehicle loaded; a click then leaves the slot as it is.
    QCOMPARE(desk->photoIndex(), 0);

    pick(kPlate);
    QCOMPARE(f->dialogs.calls.size(), 0);
    const QStringList shown = {text("Edit66"), text("Edit67"), text("Edit68"), text("Edit69"), text("Edit70"),
                               text("Edit72"), text("Edit4"), text("Edit5"), text("Edit73"), text("Edit77"),
                               text("Edit71"), text("Edit74"), text("Edit75"), text("Edit76"), text("Edit78"),
                               text("Edit79"), text("Edit80")};
    // The order of this list matches the widget names above it, one field per vehicle column;
    // kPlate appears as 行驶证号 because addVehicle stores the plate there.
    QCOMPARE(shown, (QStringList{"轿车", "大众", "桑塔纳", "白色", "ENG-778", "93#汽油", "23456", "24789", kPlate, "PB-1",
                                 "YY-9", "王小明", "男", "32081119800101001X", "32081119800101001X", "0517-83661111",
                                 "13912345678"}));
    // The three boxes mirror the 随车 flags of the driving licence, the policy and the operating
    // permit: yes, no, yes.
    QVERIFY(w<QCheckBox>("CheckBox16")->isChecked());
    QVERIFY(!w<QCheckBox>("CheckBox17")->isChecked());
    QVERIFY(w<QCheckBox>("CheckBox18")->isChecked());
    QCOMPARE(w<QPlainTextEdit>("Memo4")->toPlainText(), QStringLiteral("左后门有划痕"));
    QCOMPARE(w<QPlainTextEdit>("Memo6")->toPlainText(), QStringLiteral("不出省"));
    QCOMPARE(text("Edit24"), QStringLiteral("23456"));
    QCOMPARE(text("Edit99"), QStringLiteral("24789"));
    // Mileage is the final odometer less the one at registration: 24789 − 23456 = 1333.
    QCOMPARE(text("Edit107"), QStringLiteral("1333"));

    // Photos: the first shown; left clicks walk the six and wrap; a null
    // column shows the vehicle placeholder.
    auto* photo = w<PhotoSlot>("Image7");
    const QByteArray first = photoBytes(Qt::red);
    QCOMPARE(photo->bytes(), first);
    QCOMPARE(desk->photoIndex(), 1);
    // Six photo columns are cycled from index 1. Index 2 is the null column and shows the
    // placeholder, and index 3 holds the blue photo. Four more clicks go 4, 5, 6 and wrap to 1, so
    // the red photo is shown again.
    emit photo->leftClicked();
    QCOMPARE(photo->bytes(), photos::Placeholders(f->install.dataPath()).vehicle());
    emit photo->leftClicked();
    QCOMPARE(photo->bytes(), photoBytes(Qt::blue));
    for (int i = 0; i < 4; ++i)
        emit photo->leftClicked();
    QCOMPARE(desk->photoIndex(), 1);
    QCOMPARE(photo->bytes(), first);
    QCOMPARE(w<PhotoSlot>("Image8")->bytes(), photos::Placeholders(f->install.dataPath()).person());

    // The owner's photo and the vehicle photo shown open in the zoom window.
    for (const char* slot : {"Image8", "Image7"}) {
        QSize zoomed;
        // Registers a handler for the next modal window: it records the zoom window's picture size
        // and closes it so that the click returns.
        whenModal([&](QWidget* w) {
            if (auto* z = qobject_cast<ZoomWindow*>(w))
                zoomed = z->picture().size();
            w->close();
        });
        // The owner slot zooms on a left click, but the vehicle slot uses right press, since its
        // left click cycles photos.
        if (QByteArray(slot) == "Image8")
            emit w<PhotoSlot>(slot)->leftClicked();
        else
            emit w<PhotoSlot>(slot)->rightPressed();
        QCOMPARE(zoomed, w<PhotoSlot>(slot)->fullImage().size());
    }

    // Leaving the desk and coming back empties it.
    f->openBusiness(0);
    open();
    QCOMPARE(text("Edit74"), QString());
    QCOMPARE(amount(), QStringLiteral("0.00元"));
    QCOMPARE(desk->photoIndex(), 0);
    QCOMPARE(desk->ownerAmount(), QString());
    QCOMPARE(w<QComboBox>("ComboBox18")->count(), 2);
    QCOMPARE(w<PhotoSlot>("Image7")->bytes(), photos::Placeholders(f->install.dataPath()).vehicle());
}

void TestSettlement::account_data()
{
    QTest::addColumn<int>("share");
    QTest::addColumn<QStringList>("rentals"); // "settled|rent"; an empty time is an open rental
    QTest::addColumn<QString>("rent");
    QTest::addColumn<QString>("shown");
    // With no rentals the amount is shown as "0.00元", while non-zero amounts show no decimals.
    QTest::newRow("nothing collected") << 10 << QStringList{} << "0" << "0.00元";
    // 600 + 400 = 1000 collected; 10 % kept leaves 900.
    QTest::newRow("1000 at 10 %") << 10 << QStringList{"2024-03-02 10:00:00|600", "2024-03-04 18:30:00|400"} << "1000"
                                  << "900元";
    // 999 less 10 % is 899.1, rounded down to 899.
    QTest::newRow("999 at 10 %") << 10 << QStringList{"2024-03-03 12:00:00|999"} << "999" << "899元";
    QTest::newRow("0 %: whole rent") << 0 << QStringList{"2024-03-03 12:00:00|999"} << "999" << "999元";
    // Closed exactly at registration, exactly at the pick, before, after,
    // and still open: none counts.
    QTest::newRow("both bounds exclusive")
        << 10
        << QStringList{"2024-03-01 08:00:00|500", "2024-03-05 09:30:00|700", "2024-02-28 08:00:00|50",
                       "2024-03-05 09:30:01|70", "|9", "2024-03-01 08:00:01|100"}
        << "100" << "90元";
}

void TestSettlement::account()
{
    QFETCH(int, share);
    QFETCH(QStringList, rentals);
    QFETCH(QString, rent);
    QFETCH(QString, shown);
    addVehicle(kPlate, "WAITTING", share);
    addVehicle("苏CB1", "WAITTING", share);
    addConsignment("【存】202403010001", kPlate);
    int n = 0;
    for (const QString& r : rentals) {
        const QStringList parts = r.split('|');
        // Contract numbers are made unique by a running counter; parts[0] may be empty, which
        // addRental stores as an open rental.
        addRental(QString("【租】2024030%1").arg(++n), kPlate, parts[0], parts[1]);
    }
    // A rental of another plate, inside the same period, proves the sum is filtered by plate.
    addRental("【租】other", "苏CB1", "2024-03-02 10:00:00", "5000"); // another vehicle's
    open();
    pick(kPlate);
    QCOMPARE(f->dialogs.calls.size(), 0);
    QCOMPARE(text("Edit119"), rent);
    QCOMPARE(amount(), shown);
    // After a load the deduction box is ticked and the field is read-only with 0, so the shown
    // amount carries no deduction until the user unticks, edits and ticks again.
    QVERIFY(w<QCheckBox>("CheckBox34")->isChecked());
    QVERIFY(w<QLineEdit>("Edit137")->isReadOnly());
    QCOMPARE(text("Edit137"), QStringLiteral("0"));
}

void TestSettlement::deduction()
{
    addVehicle(kPlate, "WAITTING", 10);
    addConsignment("【存】202403010001", kPlate);
    addRental("【租】1", kPlate, "2024-03-02 10:00:00", "1000");
    open();
    // Ticking with nothing loaded is refused.
    auto* box = w<QCheckBox>("CheckBox34");
    auto* field = w<QLineEdit>("Edit137");
    // The desk unticks the box again because no vehicle is loaded.
    box->setChecked(true);
    QVERIFY(!box->isChecked());

    pick(kPlate);
    QCOMPARE(amount(), QStringLiteral("900元"));
    box->setChecked(false);
    QVERIFY(!field->isReadOnly());
    QCOMPARE(field->text(), QStringLiteral("0"));
    QCOMPARE(amount(), QStringLiteral("900元"));

    // Digits only; anything else beeps and is dropped.
    field->clear();
    // The letter and the dot are dropped with one beep each, two in all, leaving "100".
    QTest::keyClicks(field, "1x0.0");
    QCOMPARE(field->text(), QStringLiteral("100"));
    QCOMPARE(f->dialogs.texts("beep").size(), 2);
    // Enter moves on to the box.
    f->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f->window.get()));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(box->hasFocus());
    box->setChecked(true);
    QVERIFY(field->isReadOnly());
    // 900 less the deduction of 100 gives 800.
    QCOMPARE(amount(), QStringLiteral("800元"));

    // The big-amount window shows the amount as shown.
    QString big;
    whenModal([&](QWidget* w) {
        if (auto* b = qobject_cast<BigAmountWindow*>(w))
            big = b->captionText() + '|' + b->amountText();
        w->close();
    });
    // Clicking the caption label Label151 opens the big-amount window with the caption and the
    // amount as shown on the desk.
    QTest::mouseClick(w<QLabel>("Label151"), Qt::LeftButton);
    QCOMPARE(big, QStringLiteral("返还金额|RMB【800】元"));

    // A deduction equal to the amount leaves nothing to pay; the zero is
    // shown big too.
    box->setChecked(false);
    field->setText("900");
    box->setChecked(true);
    // 900 − 900 = 0, shown in the zero form "0.00元", as when nothing was collected.
    QCOMPARE(amount(), QStringLiteral("0.00元"));
    whenModal([&](QWidget* w) {
        if (auto* b = qobject_cast<BigAmountWindow*>(w))
            big = b->amountText();
        w->close();
    });
    QTest::mouseClick(w<QLabel>("Label152"), Qt::LeftButton);
    QCOMPARE(big, QStringLiteral("RMB【0.00】元"));

    // An empty field cannot be ticked.
    box->setChecked(false);
    field->clear();
    box->setChecked(true);
    // Ticking is refused on an empty field, and the amount falls back to the undeducted 900.
    QVERIFY(!box->isChecked());
    QCOMPARE(amount(), QStringLiteral("900元"));
}

void TestSettlement::settleWithOwner()
{
    addVehicle(kPlate, "WAITTING", 10);
    addVehicle("苏CB1", "WAITTING", 10);
    // Consigned, handed back, consigned again: the latest row is closed.
    addConsignment("【存】202301010001", kPlate);
    addConsignment("【存】202403010007", kPlate);
    addConsignment("【存】202402010003", kPlate);
    addConsignment("【存】202403010008", "苏CB1");
    addRental("【租】1", kPlate, "2024-03-02 10:00:00", "600");
    addRental("【租】2", kPlate, "2024-03-04 10:00:00", "400");
    open();
    pick(kPlate);
    QCOMPARE(desk->consignmentNumber(), QStringLiteral("【存】202403010007"));
    auto* box = w<QCheckBox>("CheckBox34");
    box->setChecked(false);
    w<QLineEdit>("Edit137")->setText("100");
    box->setChecked(true);
    w<QPlainTextEdit>("Memo8")->setPlainText("外观完好");
    w<QPlainTextEdit>("Memo12")->setPlainText("油量半箱");
    // The clock moves on so that the stored withdrawal time differs from the time of the pick.
    f->clock.moment = QDateTime(QDate(2024, 3, 5), QTime(10, 15, 20));

    // With no answers queued the fake dialogs answer yes, so all three questions pass and two
    // copies are printed.
    confirm();
    QCOMPARE(f->dialogs.texts("question"),
             (QStringList{"确定将该车辆交给它的主人吗？  ", "打印结算凭证吗？（请确定打印机安装正确并有A4纸张！）    ",
                          "需要打印第二份吗？    "}));
    // The payment message asks for 800, the amount after the deduction, and the papers messages
    // appear because both papers were handed in.
    QCOMPARE(f->dialogs.texts(), (QStringList{"请向车主支付800元！      ", "请将行驶证交给车主！     ",
                                              "请将运营证交给车主！     ", "欢迎再次合作，愿合作愉快！    "}));
    // Payment and papers are instructions (warning icon); only the farewell informs.
    for (const FakeDialogs::Call& c : f->dialogs.calls) {
        QCOMPARE(c.title, QStringLiteral("提示信息"));
        if (c.kind == "message")
            QCOMPARE(c.icon, c.text.startsWith("欢迎") ? Dialogs::Icon::Information : Dialogs::Icon::Warning);
    }
    QCOMPARE(f->printer.printed, 2);

    // The vehicle becomes STOPPING, its renter and contract are cleared, and the withdrawal time
    // is the clock's moment at confirm.
    QCOMPARE(value("SELECT 状态||'|'||当前租车人编号||'|'||当前合同编号||'|'||最后取走时间 FROM cheliangxinxi WHERE 车牌号码 = ?",
                   {kPlate}),
             QStringLiteral("STOPPING|||2024-03-05 10:15:20"));
    QCOMPARE(value("SELECT 状态 FROM cheliangxinxi WHERE 车牌号码 = '苏CB1'"), QStringLiteral("WAITTING"));
    // 结算费用 is stored as 900, the figure before the deduction, while the owner was told to be paid
    // 800. The row also keeps mileage 1333, rent 1000, share 10 and both memos.
    QCOMPARE(value("SELECT 取走时间||'|'||终点码表数||'|'||租赁里程||'|'||租赁金额||'|'||提取比例||'|'||结算费用||'|'||备注1||'|'||备注2 "
                   "FROM cunquchejilu WHERE 序号 = '【存】202403010007'"),
             QStringLiteral("2024-03-05 10:15:20|24789|1333|1000|10|900|外观完好|油量半箱"));
    // Exactly one consignment is closed, so the older rows of the same plate and the other
    // vehicle's row stay open.
    QCOMPARE(value("SELECT COUNT(*) FROM cunquchejilu WHERE 取走时间 IS NOT NULL"), QStringLiteral("1"));

    // The desk is empty, the list holds the vehicles still in stock.
    QComboBox* list = w<QComboBox>("ComboBox18");
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->itemText(0), QStringLiteral("苏CB1"));
    QCOMPARE(list->currentIndex(), -1);
    QCOMPARE(amount(), QStringLiteral("0.00元"));
    QCOMPARE(text("Edit74"), QString());
    QCOMPARE(text("Edit119"), QString());
    QCOMPARE(w<QPlainTextEdit>("Memo8")->toPlainText(), QString());
    QCOMPARE(desk->consignmentNumber(), QString());

    // The withdrawn vehicle can be recalled on the registration desk.
    f->openRegistration();
    // ComboBox27 on the registration desk lists the withdrawn vehicle, so the STOPPING state makes
    // it available again there.
    QVERIFY(w<QComboBox>("ComboBox27")->findText(kPlate) >= 0);
}

void TestSettlement::refusedOrCancelled_data()
{
    QTest::addColumn<bool>("picked");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("questions");
    QTest::newRow("no plate") << false << QStringList{"请选择有关车辆的车牌号！   "} << QStringList{};
    QTest::newRow("cancelled") << true << QStringList{} << QStringList{"确定将该车辆交给它的主人吗？  "};
}

void TestSettlement::refusedOrCancelled()
{
    QFETCH(bool, picked);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, questions);
    addVehicle(kPlate, "WAITTING", 10);
    addConsignment("【存】202403010001", kPlate);
    open();
    if (picked)
        pick(kPlate);
    // The queued false either answers the first question or goes unused when the refusal comes
    // before any question.
    f->dialogs.answers << false;
    confirm();
    QCOMPARE(f->dialogs.texts(), messages);
    for (const FakeDialogs::Call& c : f->dialogs.calls)
        if (c.kind == "message")
            QCOMPARE(c.icon, Dialogs::Icon::Warning); // a refusal warns
    QCOMPARE(f->dialogs.texts("question"), questions);
    QCOMPARE(value("SELECT 状态 FROM cheliangxinxi"), QStringLiteral("WAITTING"));
    QCOMPARE(value("SELECT COUNT(*) FROM cunquchejilu WHERE 取走时间 IS NOT NULL"), QStringLiteral("0"));
    QCOMPARE(w<QComboBox>("ComboBox18")->currentText(), picked ? kPlate : QString());
}

void TestSettlement::failingWriteWritesNothing()
{
    addVehicle(kPlate, "WAITTING", 10);
    addConsignment("【存】202403010001", kPlate);
    addRental("【租】1", kPlate, "2024-03-02 10:00:00", "1000");
    // The second write fails after the first went through.
    QVERIFY(f->install.refuse("refuse", "UPDATE", "cunquchejilu", "disk full"));
    open();
    pick(kPlate);
    confirm();
    const QStringList messages = f->dialogs.texts();
    // The last message carries the database error, and no farewell follows it.
    QVERIFY2(messages.last().contains("disk full"), qPrintable(messages.join('|')));
    QVERIFY(!messages.contains("欢迎再次合作，愿合作愉快！    "));
    QCOMPARE(f->dialogs.texts("question"), QStringList{"确定将该车辆交给它的主人吗？  "});
    QCOMPARE(f->printer.printed, 0);
    // The fixed withdrawal time and contract number from addVehicle are unchanged, so the vehicle
    // row was rolled back, not just left partly written.
    QCOMPARE(value("SELECT 状态||'|'||最后取走时间||'|'||当前合同编号 FROM cheliangxinxi"),
             QStringLiteral("WAITTING|1999-01-01 01:01:01|【租】202403040001"));
    QCOMPARE(value("SELECT COUNT(*) FROM cunquchejilu WHERE 取走时间 IS NOT NULL"), QStringLiteral("0"));
    // The desk stays as it was, ready for another try.
    QCOMPARE(w<QComboBox>("ComboBox18")->currentText(), kPlate);
    QCOMPARE(amount(), QStringLiteral("900元"));
    QCOMPARE(text("Edit74"), QStringLiteral("王小明"));
}

void TestSettlement::rentNotWholeStopsLoad()
{
    addVehicle(kPlate, "WAITTING", 10);
    addConsignment("【存】202403010001", kPlate);
    addRental("【租】202403020001", kPlate, "2024-03-02 10:00:00", "1000");
    addRental("【租】202403030001", kPlate, "2024-03-03 10:00:00", "12.5");
    open();
    pick(kPlate);
    // The load stops at the first rent that is not a whole number, naming its contract and the
    // stored text.
    QCOMPARE(f->dialogs.texts(),
             QStringList{"租车合同【租】202403030001的实收租金“12.5”不是整数，无法计算租赁金额，请核对该合同！   "});
    // An empty rent is named too.
    QVERIFY(db().exec("UPDATE zuchejilu SET 实收租金 = NULL WHERE 合同编号 = '【租】202403030001'"));
    f->dialogs.calls.clear();
    pick(kPlate);
    // A NULL rent is named as "（空）" in place of the value.
    QCOMPARE(f->dialogs.texts(),
             QStringList{"租车合同【租】202403030001的实收租金“（空）”不是整数，无法计算租赁金额，请核对该合同！   "});
    QCOMPARE(text("Edit74"), QString());
    QCOMPARE(text("Edit119"), QString());
    QCOMPARE(amount(), QStringLiteral("0.00元"));
    // A stopped load leaves the desk empty with no plate selected, so confirm below is refused as
    // if nothing had been picked.
    QCOMPARE(w<QComboBox>("ComboBox18")->currentIndex(), -1);
    // Nothing can be settled from the half-loaded desk.
    f->dialogs.calls.clear();
    confirm();
    QCOMPARE(f->dialogs.texts(), QStringList{"请选择有关车辆的车牌号！   "});
}

void TestSettlement::report_data()
{
    QTest::addColumn<bool>("papers");
    QTest::addColumn<int>("rent");
    QTest::addColumn<QStringList>("golden");
    const QStringList head = {"青岚汽车租赁有限公司", "诚信经营 · 车辆代存代租 · 租车服务热线 0517-83661234",
                              "车辆代存代租合同数据结算报告", "结算合同编号：【存】202403010001",
                              "存放时间：2024-03-01 08:00:00 结算时间：2024-03-05 10:15:20",
                              "开始里程：23456 终点里程：24789"};
    const QStringList stubStart = {"结算存根", "【存】202403010001",
                                   "苏CA12345车辆在2024-03-01 08:00:00至2024-03-05 10:15:20期间存放在本公司对外"};
    const QStringList tail = {"友情提醒：由于车辆违章信息在此存租期间不能及时获知，如日后发现在此期间有违章",
                              "事项等，请凭相关部门处罚单、缴费收据及本结算收据向本公司核实。",
                              "甲方代表：(签章) 乙方代表：(签章)",
                              "结算时间：2024-03-05 10:15:20 结算时间：2024-03-05 10:15:20",
                              "本文件为机打报告，除签章或签字外，其他手写无效，特此提醒。"};
    // 1000 collected at 10 % gives 900 in the stub line, and both papers are ticked with the plate
    // and permit number.
    QTest::newRow("papers returned")
        << true << 1000
        << head + QStringList{"租赁里程：1333 租赁金额：1000", "√ 行驶证：苏CA12345", "√ 运营证：YY-9",
                              "特别提醒：车辆及以上证件随本次结算一并返还给车主。"}
               + stubStart + QStringList{"出租，车主王小明在此期间共获得租金900元。"} + tail;
    // Without papers the two ticked lines are missing. With nothing collected, the stub shows the
    // zero form "0.00元" while 租赁金额 shows a plain 0.
    QTest::newRow("no papers, nothing collected")
        << false << 0
        << head + QStringList{"租赁里程：1333 租赁金额：0", "特别提醒：车辆及以上证件随本次结算一并返还给车主。"}
               + stubStart + QStringList{"出租，车主王小明在此期间共获得租金0.00元。"} + tail;
}

void TestSettlement::report()
{
    QFETCH(bool, papers);
    QFETCH(int, rent);
    QFETCH(QStringList, golden);
    addVehicle(kPlate, "WAITTING", 10, papers);
    addConsignment("【存】202403010001", kPlate);
    if (rent > 0)
        addRental("【租】1", kPlate, "2024-03-02 10:00:00", QString::number(rent));
    open();
    pick(kPlate);
    // The clock is set after the pick, so the report's settlement time comes from the moment the
    // page is built, not from the load.
    f->clock.moment = QDateTime(QDate(2024, 3, 5), QTime(10, 15, 20));

    const pages::SettlementReport page = desk->report();
    const QStringList paperLines =
        papers ? QStringList{"√ 行驶证：苏CA12345", "", "√ 运营证：YY-9"} : QStringList{"", "", ""};
    QCOMPARE(pages::settlementPaperLines(page), paperLines);

    // The toolbar's print button prints the page; with no printer it is
    // saved as a PDF file.
    f->printer.failWith = QStringLiteral("本机没有安装打印机");
    // The two yes answers go to the fake dialogs' questions in order.
    f->dialogs.answers << true << true;
    f->dialogs.files << dir.filePath(QTest::currentDataTag());
    QTest::mouseClick(w<QToolButton>("SpeedButton5"), Qt::LeftButton);
    QCOMPARE(f->dialogs.texts("question").first(), QStringLiteral("打印结算凭证吗？（请确定打印机安装正确并有A4纸张！）    "));
    const QString file = dir.filePath(QTest::currentDataTag() + QStringLiteral(".pdf"));
    QCOMPARE(f->printer.pdfs, QStringList{file});
    QCOMPARE(pdfLines(file), golden);
}

// Measures a pick against its statements run alone on 100,000 rentals;
// reports the ratio and checks the sum, asserts no time.
void TestSettlement::pickOnYearsOfBusiness()
{
    const int vehicles = 1000, rentals = 100000;
    {
        // One transaction around the 101,000 inserts keeps seeding time down; rows not named keep
        // their column defaults.
        store::Transaction tx(db());
        QVERIFY(tx.begun());
        for (int v = 0; v < vehicles; ++v) {
            const QString plate = QString("苏E%1").arg(v, 5, 10, QChar('0'));
            QVERIFY(db().exec("INSERT INTO cheliangxinxi (车牌号码, 状态, 最后登记时码表数字, 最终码表数字, 提取比例, 最后登记时间, 车辆照片) "
                              "VALUES (?, 'WAITTING', '100', '900', '10', ?, ?)",
                              {plate, kRegistered, photoBytes(Qt::green)}));
            QVERIFY(db().exec("INSERT INTO cunquchejilu (序号, 车牌号码) VALUES (?, ?)",
                              {QString("【存】20240301%1").arg(v, 4, 10, QChar('0')), plate}));
        }
        for (int r = 0; r < rentals; ++r) {
            const QString plate = QString("苏E%1").arg(r % vehicles, 5, 10, QChar('0'));
            // Half before the registration, half after it.
            const QString settled = (r / vehicles) % 2 ? "2024-03-02 10:00:00" : "2024-02-02 10:00:00";
            QVERIFY(db().exec("INSERT INTO zuchejilu (合同编号, 车牌号码, 结算时间, 实收租金) VALUES (?, ?, ?, '10')",
                              {QString("【租】%1").arg(r), plate, settled}));
        }
        QVERIFY(tx.commit());
    }
    open();
    const QString plate = "苏E00007";
    const int rounds = 200;

    // The three statements of a pick, run alone.
    const auto statementsAlone = [&] {
        store::Query vehicle(&db()), consignment(&db());
        store::Select sel;
        sel.table = "cheliangxinxi";
        sel.eq("车牌号码", plate);
        vehicle.setSelect(sel);
        QVERIFY(vehicle.open());
        settlement::CollectedRent rent;
        QVERIFY(settlement::sumCollectedRent(db(), plate, store::parseDateTimeText(kRegistered), f->clock.now(), &rent));
        store::Select latest;
        latest.table = "cunquchejilu";
        latest.columns = {"序号"};
        latest.eq("车牌号码", plate);
        latest.orderBy = {"序号"};
        consignment.setSelect(latest);
        QVERIFY(consignment.open());
    };
    // One untimed run of each warms caches before the measured rounds.
    statementsAlone();
    pick(plate);
    // Interleaved, so that a busy machine weighs on both alike.
    qint64 statements = 0, desk = 0;
    QElapsedTimer t;
    for (int i = 0; i < rounds; ++i) {
        t.start();
        statementsAlone();
        statements += t.nsecsElapsed();
        t.start();
        pick(plate);
        desk += t.nsecsElapsed();
    }
    // Only reported, never compared, so a slow machine cannot fail the test.
    qInfo("pick %.3f ms, statements alone %.3f ms, ratio %.2f", desk / 1e6 / rounds, statements / 1e6 / rounds,
          double(desk) / double(statements));
    // 100 rentals of the plate, 50 of them closed since registration.
    QCOMPARE(text("Edit119"), QStringLiteral("500"));
    QCOMPARE(amount(), QStringLiteral("450元"));
}

// A return's total can be negative after a large discount: the desk, the
// payment message, the printed page and the stored row tell the same
// signed figure.
void TestSettlement::negativeRentTellsOneAmount()
{
    addVehicle(kPlate, "WAITTING", 10, false);
    addConsignment("【存】202403010001", kPlate);
    addRental("【租】1", kPlate, "2024-03-02 10:00:00", "300");
    addRental("【租】2", kPlate, "2024-03-03 10:00:00", "-801");
    open();
    pick(kPlate);
    // 300 − 801 = −501.
    QCOMPARE(text("Edit119"), QStringLiteral("-501"));
    // -501 less the company's 10 %: -450.9, rounded down to whole yuan.
    QCOMPARE(amount(), QStringLiteral("-451元"));
    // The report page carries the same signed figure as the desk label.
    QCOMPARE(desk->report().amount, QStringLiteral("-451元"));
    // A deduction has nothing to take from: the figure stays as stored.
    auto* box = w<QCheckBox>("CheckBox34");
    box->setChecked(false);
    w<QLineEdit>("Edit137")->setText("100");
    box->setChecked(true);
    // A deduction from a negative amount is not applied, so the figure stays −451.
    QCOMPARE(amount(), QStringLiteral("-451元"));

    confirm();
    QCOMPARE(f->dialogs.texts().first(), QStringLiteral("请向车主支付-451元！      "));
    // 租赁金额 keeps the collected −501 and 结算费用 the −451 told to the owner.
    QCOMPARE(value("SELECT 租赁金额||'|'||结算费用 FROM cunquchejilu"), QStringLiteral("-501|-451"));
}

// Opening the desk locks the deduction field and unticks its box, also when
// it was left editable.
void TestSettlement::openingLocksDeduction()
{
    addVehicle(kPlate, "WAITTING", 10);
    addConsignment("【存】202403010001", kPlate);
    open();
    QVERIFY(w<QLineEdit>("Edit137")->isReadOnly());
    pick(kPlate);
    w<QCheckBox>("CheckBox34")->setChecked(false);
    // Unticking unlocks the field; the check below proves that reopening the desk locks it again.
    QVERIFY(!w<QLineEdit>("Edit137")->isReadOnly());
    f->openBusiness(0);
    open();
    QVERIFY(w<QLineEdit>("Edit137")->isReadOnly());
    // The box is left unticked and nothing is loaded after reopening, so the amount is in the zero
    // form.
    QVERIFY(!w<QCheckBox>("CheckBox34")->isChecked());
    QCOMPARE(amount(), QStringLiteral("0.00元"));
}

// Stored figures at the ends of the 64-bit range: what can be computed is
// computed exactly; a sum or difference that cannot be represented stops
// the load with the message of a value that is not a number, and nothing
// can be written.
void TestSettlement::figuresAtTheEndsOfTheRange_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("rents");
    QTest::addColumn<QString>("message"); // empty: loads
    QTest::addColumn<QString>("shown");
    const QString max = "9223372036854775807", min = "-9223372036854775808";
    QTest::newRow("one rent at the top") << "23456" << "24789" << QStringList{max} << ""
                                         << "8301034833169298226元";
    QTest::newRow("one rent at the bottom") << "23456" << "24789" << QStringList{min} << ""
                                            << "-8301034833169298228元";
    QTest::newRow("two rents above the top")
        << "23456" << "24789" << QStringList{max, "1"}
        << "该车辆的租赁金额“9223372036854775808”不是整数，无法结算，请核对登记信息！   " << "0.00元";
    QTest::newRow("rents far above the top")
        << "23456" << "24789" << QStringList{max, max, max}
        << "该车辆的租赁金额“27670116110564327421”不是整数，无法结算，请核对登记信息！   " << "0.00元";
    QTest::newRow("two rents below the bottom")
        << "23456" << "24789" << QStringList{min, "-1"}
        << "该车辆的租赁金额“-9223372036854775809”不是整数，无法结算，请核对登记信息！   " << "0.00元";
    QTest::newRow("odometers at the ends")
        << min << max << QStringList{"100"}
        << "该车辆的租赁里程“18446744073709551615”不是整数，无法结算，请核对登记信息！   " << "0.00元";
    // Mileage 2^63 − 1 still fits, and 100 less 10 % gives 90.
    QTest::newRow("odometers at the top") << "0" << max << QStringList{"100"} << "" << "90元";
}

void TestSettlement::figuresAtTheEndsOfTheRange()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, rents);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    addVehicle(kPlate, "WAITTING", 10, false);
    // Overwrites the odometers set by addVehicle; the table holds only this vehicle, so no WHERE
    // is needed.
    QVERIFY(db().exec("UPDATE cheliangxinxi SET 最后登记时码表数字 = ?, 最终码表数字 = ?", {start, end}));
    addConsignment("【存】202403010001", kPlate);
    for (int i = 0; i < rents.size(); ++i)
        addRental(QString("【租】%1").arg(i), kPlate, "2024-03-02 10:00:00", rents[i]);
    open();
    pick(kPlate);
    QCOMPARE(amount(), shown);
    f->dialogs.calls.clear();
    confirm();
    if (message.isEmpty()) {
        // A loadable row settles through to the stored 结算费用, which with the unit appended equals
        // the shown text.
        QCOMPARE(f->dialogs.texts().first(), QStringLiteral("请向车主支付") + shown + QStringLiteral("！      "));
        QCOMPARE(value("SELECT 结算费用 FROM cunquchejilu") + QStringLiteral("元"), shown);
        return;
    }
    f->dialogs.calls.clear();
    // The first pick already showed the message before confirm; picking again gives a clean log
    // with just that message.
    pick(kPlate);
    QCOMPARE(f->dialogs.texts(), QStringList{message});
    QCOMPARE(text("Edit119"), QString());
    f->dialogs.calls.clear();
    confirm();
    QCOMPARE(f->dialogs.texts(), QStringList{"请选择有关车辆的车牌号！   "});
    QCOMPARE(value("SELECT COUNT(*) FROM cunquchejilu WHERE 取走时间 IS NOT NULL"), QStringLiteral("0"));
    QCOMPARE(value("SELECT 状态 FROM cheliangxinxi"), QStringLiteral("WAITTING"));
}

// Paste and drops obey the digits-only rule of the deduction field as keys
// do: the digits are kept, nine at most.
void TestSettlement::pastedDeductionKeepsDigits()
{
    addVehicle(kPlate, "WAITTING", 10);
    addConsignment("【存】202403010001", kPlate);
    addRental("【租】1", kPlate, "2024-03-02 10:00:00", "1000");
    open();
    pick(kPlate);
    w<QCheckBox>("CheckBox34")->setChecked(false);
    auto* field = w<QLineEdit>("Edit137");
    field->setFocus();
    field->selectAll();
    // Everything but the digits is dropped: letter, full-width comma, tab and minus. At least one
    // beep is logged.
    QApplication::clipboard()->setText(QStringLiteral("1a2，3\t4-"));
    field->paste();
    QCOMPARE(field->text(), QStringLiteral("1234"));
    QVERIFY(!f->dialogs.texts("beep").isEmpty());
    field->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("123456789012"));
    field->paste();
    // Twelve pasted digits are cut to the first nine.
    QCOMPARE(field->text(), QStringLiteral("123456789"));
}

QTEST_MAIN(TestSettlement)
#include "tst_settlement.moc"
