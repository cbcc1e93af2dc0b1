/*
 * Data-driven QtTest checks of the settlement rules: the owner's share of collected rent after the
 * company's percentage, deductions from that share, strict whole-number parsing, the figure inside
 * a shown amount, and differences that may leave the 64-bit range. Each `_data` slot fills a table
 * whose column names and types must match the `QFETCH` calls of the slot with the same stem.
 * QtTest runs that slot once per row. Amounts are compared as text, so the expected strings also
 * fix the format: zero shows as "0.00元", any other amount as a plain integer followed by 元.
 */
#include "settlementrules.h"

#include <QTest>

#include <limits>

using namespace settlement;

class TestSettlementRules : public QObject {
    Q_OBJECT
private slots:
    void ownerAmount_data();
    void ownerAmount();
    void deduction_data();
    void deduction();
    void wholeNumbers_data();
    void wholeNumbers();
    void bigAmountFigure_data();
    void bigAmountFigure();
    void differences_data();
    void differences();
};

void TestSettlementRules::ownerAmount_data()
{
    QTest::addColumn<qint64>("collected");
    QTest::addColumn<int>("percentage");
    QTest::addColumn<QString>("shown");
    QTest::newRow("1000 at 10 %") << qint64(1000) << 10 << "900元";
    // The rows fit an owner's share of collected minus the company's share rounded up, e.g. 999 at
    // 10 %: 99.9 becomes 100, leaving 899; 5 at 30 %: 1.5 becomes 2, leaving 3.
    QTest::newRow("999 at 10 %: the company's 99.9 rounds up") << qint64(999) << 10 << "899元";
    QTest::newRow("5 at 30 %: the owner's 3.5 rounds down") << qint64(5) << 30 << "3元";
    QTest::newRow("0 %: the whole rent") << qint64(999) << 0 << "999元";
    QTest::newRow("100 %: nothing left") << qint64(999) << 100 << "0.00元";
    QTest::newRow("1 at 99 %: below one yuan") << qint64(1) << 99 << "0.00元";
    QTest::newRow("nothing collected") << qint64(0) << 10 << "0.00元";
    QTest::newRow("years of rent") << qint64(9876543210) << 15 << "8395061728元";
    // Rounding up also holds below zero: −50.1 becomes −50, so −501 leaves −451.
    QTest::newRow("negative rent keeps its sign") << qint64(-501) << 10 << "-451元";
    // Here collected times percentage is beyond the qint64 range, yet the row requires the exact
    // share: 922337203685477580.7 becomes 922337203685477581, leaving 8301034833169298226.
    QTest::newRow("top of the range") << std::numeric_limits<qint64>::max() << 10 << "8301034833169298226元";
    QTest::newRow("top of the range at 0 %") << std::numeric_limits<qint64>::max() << 0 << "9223372036854775807元";
    // −922337203685477580.8 rounds up to −922337203685477580, and the minimum minus that gives
    // −8301034833169298228.
    QTest::newRow("bottom of the range") << std::numeric_limits<qint64>::min() << 10 << "-8301034833169298228元";
}

void TestSettlementRules::ownerAmount()
{
    QFETCH(qint64, collected);
    QFETCH(int, percentage);
    QFETCH(QString, shown);
    QCOMPARE(amountText(settlement::ownerAmount(collected, percentage)), shown);
}

void TestSettlementRules::deduction_data()
{
    QTest::addColumn<qint64>("owner");
    QTest::addColumn<qint64>("deduction");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none") << qint64(900) << qint64(0) << "900元";
    QTest::newRow("part") << qint64(900) << qint64(100) << "800元";
    QTest::newRow("equal to the amount") << qint64(900) << qint64(900) << "0.00元";
    // A deduction larger than the amount gives zero, not a negative amount.
    QTest::newRow("more than the amount") << qint64(900) << qint64(1000) << "0.00元";
    QTest::newRow("nothing to pay") << qint64(0) << qint64(0) << "0.00元";
    // A negative amount is returned untouched, whatever the deduction.
    QTest::newRow("negative: nothing to deduct from") << qint64(-451) << qint64(100) << "-451元";
    QTest::newRow("top of the range") << std::numeric_limits<qint64>::max() << qint64(999999999)
                                      << "9223372035854775808元";
}

void TestSettlementRules::deduction()
{
    QFETCH(qint64, owner);
    QFETCH(qint64, deduction);
    QFETCH(QString, shown);
    QCOMPARE(deductedAmountText(owner, deduction), shown);
}

void TestSettlementRules::wholeNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<qint64>("value");
    QTest::newRow("number") << "1250" << true << qint64(1250);
    QTest::newRow("zero") << "0" << true << qint64(0);
    QTest::newRow("negative") << "-5" << true << qint64(-5);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("decimals") << "12.5" << false << qint64(0);
    QTest::newRow("blank before") << " 12" << false << qint64(0);
    // Only a minus sign and digits without a leading zero are accepted; anything else yields an
    // empty optional, whose value is then not compared.
    QTest::newRow("leading zero") << "012" << false << qint64(0);
    QTest::newRow("words") << "八百" << false << qint64(0);
}

void TestSettlementRules::wholeNumbers()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QFETCH(qint64, value);
    const auto n = wholeNumber(text);
    QCOMPARE(n.has_value(), whole);
    if (whole)
        QCOMPARE(*n, value);
}

void TestSettlementRules::bigAmountFigure_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("figure");
    QTest::newRow("amount") << "900元" << "900";
    QTest::newRow("zero") << "0.00元" << "0.00";
    // The figure is the shown text without the trailing 元, including the zero form and the sign.
    QTest::newRow("negative") << "-451元" << "-451";
}

void TestSettlementRules::bigAmountFigure()
{
    QFETCH(QString, shown);
    QFETCH(QString, figure);
    QCOMPARE(settlement::bigAmountFigure(shown), figure);
}

void TestSettlementRules::differences_data()
{
    QTest::addColumn<qint64>("end");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QString>("figure"); // the exact difference as text
    const qint64 max = std::numeric_limits<qint64>::max(), min = std::numeric_limits<qint64>::min();
    QTest::newRow("ordinary") << qint64(24789) << qint64(23456) << true << "1333";
    QTest::newRow("backwards") << qint64(100) << qint64(900) << true << "-800";
    QTest::newRow("whole range up") << max << min << false << "18446744073709551615";
    QTest::newRow("whole range down") << min << max << false << "-18446744073709551615";
    // Max minus −1 is one past the qint64 maximum, so it must not fit, while max minus 0 just
    // fits.
    QTest::newRow("one past the top") << max << qint64(-1) << false << "9223372036854775808";
    QTest::newRow("top from zero") << max << qint64(0) << true << "9223372036854775807";
    QTest::newRow("bottom from zero") << min << qint64(0) << true << "-9223372036854775808";
}

void TestSettlementRules::differences()
{
    QFETCH(qint64, end);
    QFETCH(qint64, start);
    QFETCH(bool, fits);
    QFETCH(QString, figure);
    const auto d = difference(end, start);
    QCOMPARE(d.has_value(), fits);
    // The exact difference is taken in 128-bit arithmetic before comparing, so the expected text
    // is checked even for rows where `difference` gives no value.
    QCOMPARE(figureText(__int128(end) - start), figure);
    if (fits)
        QCOMPARE(QString::number(*d), figure);
}

// Runs the slots without creating a Qt application object.
QTEST_APPLESS_MAIN(TestSettlementRules)
#include "tst_settlementrules.moc"
