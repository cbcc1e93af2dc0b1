// The owner settlement desk ("车辆结算").
#pragma once

#include "deskpanel.h"

class SettlementDesk : public DeskPanel {
    Q_OBJECT
public:
    explicit SettlementDesk(const DeskContext& context, QWidget* parent = nullptr);

private:
    DeskContext c_;
};
