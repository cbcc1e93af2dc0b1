// Rules of the rental terms that need no widget: the lists offered to the
// renter, derived from the owner's authorised terms, the fixed lists, the
// unit captions and the due-back moment.
#pragma once

#include "wholenumber.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

namespace rental
{

enum class Unit { Day, Hour };

// Entries of ownerList whose value is at least floor, highest first (the
// list read from its last entry to its first). Integers, or decimal numbers
// with decimals set. A floor or an entry that is not a number offers nothing
// for it: a damaged owner term leaves the list empty.
QStringList atLeastHighestFirst(const QStringList& ownerList, const QString& floor, bool decimals = false);

// Entries of ownerList whose value is at most ceiling, in list order. An
// allowance of "0" (or one that is not a number) offers nothing.
QStringList atMostInOrder(const QStringList& ownerList, const QString& ceiling);

// The owner's terms of the shown vehicle as the desk keeps them.
struct OwnerTermsCopy {
    QString hourlyAuthorised, hourlyPrice, hourlyKm;
    QString dailyAuthorised, dailyPrice, dailyKm;
    QString excessPrice, overtimePrice;
    QString licenceWith, permitWith, policyWith;
    QString mileage;
};

// The four lists offered for a unit. A list whose owner term is empty is
// not touched by the desk (keep is set).
struct DerivedLists {
    QStringList prices, allowances, excessPrices, overtimePrices;
    bool keepPrices = false, keepAllowances = false, keepExcess = false, keepOvertime = false;
};
DerivedLists deriveLists(const OwnerTermsCopy& owner, Unit unit);

// "0" .. "30".
QStringList periodList();
// "5000" down to "0".
QStringList prepaidList();

struct UnitCaptions {
    QString period, periodNote, price, allowance;
};
UnitCaptions captions(Unit unit);

// The due-back moment: the pick-up moment plus the period in days or hours.
QDateTime dueBack(const QDateTime& pickUp, int period, Unit unit);

// Whole numbers and the "not a number" message are the store's.
using store::wholeNumber;
using store::notANumber;

// Why a typed mileage cannot be taken for a vehicle whose stored mileage is
// stored; empty when it can. A stored mileage that is not a whole number
// gives nothing to compare with (the confirmation refuses such a vehicle).
QString mileageRefusal(const QString& stored, const QString& typed);

// The distance the renter may drive in the whole period; nullopt when either
// is not a whole number or the product does not fit in 64 bits.
std::optional<qint64> checkedTotalAllowance(const QString& allowance, const QString& period);
// The same distance, 0 where checkedTotalAllowance has none.
qint64 totalAllowance(const QString& allowance, const QString& period);

} // namespace rental
