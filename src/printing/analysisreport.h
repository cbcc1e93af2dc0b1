// Page 4, "合同数据分析报告": the printed account of one return.
#pragma once

#include "pages.h"

#include <QString>

class QPainter;

namespace pages {

// The blanks of page 4, each the text printed after its caption.
struct AnalysisReport {
    QString contract;       // analysed contract number
    QString analysedAt;     // "yyyy-mm-dd hh:nn:ss"
    QString method;         // "参照正常" ...
    QString agreedRent, discount, violations, damage;
    QString excessFee, overtimeFee;
    QString refund, toAdd, total;
    QString mode;           // "按天租借" or "按小时租借"
    QString unitPrice, unitDistance;
    QString start, due, returned;
    QString overtimeHours, allowedDistance;
    QString driven, excessDistance, excessPrice;
    QString contractLength, actualDuration, overtimePrice;
    QString stubContract, stubLine1, stubLine2;
    QString date;           // "yyyy-mm-dd"
};

// Draws page 4 at dotsPerMm on an A4 page whose origin is the paper's
// corner. Every value is cut at the edge of its box.
void drawAnalysisReport(QPainter& painter, double dotsPerMm, const CompanyTexts& company, const AnalysisReport& page);

} // namespace pages
