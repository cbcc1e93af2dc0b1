#include "rentalterms.h"
#include "ownerterms.h"

#include <optional>

namespace rental
{

namespace
{

std::optional<double> number(const QString& text, bool decimals)
{
    bool ok = false;
    const QString t = text.trimmed();
    if (decimals) {
        const double v = t.toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    const qlonglong v = t.toLongLong(&ok);
    return ok ? std::optional<double>(double(v)) : std::nullopt;
}

} // namespace

QStringList atLeastHighestFirst(const QStringList& ownerList, const QString& floor, bool decimals)
{
    QStringList out;
    const auto limit = number(floor, decimals);
    if (!limit)
        return out;
    for (auto it = ownerList.crbegin(); it != ownerList.crend(); ++it) {
        const auto v = number(*it, decimals);
        if (v && *v >= *limit)
            out << *it;
    }
    return out;
}

QStringList atMostInOrder(const QStringList& ownerList, const QString& ceiling)
{
    QStringList out;
    const auto limit = number(ceiling, false);
    if (!limit || *limit == 0)
        return out;
    for (const QString& entry : ownerList) {
        const auto v = number(entry, false);
        if (v && *v <= *limit)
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
    return unit == Unit::Day ? pickUp.addDays(period) : pickUp.addSecs(qint64(period) * 3600);
}

qint64 totalAllowance(const QString& allowance, const QString& period)
{
    return allowance.trimmed().toLongLong() * period.trimmed().toLongLong();
}

} // namespace rental
