// The groups of tables the reset tool empties, and the reset run itself.
#pragma once

#include "database.h"

#include <QList>
#include <QStringList>

namespace resettool {

struct Group {
    QString box;        // objectName of its tick box
    QString caption;
    QStringList statements;
};

// The nine groups in the order their statements run.
const QList<Group>& groups();

// Runs the statements of every ticked group (by position in groups()) in
// order, in one transaction: on any failure nothing is deleted. A database
// that fails its quick check is refused as damaged.
store::Status runReset(store::Database& db, const QList<bool>& ticked);

} // namespace resettool
