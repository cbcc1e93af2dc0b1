// The rental desk ("租车登记"): available-vehicle search, renter registry, rental terms and the confirmed rental.
#pragma once

#include "deskpanel.h"

class RentalDesk : public DeskPanel {
    Q_OBJECT
public:
    explicit RentalDesk(const DeskContext& context, QWidget* parent = nullptr);

private:
    DeskContext c_;
};
