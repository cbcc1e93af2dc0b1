// The return confirmation driven without the window: its checks in order,
// its one transaction, from the facts a desk would hand over.
#include "fakedialogs.h"
#include "fakes.h"
#include "query.h"
#include "returnconfirmation.h"
#include "settings.h"
#include "tempinstall.h"

#include <QTest>

namespace {

// A return that passes every check: the licence and the permit went and came back.
ReturnFacts complete()
{
    // Plate and licence number agree and the start reading is 10000, so the return reading 10500
    // gives 500 km, under the 2 × 300 = 600 allowed. The return at 09:00 comes before the 09:30
    // due time, so every excess and overtime figure is "0".
    ReturnFacts f;
    f.plate = QStringLiteral("苏CA12345");
    f.licenceNumber = QStringLiteral("苏CA12345");
    f.startOdometer = QStringLiteral("10000");
    f.start = QStringLiteral("2024-03-02 09:30:00");
    f.due = QStringLiteral("2024-03-04 09:30:00");
    f.renterName = QStringLiteral("李四");
    f.odometer = QStringLiteral("10500");
    f.returned = QStringLiteral("2024-03-04 09:00:00");
    f.record = QStringLiteral("车损：后视镜损坏,扣维修款：200元");
    f.odometerConfirmed = true;
    // Any method of 0 or more counts as chosen; the checks test sets -1 to trip the no-method
    // refusal.
    f.method = 3;
    // Index 0 is the licence and index 1 the permit, per the checks rows. Index 2 stays false in
    // both arrays, so that document neither went nor has to come back.
    f.went[0] = f.went[1] = true;
    f.back[0] = f.back[1] = true;
    f.agreedRent = QStringLiteral("400");
    f.excess = f.excessFee = f.overtime = f.overtimeFee = f.discount = f.violations = QStringLiteral("0");
    f.damage = QStringLiteral("200");
    f.rentDue = QStringLiteral("400");
    // The total is the rent 400 plus the damage 200 named in the record line.
    f.total = QStringLiteral("600");
    f.toAdd = QStringLiteral("100");
    f.refund = QStringLiteral("0");
    // The contract must match the rows seeded in init, or the confirmation finds no open rental to
    // close.
    f.terms.contract = QStringLiteral("【租】202403020001");
    f.terms.unit = QStringLiteral("天");
    f.terms.length = QStringLiteral("2");
    f.terms.allowed = QStringLiteral("300");
    return f;
}

} // namespace

class TestReturnConfirmation : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void checks_data();
    void checks();
    void writesOneTransaction();
    void failingStatementWritesNothing();

private:
    // Reads the first column of the first row as text. The status returned by scalar is ignored,
    // so a failing query gives an empty string, because v stays an invalid QVariant.
    QString value(const QString& sql)
    {
        QVariant v;
        install->db().scalar(sql, {}, &v);
        return v.toString();
    }

    std::unique_ptr<TempInstall> install;
    std::unique_ptr<store::Settings> settings;
    std::unique_ptr<store::Query> general;
    FakeDialogs dialogs;
    FakeClock clock;
    FakePagePrinter printer;
    DeskContext context;
};

void TestReturnConfirmation::init()
{
    install = std::make_unique<TempInstall>();
    settings = std::make_unique<store::Settings>(store::Settings::fileIn(install->dataPath()));
    general = std::make_unique<store::Query>(&install->db());
    // Fresh fakes for each test, so queued answers and recorded dialog calls cannot leak from the
    // previous test.
    dialogs = FakeDialogs();
    context = DeskContext();
    context.dialogs = &dialogs;
    context.clock = &clock;
    context.db = &install->db();
    context.settings = settings.get();
    context.general = general.get();
    context.printer = &printer;
    // The clock moment becomes the settlement time that writesOneTransaction reads back as 09:05.
    clock.moment = QDateTime(QDate(2024, 3, 4), QTime(9, 5, 0));
    // Seeds a RUNNING vehicle bound to the contract, its open rental with a start reading of 10000
    // and no return time, and one waiting alarm at the 09:30 due time keyed by the plate.
    const std::pair<const char*, QVariantList> rows[] = {
        {"INSERT INTO cheliangxinxi (车牌号码, 状态, 当前合同编号, 当前租车人编号) VALUES (?, 'RUNNING', ?, '202403020001')",
         {"苏CA12345", "【租】202403020001"}},
        {"INSERT INTO zuchejilu (合同编号, 车牌号码, 开始码表数) VALUES (?, ?, '10000')",
         {"【租】202403020001", "苏CA12345"}},
        {"INSERT INTO baojing (设定报警时间, 设定报警提示, 标志) VALUES ('2024-03-04 09:30:00', ?, '等待')", {"苏CA12345"}}};
    for (const auto& [sql, params] : rows)
        QVERIFY(install->db().exec(QString::fromUtf8(sql), params));
}

void TestReturnConfirmation::cleanup()
{
    // Releases the objects that hold pointers into the install's database before the install
    // itself goes.
    general.reset();
    settings.reset();
    install.reset();
}

// Each row gives the space-separated changes made to the complete facts, the single warning
// expected, and the field handed back for focus.
void TestReturnConfirmation::checks_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");
    QTest::newRow("no plate") << "plate" << "请确定车辆，并以车牌号作为还车的主要依据！  " << int(ReturnField::Plate);
    QTest::newRow("no licence number") << "licence" << "请确定车辆，并以车牌号作为还车的主要依据！  "
                                       << int(ReturnField::Plate);
    QTest::newRow("no start odometer") << "start" << "请确定车辆，并以车牌号作为还车的主要依据！  "
                                       << int(ReturnField::Plate);
    QTest::newRow("reading not confirmed") << "reading" << "请认真填写还车时的码表数并确认！  "
                                           << int(ReturnField::Odometer);
    // No field suits a missing method, so the result names none.
    QTest::newRow("no method") << "method" << "没有结算，不能处理，请仔细审核！  " << int(ReturnField::None);
    QTest::newRow("licence not back") << "back0" << "行驶证没有交回，请核对！    " << int(ReturnField::LicenceBack);
    QTest::newRow("permit not back") << "back1" << "运营证没有交回，请核对！    " << int(ReturnField::PermitBack);
    // The document is marked as gone while its back flag stays false, so it must be refused as not
    // returned.
    QTest::newRow("policy went, not back") << "went2" << "保单证没有交回，请核对！   " << int(ReturnField::PolicyBack);
    // The first failing check speaks, in the order of the table.
    QTest::newRow("reading and method") << "reading method" << "请认真填写还车时的码表数并确认！  "
                                        << int(ReturnField::Odometer);
}

void TestReturnConfirmation::checks()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    QFETCH(int, focus);
    ReturnFacts f = complete();
    // The loop applies every token, so one row can break several checks at once, as the last data
    // row does.
    for (const QString& c : change.split(QLatin1Char(' '))) {
        if (c == "plate")
            f.plate.clear();
        if (c == "licence")
            f.licenceNumber.clear();
        if (c == "start")
            f.startOdometer.clear();
        if (c == "reading")
            f.odometerConfirmed = false;
        if (c == "method")
            f.method = -1;
        if (c == "back0")
            f.back[0] = false;
        if (c == "back1")
            f.back[1] = false;
        if (c == "went2")
            f.went[2] = true;
    }
    ReturnConfirmation confirmation(context);
    const ReturnConfirmation::Result r = confirmation.confirm(f);
    // Each refusal must show exactly one warning, ask no question and leave the vehicle RUNNING,
    // so no check may write before it speaks.
    QCOMPARE(int(r.outcome), int(ReturnConfirmation::Outcome::Refused));
    QCOMPARE(int(r.focus), focus);
    QCOMPARE(dialogs.texts(), QStringList{message});
    QCOMPARE(dialogs.calls.first().icon, Dialogs::Icon::Warning);
    QVERIFY(dialogs.texts("question").isEmpty());
    QCOMPARE(value("SELECT 状态 FROM cheliangxinxi"), QStringLiteral("RUNNING"));
}

void TestReturnConfirmation::writesOneTransaction()
{
    ReturnFacts f = complete();
    // The flag that follows makes the typed 9990 the start reading that gets stored, in place of
    // the seeded 10000.
    f.startOdometer = QStringLiteral("9990"); // typed for an unreadable stored reading
    f.terms.startOdometerTyped = true;
    dialogs.answers << true << false; // consent, no report
    ReturnConfirmation confirmation(context);
    QCOMPARE(int(confirmation.confirm(f).outcome), int(ReturnConfirmation::Outcome::Done));
    // Both documents went, so only the two reminders to collect them appear as plain messages.
    QCOMPARE(dialogs.texts(), (QStringList{"请收回行驶证！    ", "请收回运营证！    "}));
    // The vehicle is back in stock with the return reading as its final reading, and its contract
    // number is NULL or empty.
    QCOMPARE(value("SELECT 状态||'|'||最终码表数字||'|'||IFNULL(当前合同编号,'') FROM cheliangxinxi"),
             QStringLiteral("WAITTING|10500|"));
    // The received rent is the 600 total and the settlement time is the clock's 09:05, while the
    // return time comes from the facts.
    QCOMPARE(value("SELECT 开始码表数||'|'||结束码表数||'|'||实收租金||'|'||车损扣款||'|'||说明事项||'|'||归还时间||'|'||"
                   "结算时间||'|'||行驶证_交回||'|'||运营证_交回 FROM zuchejilu"),
             QStringLiteral("9990|10500|600|200|车损：后视镜损坏,扣维修款：200元|2024-03-04 09:00:00|"
                            "2024-03-04 09:05:00|是|是"));
    // The rental's only alarm was deleted, and no other open rental exists to rebuild one.
    QCOMPARE(value("SELECT COUNT(*) FROM baojing"), QStringLiteral("0"));
}

void TestReturnConfirmation::failingStatementWritesNothing()
{
    // Makes every DELETE on baojing fail with the given text, so the transaction breaks partway
    // through.
    QVERIFY(install->refuse(QStringLiteral("refuse_alarm_delete"), QStringLiteral("DELETE"), QStringLiteral("baojing"),
                            QStringLiteral("alarm rows locked")));
    // Only consent is queued: the failure comes before any print question.
    dialogs.answers << true;
    ReturnConfirmation confirmation(context);
    QCOMPARE(int(confirmation.confirm(complete()).outcome), int(ReturnConfirmation::Outcome::Failed));
    QVERIFY(dialogs.texts().last().contains(QStringLiteral("alarm rows locked")));
    // The vehicle keeps its state and contract, and the rental keeps its start reading with no
    // return time, so the writes made before the failing DELETE were undone.
    QCOMPARE(value("SELECT 状态||'|'||当前合同编号 FROM cheliangxinxi"), QStringLiteral("RUNNING|【租】202403020001"));
    QCOMPARE(value("SELECT IFNULL(归还时间,'NULL')||IFNULL(开始码表数,'') FROM zuchejilu"), QStringLiteral("NULL10000"));
    QCOMPARE(printer.printed, 0);
}

QTEST_MAIN(TestReturnConfirmation)
#include "tst_returnconfirmation.moc"
