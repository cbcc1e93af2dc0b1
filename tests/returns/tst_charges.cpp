/*
 * Checks the charge rules of the charges namespace as pure functions, with no database or widgets.
 * The tests cover parsing whole numbers and prices, splitting a rental's length into days and
 * hours, the excess-distance fee, the four settlement methods, the final account and the figures
 * printed on a report. They also cover the bounded arithmetic that turns any figure beyond the
 * 18-digit range into a named overflow. Every test is data-driven, and terms() builds one rental's
 * Terms from a row, so each row states only what differs. settle() feeds the same Terms to Settle
 * and to BasicCharges, so one row checks both the method's figures and the return state.
 */
#include "charges.h"

#include <QTest>

using namespace charges;

namespace {

// A fixed start, so every expected due time and duration is exact.
const QDateTime kStart(QDate(2024, 3, 2), QTime(9, 30, 0));

// Builds the Terms of one rental starting at kStart, with the start odometer at 10000. The due
// time is length hours after start for unit 时 and length days for any other unit. The excess price
// text is dereferenced after parsing, so it must be text that Price::parse accepts.
Terms terms(const QString& unit, qint64 length, qint64 price, qint64 allowed, const QString& excessPrice,
            qint64 overtimePrice, qint64 prepaid)
{
    Terms t;
    t.unit = unit;
    t.length = length;
    t.unitPrice = price;
    t.allowed = allowed;
    t.excessPrice = *Price::parse(excessPrice);
    t.overtimePrice = overtimePrice;
    t.prepaid = prepaid;
    t.startOdometer = 10000;
    t.start = kStart;
    t.due = unit == QStringLiteral("时") ? kStart.addSecs(length * 3600) : kStart.addDays(length);
    return t;
}

} // namespace

class TestCharges : public QObject {
    Q_OBJECT
private slots:
    void wholeNumbers_data();
    void wholeNumbers();
    void split_data();
    void split();
    void excessFee_data();
    void excessFee();
    void settle_data();
    void settle();
    void finalAccount_data();
    void finalAccount();
    void reportFigures_data();
    void reportFigures();
    void overflow_data();
    void overflow();
    void arithmetic_data();
    void arithmetic();
};

void TestCharges::wholeNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("value");
    // Accepted texts are ASCII decimal integers with an optional minus sign, with blanks around
    // them trimmed. The 19-digit row is refused even though that value would fit a qint64.
    QTest::newRow("plain") << "250" << true << qint64(250);
    QTest::newRow("leading zeros") << "007" << true << qint64(7);
    QTest::newRow("ten digits") << "9999999999" << true << qint64(9999999999);
    QTest::newRow("blanks around") << " 6 " << true << qint64(6);
    QTest::newRow("negative") << "-3" << true << qint64(-3);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("decimal") << "1.5" << false << qint64(0);
    QTest::newRow("letters") << "12a" << false << qint64(0);
    QTest::newRow("full-width digits") << "１２" << false << qint64(0);
    QTest::newRow("nineteen digits") << "1234567890123456789" << false << qint64(0);
}

void TestCharges::wholeNumbers()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, value);
    const std::optional<qint64> n = wholeNumber(text);
    QCOMPARE(n.has_value(), valid);
    if (valid)
        QCOMPARE(*n, value);
}

void TestCharges::split_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<qint64>("days");
    QTest::addColumn<qint64>("hours");
    QTest::addColumn<qint64>("total");
    // Minutes round the hours half up: 89 min gives 1 h and 90 min gives 2 h. A remainder that
    // rounds to 6 hours becomes one more day. For example, 1 d 5 h 30 rounds to 1 d 6 h, giving
    // days 2 and hours 0, while total keeps all 30 hours. Anything under 30 minutes rounds to
    // nothing.
    QTest::newRow("1 h") << qint64(3600) << qint64(0) << qint64(1) << qint64(1);
    QTest::newRow("1 h 29") << qint64(89 * 60) << qint64(0) << qint64(1) << qint64(1);
    QTest::newRow("1 h 30") << qint64(90 * 60) << qint64(0) << qint64(2) << qint64(2);
    QTest::newRow("1 d 5 h 29") << qint64((1440 + 329) * 60) << qint64(1) << qint64(5) << qint64(29);
    QTest::newRow("1 d 5 h 30") << qint64((1440 + 330) * 60) << qint64(2) << qint64(0) << qint64(30);
    QTest::newRow("1 d 2 h") << qint64((1440 + 120) * 60) << qint64(1) << qint64(2) << qint64(26);
    QTest::newRow("59 s") << qint64(59) << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("10 min") << qint64(600) << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("5 h 40 makes a day") << qint64(340 * 60) << qint64(1) << qint64(0) << qint64(6);
    QTest::newRow("3 d 4 h") << qint64((3 * 1440 + 240) * 60) << qint64(3) << qint64(4) << qint64(76);
}

void TestCharges::split()
{
    QFETCH(qint64, seconds);
    QFETCH(qint64, days);
    QFETCH(qint64, hours);
    QFETCH(qint64, total);
    const Split expected{days, hours, total};
    QCOMPARE(SplitDuration(kStart, kStart.addSecs(seconds)), expected);
    QCOMPARE(SplitDuration(kStart.addSecs(seconds), kStart), expected); // order ignored
}

void TestCharges::excessFee_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<qint64>("km");
    QTest::addColumn<qint64>("fee");
    // The fee is price times kilometres with the fraction cut off: 2.5 x 3 = 7.5 gives 7, .5 x 9 =
    // 4.5 gives 4, and 0.7 x 9999999999 gives 6999999999. The 0.99999999999999999 row expects 1
    // for one kilometre, where cutting the plain product would give 0.
    QTest::newRow("0.7 x 10") << "0.7" << qint64(10) << qint64(7);
    QTest::newRow("2.5 x 3 cut") << "2.5" << qint64(3) << qint64(7);
    QTest::newRow("0.7 x 90 exact") << "0.7" << qint64(90) << qint64(63);
    QTest::newRow("whole price") << "1" << qint64(100) << qint64(100);
    QTest::newRow("leading point") << ".5" << qint64(9) << qint64(4);
    QTest::newRow("15 significant digits") << "0.99999999999999999" << qint64(1) << qint64(1);
    QTest::newRow("10-digit distance") << "0.7" << qint64(9999999999) << qint64(6999999999);
}

void TestCharges::excessFee()
{
    QFETCH(QString, price);
    QFETCH(qint64, km);
    QFETCH(qint64, fee);
    const std::optional<Price> p = Price::parse(price);
    QVERIFY(p);
    QCOMPARE(p->feeFor(km), fee);
    // In every row, these three texts must also be refused: an empty one, one with two decimal
    // points and a negative price.
    QVERIFY(!Price::parse(QString()));
    QVERIFY(!Price::parse(QStringLiteral("1.2.3")));
    QVERIFY(!Price::parse(QStringLiteral("-1")));
}

void TestCharges::settle_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QList<qint64>>("t");      // length, price, allowed, overtime price, prepaid
    QTest::addColumn<QString>("excessPrice");
    QTest::addColumn<qint64>("driven");
    QTest::addColumn<qint64>("afterStart");    // seconds from start to return
    QTest::addColumn<bool>("applies");
    QTest::addColumn<QList<qint64>>("basic");  // agreed, excess, fee, hours, fee, prepaid
    QTest::addColumn<QList<qint64>>("account"); // rent due, total, add, refund
    QTest::addColumn<QString>("state");

    // Methods travel through the data table as int and are cast back to Method in settle().
    const int excess = int(Method::ExcessDistance), overtime = int(Method::Overtime), renewal = int(Method::Renewal),
              normal = int(Method::Normal);
    const QString day = QStringLiteral("天"), hour = QStringLiteral("时");
    // Two days at 200, 300 km allowed per unit, 20 per overtime hour and 500 prepaid.
    const QList<qint64> daily = {2, 200, 300, 20, 500};
    const qint64 twoDays = 2 * 86400;

    // Traced: 3 d 4 h splits into 3 days, so renewal rebills 3 x 200 = 600 with an allowance of 3
    // x 300 = 900. 1000 km leaves 100 excess at 1 = 100, and 4 overtime hours at 20 = 80. Rent due
    // is 600 + 100 = 700, because renewal adds only the larger extra fee. 700 - 500 prepaid leaves
    // 200 to add.
    QTest::newRow("renewal by day 3 d 4 h, 1000 km") << renewal << day << daily << "1" << qint64(1000)
        << qint64((3 * 1440 + 240) * 60) << true << QList<qint64>{600, 100, 100, 4, 80, 500}
        << QList<qint64>{700, 700, 200, 0} << "超程、超时";
    // Both extra fees are 30 here, and the rent due of 230 = 200 + 30 counts that fee once.
    QTest::newRow("renewal by day, equal fees charged once") << renewal << day << QList<qint64>{1, 100, 100, 10, 0}
        << "1" << qint64(230) << qint64((2 * 1440 + 180) * 60) << true << QList<qint64>{200, 30, 30, 3, 30, 0}
        << QList<qint64>{230, 230, 230, 0} << "超程、超时";
    // 5 h 40 rounds to 6 hourly units: 6 x 30 = 180 rent and 6 x 20 = 120 km allowed, so 100 km is
    // no excess and 20 of the 200 prepaid is refunded. The state still reads 超程、超时, because
    // BasicCharges works from the agreed 4 units, which allow 80 km and end 4 hours after start.
    QTest::newRow("renewal by hour 5 h 40 is 6 units") << renewal << hour << QList<qint64>{4, 30, 20, 15, 200}
        << "0.5" << qint64(100) << qint64(340 * 60) << true << QList<qint64>{180, 0, 0, 0, 0, 200}
        << QList<qint64>{180, 180, 0, 20} << "超程、超时";
    // Rows where the method does not apply expect an all-zero account, while the basic figures are
    // still filled in.
    QTest::newRow("renewal without overtime") << renewal << day << daily << "1" << qint64(100) << twoDays << false
        << QList<qint64>{400, 0, 0, 0, 0, 500} << QList<qint64>{0, 0, 0, 0} << "不超程、不超时";
    // Overtime past the due time uses the split rounding: 1 h 29 bills 1 hour (20) and 1 h 30
    // bills 2 hours (40). Each amount is added to the 400 agreed rent and set against 500 prepaid.
    QTest::newRow("overtime 1 h") << overtime << day << daily << "1" << qint64(100) << twoDays + 3600 << true
        << QList<qint64>{400, 0, 0, 1, 20, 500} << QList<qint64>{420, 420, 0, 80} << "不超程、超时";
    QTest::newRow("overtime 1 h 29") << overtime << day << daily << "1" << qint64(100) << twoDays + 89 * 60 << true
        << QList<qint64>{400, 0, 0, 1, 20, 500} << QList<qint64>{420, 420, 0, 80} << "不超程、超时";
    QTest::newRow("overtime 1 h 30") << overtime << day << daily << "1" << qint64(100) << twoDays + 90 * 60 << true
        << QList<qint64>{400, 0, 0, 2, 40, 500} << QList<qint64>{440, 440, 0, 60} << "不超程、超时";
    // Less than a minute late is not overtime, while 10 minutes late is overtime of 0 hours. In
    // that case the method applies and the account is the agreed rent alone, with 100 refunded.
    QTest::newRow("59 s past due is not overtime") << overtime << day << daily << "1" << qint64(100) << twoDays + 59
        << false << QList<qint64>{400, 0, 0, 0, 0, 500} << QList<qint64>{0, 0, 0, 0} << "不超程、不超时";
    QTest::newRow("10 min past due: overtime of 0 hours") << overtime << day << daily << "1" << qint64(100)
        << twoDays + 600 << true << QList<qint64>{400, 0, 0, 0, 0, 500} << QList<qint64>{400, 400, 0, 100}
        << "不超程、超时";
    QTest::newRow("return at the due minute") << overtime << day << daily << "1" << qint64(100) << twoDays << false
        << QList<qint64>{400, 0, 0, 0, 0, 500} << QList<qint64>{0, 0, 0, 0} << "不超程、不超时";
    // Two days allow 600 km, so 690 km driven leaves 90 km at 0.7 = 63. Rent due is 463, and 37 of
    // the prepaid comes back. Exactly 600 km is no excess, so the method does not apply.
    QTest::newRow("excess 0.7 x 90 km") << excess << day << daily << "0.7" << qint64(690) << twoDays << true
        << QList<qint64>{400, 90, 63, 0, 0, 500} << QList<qint64>{463, 463, 0, 37} << "超程、不超时";
    QTest::newRow("driven equal to the allowance") << excess << day << daily << "0.7" << qint64(600) << twoDays
        << false << QList<qint64>{400, 0, 0, 0, 0, 500} << QList<qint64>{0, 0, 0, 0} << "不超程、不超时";
    // Normal reports the 300 km excess and the 2 overtime hours in basic but bills only the 400
    // agreed rent.
    QTest::newRow("normal charges the agreed rent only") << normal << day << daily << "1" << qint64(900)
        << twoDays + 7200 << true << QList<qint64>{400, 300, 300, 2, 40, 500} << QList<qint64>{400, 400, 0, 100}
        << "超程、超时";
}

void TestCharges::settle()
{
    QFETCH(int, method);
    QFETCH(QString, unit);
    QFETCH(QList<qint64>, t);
    QFETCH(QString, excessPrice);
    QFETCH(qint64, driven);
    QFETCH(qint64, afterStart);
    QFETCH(bool, applies);
    QFETCH(QList<qint64>, basic);
    QFETCH(QList<qint64>, account);
    QFETCH(QString, state);
    const Terms rental = terms(unit, t[0], t[1], t[2], excessPrice, t[3], t[4]);
    const QDateTime returned = kStart.addSecs(afterStart);
    const Settlement s = Settle(Method(method), rental, rental.startOdometer + driven, returned, 0, 0);
    QCOMPARE(s.applies, applies);
    const QList<qint64> gotBasic = {s.basic.agreedRent, s.basic.excess,      s.basic.excessFee,
                                    s.basic.overtimeHours, s.basic.overtimeFee, s.basic.prepaid};
    QCOMPARE(gotBasic, basic);
    const QList<qint64> gotAccount = {s.account.rentDue, s.account.total, s.account.toAdd, s.account.refund};
    QCOMPARE(gotAccount, account);
    // The state is worked out from BasicCharges of the same terms, not from the Settlement.
    QCOMPARE(ReturnState(BasicCharges(rental, rental.startOdometer + driven, returned)), state);
}

void TestCharges::finalAccount_data()
{
    QTest::addColumn<QList<qint64>>("in");  // rent due, discount, violations, damage, prepaid
    QTest::addColumn<QList<qint64>>("out"); // total, add, refund
    // Total is rent due minus discount plus violations and damage. Whatever is above the prepaid
    // rent is to add, and whatever is below is refunded. So 400 + 200 + 300 = 900 against 500
    // gives 400 to add. A 300 discount on 100 gives a total of -200, and against 50 prepaid that
    // means 250 is refunded.
    QTest::newRow("deductions charged") << QList<qint64>{400, 0, 200, 300, 500} << QList<qint64>{900, 400, 0};
    QTest::newRow("equal to prepaid refunds 0") << QList<qint64>{500, 0, 0, 0, 500} << QList<qint64>{500, 0, 0};
    QTest::newRow("discount") << QList<qint64>{400, 50, 0, 0, 500} << QList<qint64>{350, 0, 150};
    QTest::newRow("discount larger than the rent") << QList<qint64>{100, 300, 0, 0, 50}
                                                   << QList<qint64>{-200, 0, 250};
}

void TestCharges::finalAccount()
{
    QFETCH(QList<qint64>, in);
    QFETCH(QList<qint64>, out);
    const Account a = FinalAccount(in[0], in[1], in[2], in[3], in[4]);
    QCOMPARE(a.rentDue, in[0]);
    QCOMPARE((QList<qint64>{a.total, a.toAdd, a.refund}), out);
}

void TestCharges::reportFigures_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("renewal");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<QString>("duration");
    // Without renewal the billed units stay at the agreed 2, however long the rental ran. With
    // renewal they follow the split rounding: 2 d 3 h 15 stays 2 days, 2 d 6 h becomes 3, 125 min
    // stays 2 hours and 150 min rounds up to 3. The duration text shows days only for 天.
    QTest::newRow("daily 2 d 3 h 15") << "天" << false << qint64(2 * 1440 + 195) << qint64(2) << "共计2天3小时15分钟";
    QTest::newRow("daily renewal 2 d 3 h 15") << "天" << true << qint64(2 * 1440 + 195) << qint64(2)
                                              << "共计2天3小时15分钟";
    QTest::newRow("daily renewal 2 d 6 h") << "天" << true << qint64(2 * 1440 + 360) << qint64(3) << "共计2天6小时0分钟";
    QTest::newRow("hourly 125 min") << "时" << false << qint64(125) << qint64(2) << "共计2小时5分钟";
    QTest::newRow("hourly renewal 125 min") << "时" << true << qint64(125) << qint64(2) << "共计2小时5分钟";
    QTest::newRow("hourly renewal 150 min") << "时" << true << qint64(150) << qint64(3) << "共计2小时30分钟";
}

void TestCharges::reportFigures()
{
    QFETCH(QString, unit);
    QFETCH(bool, renewal);
    QFETCH(qint64, minutes);
    QFETCH(qint64, units);
    QFETCH(QString, duration);
    // Terms of 2 units at 100. The return comes 40 s after the whole minutes, and the duration
    // text drops those seconds.
    const Terms t = terms(unit, 2, 100, 10, "1", 10, 0);
    const QDateTime returned = kStart.addSecs(minutes * 60 + 40);
    QCOMPARE(BilledUnits(renewal, t, returned), units);
    QCOMPARE(ActualDuration(unit, kStart, returned), duration);
}

// Terms and readings at the ends of the 18-digit range: a figure that cannot
// be represented is named with its computation, never wrapped.
void TestCharges::overflow_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QList<qint64>>("t"); // length, price, allowed, overtime price, prepaid, start odometer
    QTest::addColumn<QString>("excessPrice");
    QTest::addColumn<qint64>("returnOdometer");
    QTest::addColumn<qint64>("afterStart");
    QTest::addColumn<QString>("figure");      // empty: every figure represented
    QTest::addColumn<QString>("computation");
    QTest::addColumn<qint64>("rentDue");

    // top is kLargest, which the expected computations print as 999999999999999999. Each row names
    // the figure that leaves the range and its computation, with a negative operand in brackets.
    // In the rent-plus-excess row, 1 km over an allowance of 0 costs 1, so the rent becomes top +
    // 1.
    const qint64 top = kLargest;
    const int normal = int(Method::Normal), excess = int(Method::ExcessDistance), overtime = int(Method::Overtime),
              renewal = int(Method::Renewal);
    const QString day = QStringLiteral("天"), hour = QStringLiteral("时");
    const qint64 twoDays = 2 * 86400;
    // The rent of 3875820019684211736 that a wrapped product once stored.
    QTest::newRow("18-digit price x 2 days") << normal << day << QList<qint64>{2, top, 0, 0, 0, 0} << "0" << qint64(1)
        << twoDays << "规定结算" << "999999999999999999×2" << qint64(0);
    QTest::newRow("largest rent that fits") << normal << day << QList<qint64>{1, top, 0, 0, 0, 0} << "0" << qint64(1)
        << twoDays << "" << "" << top;
    QTest::newRow("18-digit allowance x length") << normal << day << QList<qint64>{3, 1, top, 0, 0, 0} << "0"
        << qint64(1) << twoDays << "超限公里" << "999999999999999999×3" << qint64(0);
    // With a start odometer of -top, the distance 999999999999 - (-top) is already out of range
    // before any fee is worked out.
    QTest::newRow("start odometer at the bottom of the range") << excess << day
        << QList<qint64>{1, 1, 0, 0, 0, -top} << "1" << qint64(999999999999) << twoDays << "超限公里"
        << "999999999999-(-999999999999999999)" << qint64(0);
    // 2 x 600000000000000000 = 1200000000000000000 still fits a qint64 but not the 18-digit range.
    QTest::newRow("excess fee beyond 18 digits") << excess << day << QList<qint64>{1, 1, 0, 0, 0, 0} << "2"
        << qint64(600000000000000000) << twoDays << "超程费用" << "2×600000000000000000" << qint64(0);
    QTest::newRow("overtime price x hours") << overtime << day << QList<qint64>{2, 1, 1000, top, 0, 0} << "1"
        << qint64(1) << twoDays + 2 * 3600 << "超时费用" << "999999999999999999×2" << qint64(0);
    QTest::newRow("rent plus excess fee") << excess << day << QList<qint64>{1, top, 0, 0, 0, 0} << "1" << qint64(1)
        << twoDays << "应收租金" << "999999999999999999+1" << qint64(0);
    // Three hours rebill as 3 hourly units, so 3 x 500000000000000000 fails under 规定结算.
    QTest::newRow("renewal rebilled over 18 digits") << renewal << hour
        << QList<qint64>{1, 500000000000000000, 0, 0, 0, 0} << "0" << qint64(1) << qint64(3 * 3600) << "规定结算"
        << "500000000000000000×3" << qint64(0);
    // A prepaid rent of -1 turns the amount to add into top - (-1).
    QTest::newRow("amount to add against a negative prepaid rent") << normal << day
        << QList<qint64>{1, top, 0, 0, -1, 0} << "0" << qint64(1) << twoDays << "应补金额"
        << "999999999999999999-(-1)" << qint64(0);
}

void TestCharges::overflow()
{
    QFETCH(int, method);
    QFETCH(QString, unit);
    QFETCH(QList<qint64>, t);
    QFETCH(QString, excessPrice);
    QFETCH(qint64, returnOdometer);
    QFETCH(qint64, afterStart);
    QFETCH(QString, figure);
    QFETCH(QString, computation);
    QFETCH(qint64, rentDue);
    Terms rental = terms(unit, t[0], t[1], t[2], excessPrice, t[3], t[4]);
    rental.startOdometer = t[5];
    const Settlement s = Settle(Method(method), rental, returnOdometer, kStart.addSecs(afterStart), 0, 0);
    // An empty figure means every figure fits, and the rent due must then be the exact value.
    if (figure.isEmpty()) {
        QVERIFY(!s.overflow);
        QCOMPARE(s.account.rentDue, rentDue);
        return;
    }
    QVERIFY(s.overflow);
    QCOMPARE(s.overflow->figure, figure);
    QCOMPARE(s.overflow->computation, computation);
}

void TestCharges::arithmetic_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<qint64>("result");
    const qint64 top = kLargest;
    // The bound is kLargest, not the qint64 limit: 500000000000000000 x 2 fits 64 bits but is
    // refused, and top x top, which would wrap, is refused too. The range is symmetric, so -top x
    // 1 fits, and top - top = 0 fits while top - (-top) does not.
    QTest::newRow("product at the top") << "*" << top << qint64(1) << true << top;
    QTest::newRow("product past the top") << "*" << qint64(500000000000000000) << qint64(2) << false << qint64(0);
    QTest::newRow("product that wraps 64 bits") << "*" << top << top << false << qint64(0);
    QTest::newRow("negative product at the bottom") << "*" << -top << qint64(1) << true << -top;
    QTest::newRow("sum at the top") << "+" << top - 1 << qint64(1) << true << top;
    QTest::newRow("sum past the top") << "+" << top << qint64(1) << false << qint64(0);
    QTest::newRow("difference past the bottom") << "-" << -top << qint64(1) << false << qint64(0);
    QTest::newRow("difference of the ends") << "-" << top << -top << false << qint64(0);
    QTest::newRow("difference within") << "-" << top << top << true << qint64(0);
}

void TestCharges::arithmetic()
{
    QFETCH(QString, op);
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(bool, fits);
    QFETCH(qint64, result);
    std::optional<Overflow> overflow;
    // Each call gives either a result or an Overflow, never both, as the two comparisons below
    // require.
    const std::optional<qint64> got = op == "*"   ? Product(a, b, QStringLiteral("x"), &overflow)
                                      : op == "+" ? Sum(a, b, QStringLiteral("x"), &overflow)
                                                  : Difference(a, b, QStringLiteral("x"), &overflow);
    QCOMPARE(got.has_value(), fits);
    QCOMPARE(overflow.has_value(), !fits);
    if (fits)
        QCOMPARE(*got, result);
    // A stored figure of at most 18 digits is read again as it was written.
    if (fits)
        QCOMPARE(wholeNumber(QString::number(*got)), got);
}

QTEST_GUILESS_MAIN(TestCharges)
#include "tst_charges.moc"
