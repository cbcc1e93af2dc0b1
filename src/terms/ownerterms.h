// The owner-term lists, shared by the registration desk (which offers them
// in its pickers and stores the positions chosen) and the rental desk
// (which reads the positions back into prices and limits).
//
// Design: this room holds only the lists, free of widgets and of the
// store, so that neither desk links the other. The pickers and their rules
// live with the registration desk (consignment/ownertermsgroups.h).
#pragma once

#include <QStringList>

namespace terms {

// The fixed lists; positions in them are stored, so they never change.
QStringList hourlyPrices();
QStringList hourlyKilometres();
QStringList dailyPrices();
QStringList dailyKilometres();
QStringList excessPrices();
QStringList overtimePrices();
QStringList parkingPrices();
QStringList shares();

} // namespace terms
