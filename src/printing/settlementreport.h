// The settlement report, "车辆代存代租合同数据结算报告": the account of a
// consignment handed back to its owner, with the stub the owner keeps.
#pragma once

#include "pages.h"

namespace pages {

// The blanks of the settlement report, as the settlement desk shows them.
struct SettlementReport {
    QString number;           // consignment number
    QString plate;
    QString ownerName;
    QString registered;       // registration time of the vehicle
    QString settled;          // now, "yyyy-mm-dd hh:nn:ss"
    QString startOdometer, endOdometer, distance, rent;
    // The numbers of the papers that went with the vehicle; an empty text
    // leaves the paper's line empty.
    QString licence, policy, permit;
    bool licenceReturned = false, policyReturned = false, permitReturned = false;
    QString amount;           // the owner's amount as shown, with "元"
};

// The three paper lines: "√ 行驶证：" + number for each paper that went
// with the vehicle, an empty line otherwise.
QStringList settlementPaperLines(const SettlementReport& page);

// Draws the report at dotsPerMm on an A4 page whose origin is the paper's
// corner.
void drawSettlementReport(QPainter& painter, double dotsPerMm, const CompanyTexts& company,
                          const SettlementReport& page);

} // namespace pages
