// The return desk ("还车登记"): return intake, charges, violations and damage, and the confirmed return.
#pragma once

#include "deskpanel.h"

class ReturnDesk : public DeskPanel {
    Q_OBJECT
public:
    explicit ReturnDesk(const DeskContext& context, QWidget* parent = nullptr);

private:
    DeskContext c_;
};
