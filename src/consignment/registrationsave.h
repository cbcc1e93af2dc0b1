// The one transaction of the registration desk, free of the window: the
// consignment row and the vehicle row (new, or the recalled vehicle's)
// written together under a consignment number claimed at the write.
#pragma once

#include "database.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>

class Clock;
namespace store { class Query; }

namespace consignment {

// Column and value pairs of one row, in the order they are written.
using Columns = QList<QPair<QString, QVariant>>;

struct Registration {
    bool recall = false;     // a vehicle handed back and consigned again
    QString plate;           // the whole plate
    QString region, tail;    // its parts; written with a new vehicle only
    QString odometer;        // the odometer reading at the registration
    Columns vehicle;         // the vehicle row's fields as the desk shows them
    // Assigns the photo columns of the vehicle row being written.
    std::function<void(store::Query&)> photos;
};

class RegistrationSave {
public:
    RegistrationSave(store::Database& db, const Clock& clock) : db_(db), clock_(clock) {}

    // Whether the vehicle row of plate is there (exactly one); reads only.
    store::Status vehicleFound(const QString& plate, bool* found) const;

    // Writes both rows in one transaction. number holds the proposed
    // consignment number and comes back as the one claimed (a number taken
    // since it was proposed moves on to a free one). On failure nothing is
    // written. What the desk saw is checked again inside the transaction:
    // a plate another desk has just stored, or a recalled vehicle another
    // desk has just consigned again, is refused with a sentence naming it.
    store::Status write(const Registration& r, QString* number) const;
    // The refusal of a plate another desk has just stored.
    static store::Status plateTaken(const QString& plate);

private:
    store::Database& db_;
    const Clock& clock_;
};

} // namespace consignment
