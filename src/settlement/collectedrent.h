// The rent a consigned vehicle brought in: the sum over its rentals closed
// within a period, both bounds exclusive.
#pragma once

#include "database.h"

#include <QDateTime>

namespace settlement {

struct CollectedRent {
    qint64 total = 0;
    // The first rental in the period whose 实收租金 is not a whole number;
    // empty when every one is.
    QString badContract, badValue;
    // The sum as text when it does not fit in 64 bits; empty when it does.
    QString tooLarge;
    bool whole() const { return badContract.isEmpty() && badValue.isEmpty(); }
};

// One aggregate over the plate's rentals (the whole-number check rides
// along); the rows are read only to name a rental that cannot be added.
store::Status sumCollectedRent(store::Database& db, const QString& plate, const QDateTime& after,
                               const QDateTime& before, CollectedRent* out);

} // namespace settlement
