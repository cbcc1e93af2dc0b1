// The printed A4 pages: the common frame (heading, credit line, title,
// closing rule and small print) and the consignment contract.
#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

class QPainter;
namespace store { class Settings; }

namespace pages {

// Company texts of the printed pages: settings with defaults.
struct CompanyTexts {
    QString fullName, shortName, address, phones, mobile, credit;
    static CompanyTexts from(const store::Settings& settings);
};

// The blanks of page 1, "车辆代存代租合同书".
struct ConsignmentContract {
    QString number;       // consignment number
    QString ownerName, idCard, phone, mobile;
    QString plate;
    QString hourly;       // "允许" or "不允许"
    QString hourlyPrice, hourlyKm;
    QString daily;
    QString dailyPrice, dailyKm;
    QString excessPrice, overtimePrice, storageFee;
    QString method = QStringLiteral("X"); // "(1)" ... "(4)", or "X" when none
    QString share2, share3;
    QString date;         // "yyyy-mm-dd"
    QImage photo;         // decode it at photoBoxPixels(): a larger one is scaled down
};

// The picture box of the contracts (43 x 32 mm) in pixels at print
// resolution, about 300 dpi: photos are embedded at this size, not at the
// camera's.
QSize photoBoxPixels();
// A picture for a box of mm millimetres: one much larger than the box at
// about 300 dpi is scaled down to fit it at its own aspect ratio, any other
// is kept as it is. Pages draw it whole and centred in the box.
QImage atPrintSize(const QImage& image, const QSizeF& mm);
// The same for the picture box of the contracts.
QImage atPhotoBoxSize(const QImage& image);

// Draws page 1 at dotsPerMm on an A4 page whose origin is the paper's corner.
void drawConsignmentContract(QPainter& painter, double dotsPerMm, const CompanyTexts& company,
                             const ConsignmentContract& page);

} // namespace pages
