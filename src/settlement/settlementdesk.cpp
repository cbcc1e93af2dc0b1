#include "settlementdesk.h"

#include <QLabel>
#include <QVBoxLayout>

SettlementDesk::SettlementDesk(const DeskContext& context, QWidget* parent) : DeskPanel(parent), c_(context)
{
    setObjectName(QStringLiteral("Panel24"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("车辆结算"), this));
    v->addStretch(1);
}
