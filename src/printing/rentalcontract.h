// The rental contract "汽 车 租 赁 合 同": its blanks and how they are drawn.
#pragma once

#include "pages.h"

namespace pages
{

// The blanks of the rental contract, as the rental desk shows them.
struct RentalContract {
    QString number; // contract number
    QString renterName, idCard, phone, mobile;
    QString plate;
    QString type, brand, model, colour, band;
    QString period, periodUnit, periodNote; // "3", "天", "(24H)"
    QString price, priceUnit; // "300", "元/天"
    QString allowance, allowanceUnit; // "200", "KM/天"
    QString excessPrice, overtimePrice, prepaid;
    QString licence, permit, policy, mileage, fuel;
    bool licenceWith = false, permitWith = false, policyWith = false;
    bool mileageTold = false, fuelTold = false;
    QString graceHours, graceMinutes; // "6", "30"
    QString pickUp, dueBack;
    QString date; // "yyyy-mm-dd"
    QImage photo; // the renter's photo
};

// Draws the rental contract at dotsPerMm on an A4 page whose origin is the
// paper's corner.
void drawRentalContract(QPainter& painter, double dotsPerMm, const CompanyTexts& company, const RentalContract& page);

} // namespace pages
