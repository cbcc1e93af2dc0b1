/*
 * Turns the owner's rental terms into the lists a renter may pick from, and holds the other rules
 * that need no widgets: the fixed period and prepaid lists, the unit captions, the due-back
 * moment, the mileage check and the total kilometre allowance. Texts become numbers through
 * wholeNumber first, and become a double only where decimals are permitted, so whole-to-whole
 * comparisons stay exact. deriveLists passes each owner term through atLeastHighestFirst or
 * atMostInOrder for the chosen unit.
 */
#include "rentalterms.h"
#include "ownerterms.h"

#include <limits>
#include <optional>

namespace rental
{

namespace
{

// An owner term or a list entry as a number: exact for whole numbers (an
// 18-digit price compares exactly), a double only where decimals are allowed.
struct Number {
    bool whole = true;
    qint64 integer = 0;
    double real = 0;
};

// A whole number wins even when decimals are allowed. Otherwise the trimmed text must parse as a
// double: "12.5" gives whole=false and real=12.5, and with decimals false it is refused.
std::optional<Number> number(const QString& text, bool decimals)
{
    if (const auto n = wholeNumber(text))
        return Number { true, *n, double(*n) };
    if (!decimals)
        return std::nullopt;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? std::optional<Number>(Number { false, 0, v }) : std::nullopt;
}

bool atLeast(const Number& v, const Number& limit)
{
    // Mixing a whole value with a decimal one falls back to comparing doubles, so only
    // whole-to-whole comparisons are exact.
    return v.whole && limit.whole ? v.integer >= limit.integer : v.real >= limit.real;
}

} // namespace

QStringList atLeastHighestFirst(const QStringList& ownerList, const QString& floor, bool decimals)
{
    QStringList out;
    const auto limit = number(floor, decimals);
    // A floor that is not a number yields an empty list rather than the whole owner list.
    if (!limit)
        return out;
    // Walks the owner list from its end, so kept entries come out in reverse list order. Entries
    // that are not numbers are dropped.
    for (auto it = ownerList.crbegin(); it != ownerList.crend(); ++it) {
        const auto v = number(*it, decimals);
        if (v && atLeast(*v, *limit))
            out << *it;
    }
    return out;
}

QStringList atMostInOrder(const QStringList& ownerList, const QString& ceiling)
{
    QStringList out;
    const auto limit = number(ceiling, false);
    // A ceiling of 0, or one that is not a whole number, gives an empty list. For example, ceiling
    // "300" over 100, 200, 300, 400 keeps 100, 200, 300 in that order.
    if (!limit || limit->integer == 0)
        return out;
    for (const QString& entry : ownerList) {
        const auto v = number(entry, false);
        if (v && v->integer <= limit->integer)
            out << entry;
    }
    return out;
}

DerivedLists deriveLists(const OwnerTermsCopy& owner, Unit unit)
{
    DerivedLists d;
    const bool day = unit == Unit::Day;
    const QString price = day ? owner.dailyPrice : owner.hourlyPrice;
    const QString km = day ? owner.dailyKm : owner.hourlyKm;
    // An empty owner term sets the keep flag and leaves the derived list empty. The excess price
    // is the only term passed with decimals allowed.
    d.keepPrices = price.isEmpty();
    if (!d.keepPrices)
        d.prices = atLeastHighestFirst(day ? terms::dailyPrices() : terms::hourlyPrices(), price);
    d.keepAllowances = km.isEmpty();
    if (!d.keepAllowances)
        d.allowances = atMostInOrder(day ? terms::dailyKilometres() : terms::hourlyKilometres(), km);
    d.keepExcess = owner.excessPrice.isEmpty();
    if (!d.keepExcess)
        d.excessPrices = atLeastHighestFirst(terms::excessPrices(), owner.excessPrice, true);
    d.keepOvertime = owner.overtimePrice.isEmpty();
    if (!d.keepOvertime)
        d.overtimePrices = atLeastHighestFirst(terms::overtimePrices(), owner.overtimePrice);
    return d;
}

QStringList periodList()
{
    QStringList out;
    // Periods run from 0 to 30 inclusive, 31 entries.
    for (int i = 0; i <= 30; ++i)
        out << QString::number(i);
    return out;
}

QStringList prepaidList()
{
    return { QStringLiteral("5000"), QStringLiteral("4000"), QStringLiteral("3500"), QStringLiteral("3000"),
        QStringLiteral("2500"), QStringLiteral("2000"), QStringLiteral("1500"), QStringLiteral("1200"),
        QStringLiteral("1000"), QStringLiteral("800"), QStringLiteral("700"), QStringLiteral("600"),
        QStringLiteral("500"), QStringLiteral("400"), QStringLiteral("300"), QStringLiteral("200"),
        QStringLiteral("100"), QStringLiteral("50"), QStringLiteral("0") };
}

UnitCaptions captions(Unit unit)
{
    if (unit == Unit::Day)
        return { QStringLiteral("天"), QStringLiteral("(24H)"), QStringLiteral("元/天"), QStringLiteral("KM/天") };
    return { QStringLiteral("时"), QStringLiteral("(60M)"), QStringLiteral("元/时"), QStringLiteral("KM/时") };
}

QDateTime dueBack(const QDateTime& pickUp, int period, Unit unit)
{
    // Days are calendar days. Hours become seconds in 64 bits: a pick-up at 10:00 with period 5 in
    // hours gives 15:00.
    return unit == Unit::Day ? pickUp.addDays(period) : pickUp.addSecs(qint64(period) * 3600);
}

QString mileageRefusal(const QString& stored, const QString& typed)
{
    // An empty stored mileage counts as 0, so only an empty or non-numeric typed value is refused.
    // A stored value that is not a whole number refuses nothing.
    const std::optional<qint64> storedValue = stored.isEmpty() ? 0 : wholeNumber(stored);
    if (!storedValue)
        return {};
    if (typed.isEmpty())
        return QStringLiteral("该车当前码表数不能小于") + stored + QStringLiteral("KM，并不能为空，请检查！     ");
    const std::optional<qint64> typedValue = wholeNumber(typed);
    if (!typedValue)
        return notANumber(QStringLiteral("码表数"), typed);
    // Equal mileage passes: stored 12000 accepts 12000 but refuses 11999.
    if (*typedValue < *storedValue)
        return QStringLiteral("该车当前码表数不能小于") + stored + QStringLiteral("KM，请检查！     ");
    return {};
}

std::optional<qint64> checkedTotalAllowance(const QString& allowance, const QString& period)
{
    const auto a = wholeNumber(allowance);
    const auto p = wholeNumber(period);
    qint64 total = 0;
    // Either text not being a whole number, or a product beyond qint64, gives no total. For
    // example, 200 km over period 3 gives 600.
    if (!a || !p || __builtin_mul_overflow(*a, *p, &total))
        return std::nullopt;
    return total;
}

qint64 totalAllowance(const QString& allowance, const QString& period)
{
    // Any failure of the checked product reads as 0.
    return checkedTotalAllowance(allowance, period).value_or(0);
}

} // namespace rental
