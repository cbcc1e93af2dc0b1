// The one transaction of the settlement desk, free of the window: the
// vehicle is withdrawn and its latest consignment closed with the account.
#pragma once

#include "database.h"

#include <QDateTime>
#include <QString>

namespace settlement {

struct Settlement {
    QString plate;
    QString endOdometer, distance, rent; // as the desk shows them
    int percentage = 0;
    QString ownerAmount;                 // before the deduction, with its sign
    QString inspection1, inspection2;    // the two inspection memos
};

// Both rows or neither; a plate without its vehicle row or consignment row
// writes nothing and says which is missing.
store::Status writeSettlement(store::Database& db, const Settlement& s, const QDateTime& now);

} // namespace settlement
