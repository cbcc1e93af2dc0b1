#include "querydesk.h"

#include <QLabel>
#include <QVBoxLayout>

QueryDesk::QueryDesk(const DeskContext& context, QWidget* parent) : DeskPanel(parent), c_(context)
{
    setObjectName(QStringLiteral("Panel25"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("综合查询"), this));
    v->addStretch(1);
}
