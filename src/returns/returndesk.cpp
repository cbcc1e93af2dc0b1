#include "returndesk.h"

#include <QLabel>
#include <QVBoxLayout>

ReturnDesk::ReturnDesk(const DeskContext& context, QWidget* parent) : DeskPanel(parent), c_(context)
{
    setObjectName(QStringLiteral("Panel23"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("还车登记"), this));
    v->addStretch(1);
}
