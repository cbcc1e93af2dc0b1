#include "rentaldesk.h"

#include <QLabel>
#include <QVBoxLayout>

RentalDesk::RentalDesk(const DeskContext& context, QWidget* parent) : DeskPanel(parent), c_(context)
{
    setObjectName(QStringLiteral("Panel22"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("租车登记"), this));
    v->addStretch(1);
}
