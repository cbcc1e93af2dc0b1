/*
 * Qt Test cases for the rental terms helpers and the rental confirmation checks. Each data-driven
 * case pairs a _data slot, which declares columns and adds named rows, with a slot of the same
 * name that reads those columns back by name with QFETCH. The cases cover deriving the lists
 * offered from an owner's terms, the due-back time, unit captions and fixed lists, whole-number
 * parsing, a total allowance that must not overflow, exact comparison of 18-digit terms, mileage
 * refusal messages and the order of the confirmation checks.
 */
#include "ownerterms.h"
#include "rentalconfirmation.h"
#include "rentalterms.h"

#include <QTest>

#include <limits>

using rental::Unit;

// Every private slot is run as a test in declaration order. A slot ending in _data only supplies
// rows to the slot of the same name without that suffix.
class TestRentalTerms : public QObject
{
    Q_OBJECT
private slots:
    void derivedLists_data();
    void derivedLists();
    void untouchedWhenOwnerTermEmpty();
    void dueBack_data();
    void dueBack();
    void captionsAndFixedLists();
    void wholeNumber_data();
    void wholeNumber();
    void checkedTotalAllowance_data();
    void checkedTotalAllowance();
    void eighteenDigitTermsCompareExactly();
    void mileageRefusal_data();
    void mileageRefusal();
    void confirmationChecksInOrder();
};

// Each row names which owner term and list to test, the expected first and last entries, values
// that must not appear, and the expected size. For example, an owner daily price of 300 leaves 31
// prices running from 1000 down to 300, with 290 and 0 dropped.
void TestRentalTerms::derivedLists_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("ownerValue");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<int>("count");

    // Prices: at least the owner's, highest first.
    QTest::newRow("daily price 300") << "dailyPrice"
                                     << "300"
                                     << "1000"
                                     << "300" << QStringList { "290", "0" } << 31;
    // An owner value equal to the highest entry leaves just that one entry.
    QTest::newRow("daily price 1000") << "dailyPrice"
                                      << "1000"
                                      << "1000"
                                      << "1000" << QStringList { "950" } << 1;
    // A price above every entry leaves an empty list; first and last are not checked when count is
    // 0.
    QTest::newRow("daily price above every entry") << "dailyPrice"
                                                   << "2000"
                                                   << ""
                                                   << "" << QStringList {} << 0;
    // An owner price of 0 is the floor, so every one of the 25 entries is offered, from 200 down
    // to 0.
    QTest::newRow("hourly price 0 offers all") << "hourlyPrice"
                                               << "0"
                                               << "200"
                                               << "0" << QStringList {} << 25;
    // Allowance: at most the owner's, in list order; "0" offers nothing.
    QTest::newRow("daily allowance 260") << "dailyKm"
                                         << "260"
                                         << "0"
                                         << "260" << QStringList { "280" } << 11;
    // The 260 row shows "0" is in the allowance list, yet an owner allowance of "0" offers nothing
    // at all, so zero is a special case rather than the lower bound.
    QTest::newRow("daily allowance 0") << "dailyKm"
                                       << "0"
                                       << ""
                                       << "" << QStringList {} << 0;
    QTest::newRow("hourly allowance 30") << "hourlyKm"
                                         << "30"
                                         << "0"
                                         << "30" << QStringList { "40" } << 4;
    // Excess distance compared as decimals.
    QTest::newRow("excess 0.5") << "excess"
                                << "0.5"
                                << "20"
                                << "0.5" << QStringList { "0.4", "0" } << 20;
    // An owner excess of 2 keeps 14 entries from 20 down to 2, dropping 1 and 0.9.
    QTest::newRow("excess 2") << "excess"
                              << "2"
                              << "20"
                              << "2" << QStringList { "1", "0.9" } << 14;
    QTest::newRow("overtime 480") << "overtime"
                                  << "480"
                                  << "500"
                                  << "480" << QStringList { "450" } << 2;
    // Damaged owner terms (edited by hand) offer nothing.
    QTest::newRow("price not a number") << "dailyPrice"
                                        << "三百"
                                        << ""
                                        << "" << QStringList {} << 0;
    // Text that does not fully parse as a number, such as a trailing letter after exponent
    // notation, empties the list.
    QTest::newRow("allowance not a number") << "dailyKm"
                                            << "1e9x"
                                            << ""
                                            << "" << QStringList {} << 0;
    // A comma as the decimal separator is not accepted either.
    QTest::newRow("excess not a number") << "excess"
                                         << "0,5"
                                         << ""
                                         << "" << QStringList {} << 0;
}

void TestRentalTerms::derivedLists()
{
    QFETCH(QString, list);
    QFETCH(QString, ownerValue);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QStringList, absent);
    QFETCH(int, count);

    // All six terms start at "0" so the lists not under test derive from a defined value. The
    // branch below then sets the one term, the unit and the field to check; any list name not
    // matched earlier falls into the overtime branch.
    rental::OwnerTermsCopy owner;
    owner.dailyPrice = owner.hourlyPrice = owner.dailyKm = owner.hourlyKm = owner.excessPrice = owner.overtimePrice
        = QStringLiteral("0");
    Unit unit = Unit::Day;
    // A pointer to member picks which QStringList field of DerivedLists is compared, so one test
    // body serves prices, allowances, excess and overtime lists.
    QStringList rental::DerivedLists::*member = &rental::DerivedLists::prices;
    if (list == "dailyPrice")
        owner.dailyPrice = ownerValue;
    else if (list == "hourlyPrice") {
        owner.hourlyPrice = ownerValue;
        unit = Unit::Hour;
    } else if (list == "dailyKm") {
        owner.dailyKm = ownerValue;
        member = &rental::DerivedLists::allowances;
    } else if (list == "hourlyKm") {
        owner.hourlyKm = ownerValue;
        unit = Unit::Hour;
        member = &rental::DerivedLists::allowances;
    } else if (list == "excess") {
        owner.excessPrice = ownerValue;
        member = &rental::DerivedLists::excessPrices;
    } else {
        owner.overtimePrice = ownerValue;
        member = &rental::DerivedLists::overtimePrices;
    }
    // The pointer is applied to the returned DerivedLists and the chosen list is copied into got.
    const QStringList got = rental::deriveLists(owner, unit).*member;
    QCOMPARE(got.size(), count);
    // first() and last() need a non-empty list, so the ends are only compared when entries are
    // expected.
    if (count > 0) {
        QCOMPARE(got.first(), first);
        QCOMPARE(got.last(), last);
    }
    // QVERIFY2 prints the offending value when a dropped entry is still present.
    for (const QString& a : absent)
        QVERIFY2(!got.contains(a), qPrintable(a));
}

// Only the daily price is set and every other term keeps its default. For Day the prices are
// recomputed, so keepPrices is false, while the other three lists are kept. For Hour the unset
// hourly price means the prices are kept.
void TestRentalTerms::untouchedWhenOwnerTermEmpty()
{
    rental::OwnerTermsCopy owner;
    owner.dailyPrice = QStringLiteral("300");
    const rental::DerivedLists d = rental::deriveLists(owner, Unit::Day);
    QVERIFY(!d.keepPrices);
    QVERIFY(d.keepAllowances && d.keepExcess && d.keepOvertime);
    QVERIFY(rental::deriveLists(owner, Unit::Hour).keepPrices);
}

void TestRentalTerms::dueBack_data()
{
    QTest::addColumn<QDateTime>("pickUp");
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("byDay");
    QTest::addColumn<QDateTime>("due");
    // The pick-up time shared by the first two rows is 10:15 on 5 March 2024.
    const QDateTime at(QDate(2024, 3, 5), QTime(10, 15, 0));
    QTest::newRow("3 days") << at << 3 << true << QDateTime(QDate(2024, 3, 8), QTime(10, 15, 0));
    QTest::newRow("3 hours") << at << 3 << false << QDateTime(QDate(2024, 3, 5), QTime(13, 15, 0));
    // The 30 hours from 22:00 on 28 February run 2 hours to midnight, 24 through the leap day and
    // 4 more, ending at 04:00 on 1 March.
    QTest::newRow("hours past midnight") << QDateTime(QDate(2024, 2, 28), QTime(22, 0, 0)) << 30 << false
                                         << QDateTime(QDate(2024, 3, 1), QTime(4, 0, 0));
    // Two days from 28 February land on 1 March, not 2 March, because 2024 has 29 February.
    QTest::newRow("days over a leap day")
        << QDateTime(QDate(2024, 2, 28), QTime(8, 0, 0)) << 2 << true << QDateTime(QDate(2024, 3, 1), QTime(8, 0, 0));
    // The 16 days left in December plus 14 in January give 14 January of the next year, with the
    // clock time kept.
    QTest::newRow("30 days into the next year") << QDateTime(QDate(2024, 12, 15), QTime(23, 59, 59)) << 30 << true
                                                << QDateTime(QDate(2025, 1, 14), QTime(23, 59, 59));
}

void TestRentalTerms::dueBack()
{
    QFETCH(QDateTime, pickUp);
    QFETCH(int, period);
    QFETCH(bool, byDay);
    QFETCH(QDateTime, due);
    QCOMPARE(rental::dueBack(pickUp, period, byDay ? Unit::Day : Unit::Hour), due);
}

// Captions are compared exactly, including the bracketed notes for each unit. The period list has
// 31 entries ending at "30", the prepaid list runs from 5000 down to 0, and the total allowance is
// 200 per unit times 3 units, giving 600.
void TestRentalTerms::captionsAndFixedLists()
{
    const rental::UnitCaptions day = rental::captions(Unit::Day);
    const rental::UnitCaptions hour = rental::captions(Unit::Hour);
    QCOMPARE(QStringList({ day.period, day.periodNote, day.price, day.allowance }),
        QStringList({ "天", "(24H)", "元/天", "KM/天" }));
    QCOMPARE(QStringList({ hour.period, hour.periodNote, hour.price, hour.allowance }),
        QStringList({ "时", "(60M)", "元/时", "KM/时" }));
    QCOMPARE(rental::periodList().size(), 31);
    QCOMPARE(rental::periodList().last(), QStringLiteral("30"));
    QCOMPARE(rental::prepaidList().first(), QStringLiteral("5000"));
    QCOMPARE(rental::prepaidList().last(), QStringLiteral("0"));
    QCOMPARE(rental::totalAllowance("200", "3"), 600);
}

// Surrounding blanks and a sign are accepted and the full 64-bit range is kept. Overflow,
// decimals, letters, empty text, a lone sign and full-width digits all give no value.
void TestRentalTerms::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<qint64>("value");
    QTest::newRow("digits") << "23456" << true << qint64(23456);
    QTest::newRow("blanks and sign") << " -12 " << true << qint64(-12);
    QTest::newRow("top of 64 bits") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
    QTest::newRow("bottom of 64 bits") << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
    // One past the qint64 maximum is refused rather than wrapped to a negative number.
    QTest::newRow("one past the top") << "9223372036854775808" << false << qint64(0);
    QTest::newRow("twenty digits") << "99999999999999999999" << false << qint64(0);
    QTest::newRow("letters") << "abc" << false << qint64(0);
    QTest::newRow("decimals") << "1.5" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("sign alone") << "-" << false << qint64(0);
    QTest::newRow("full-width digits") << "１２" << false << qint64(0);
}

void TestRentalTerms::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    QFETCH(qint64, value);
    const std::optional<qint64> n = rental::wholeNumber(text);
    QCOMPARE(n.has_value(), whole);
    // The value is only dereferenced when a result is expected, since an empty optional holds
    // none.
    if (whole)
        QCOMPARE(*n, value);
}

void TestRentalTerms::checkedTotalAllowance_data()
{
    QTest::addColumn<QString>("allowance");
    QTest::addColumn<QString>("period");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<qint64>("total");
    QTest::newRow("200 x 3") << "200" << "3" << true << qint64(600);
    // 999999999999999999 times 9 is 8999999999999999991, which is below the qint64 maximum of
    // 9223372036854775807 and so fits.
    QTest::newRow("18 digits x 9") << "999999999999999999" << "9" << true << qint64(8999999999999999991);
    // Times 10 gives 9999999999999999990, which is above the maximum, so no total is returned.
    QTest::newRow("18 digits x 10 wraps") << "999999999999999999" << "10" << false << qint64(0);
    QTest::newRow("2^62 x 30") << "4611686018427387904" << "30" << false << qint64(0);
    // The allowance is spelled with letter O rather than zeros, so it is not a number.
    QTest::newRow("not a number") << "2OO" << "3" << false << qint64(0);
}

void TestRentalTerms::checkedTotalAllowance()
{
    QFETCH(QString, allowance);
    QFETCH(QString, period);
    QFETCH(bool, fits);
    QFETCH(qint64, total);
    const std::optional<qint64> n = rental::checkedTotalAllowance(allowance, period);
    QCOMPARE(n.has_value(), fits);
    if (fits)
        QCOMPARE(*n, total);
}

// Owner terms of 18 digits differ in their last digit: a double cannot tell
// them apart, the lists must.
void TestRentalTerms::eighteenDigitTermsCompareExactly()
{
    // atLeastHighestFirst keeps entries at or above the owner value in descending order, and
    // atMostInOrder keeps entries at or below it in list order. Both include the equal entry,
    // ...002.
    const QStringList list = { "100000000000000001", "100000000000000002", "100000000000000003" };
    QCOMPARE(rental::atLeastHighestFirst(list, "100000000000000002"),
        (QStringList { "100000000000000003", "100000000000000002" }));
    QCOMPARE(rental::atMostInOrder(list, "100000000000000002"),
        (QStringList { "100000000000000001", "100000000000000002" }));
}

void TestRentalTerms::mileageRefusal_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    // An empty expected string means the typed reading is accepted. Refusal messages quote the
    // stored reading, and their trailing spaces are part of the exact comparison.
    QTest::newRow("more") << "23456" << "23500" << "";
    QTest::newRow("equal") << "23456" << "23456" << "";
    QTest::newRow("less") << "23456" << "23455" << "该车当前码表数不能小于23456KM，请检查！     ";
    QTest::newRow("empty") << "23456" << "" << "该车当前码表数不能小于23456KM，并不能为空，请检查！     ";
    QTest::newRow("beyond 64 bits") << "23456" << "99999999999999999999"
                                    << "“码表数”的值“99999999999999999999”不是整数，无法计算，请核对！   ";
    // With no reading stored, any typed value passes.
    QTest::newRow("nothing stored") << "" << "0" << "";
    // A stored reading that is not whole gets no refusal here; confirmationChecksInOrder shows the
    // confirmation reporting it instead.
    QTest::newRow("stored not whole: the confirmation refuses") << "abc" << "1" << "";
}

void TestRentalTerms::mileageRefusal()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QCOMPARE(rental::mileageRefusal(stored, typed), refusal);
}

// The checks of the confirmation read the desk's values only: the first
// that fails is the one the operator is told about.
void TestRentalTerms::confirmationChecksInOrder()
{
    // The entry is filled so that every check passes, which the first comparison confirms. Each
    // later variant starts from a copy of it and breaks chosen fields.
    RentalEntry e;
    e.plate = QStringLiteral("苏CA10001");
    e.licence = QStringLiteral("XS-001");
    e.owner.mileage = QStringLiteral("23456");
    e.mileage = QStringLiteral("23456");
    e.name = QStringLiteral("李四");
    e.sex = QStringLiteral("男");
    e.idCard = QStringLiteral("320811198001010011");
    e.licenceNo = e.idCard;
    e.address = QStringLiteral("淮安市人民路8号");
    e.mobile = QStringLiteral("13912345678");
    e.byDay = true;
    e.price = QStringLiteral("300");
    e.allowance = QStringLiteral("200");
    e.excess = QStringLiteral("0.5");
    e.overtime = QStringLiteral("30");
    e.period = QStringLiteral("3");
    e.prepaid = QStringLiteral("0");
    e.pickUp = QStringLiteral("2024-03-05 09:30:00");
    e.dueBack = QStringLiteral("2024-03-08 09:30:00");
    // The lambda walks the checks in the order returned and joins the focus name and message of
    // the first failed one with '|', or returns an empty string if none fails.
    const auto firstFailure = [](const RentalEntry& entry) {
        for (const RentalConfirmation::Check& c : RentalConfirmation::checks(entry))
            if (c.failed)
                return c.focus + QLatin1Char('|') + c.message;
        return QString();
    };
    QCOMPARE(firstFailure(e), QString());
    RentalEntry bad = e;
    // Both mobile and name are cleared, yet the name message is reported, so the name check comes
    // before the mobile check.
    bad.mobile.clear();
    bad.name.clear();
    QCOMPARE(firstFailure(bad), QStringLiteral("Edit30|租车人姓名不能为空，请正确填写！  "));
    bad = e;
    // A stored reading that is not whole is refused with focus on ComboBox9, and the message names
    // the plate.
    bad.owner.mileage = QStringLiteral("abc");
    bad.mileage = QStringLiteral("1");
    QCOMPARE(firstFailure(bad),
        QStringLiteral("ComboBox9|车辆苏CA10001登记的“码表数”（abc）不是整数，不能出租，请先在存车登记中改正！   "));
    bad = e;
    // With byDay false and dayEnabled false, the rental method check fails and focus goes to
    // CheckBox27.
    bad.byDay = false;
    bad.dayEnabled = false;
    QCOMPARE(firstFailure(bad), QStringLiteral("CheckBox27|租车协议中租车方式没有选择，请仔细审核！   "));
}

// QTEST_GUILESS_MAIN supplies a main that runs the slots without a GUI application. The moc
// include is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestRentalTerms)
#include "tst_rentalterms.moc"
