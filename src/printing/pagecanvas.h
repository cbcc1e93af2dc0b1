// The page engine every printed page draws with: texts, blanks, rules and
// pictures placed in millimetres on an A4 page, and the frame common to
// every page.
#pragma once

#include "pages.h"
#include "photoslot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <QPainterPath>

namespace pages {

// The picture box at the top right of the contracts, in millimetres.
inline const QRectF kPictureBox(157, 10, 43, 32);

// Places texts at millimetre positions on the page.
class Canvas {
public:
    Canvas(QPainter& p, double k) : p_(p), k_(k) {}

    QFont font(double points, bool bold = false) const
    {
        QFont f(QStringLiteral("宋体"));
        f.setPointSizeF(points);
        f.setBold(bold);
        // Shaped whatever the screen's fonts do: the page keeps the font's
        // kerning.
        f.setStyleStrategy(QFont::PreferDefault);
        return f;
    }
    // Width of a text in millimetres.
    double width(const QString& text, const QFont& f) const
    {
        return QFontMetricsF(f, p_.device()).horizontalAdvance(text) / k_;
    }
    // Text with its baseline at (x, y) mm; returns the x after it.
    double text(double x, double y, const QString& s, const QFont& f)
    {
        p_.setFont(f);
        p_.setPen(Qt::black);
        p_.drawText(QPointF(x * k_, y * k_), s);
        if (f.bold()) {
            // The printed faces have no bold cut: the glyph outlines are
            // drawn again with a pen, which thickens every stroke; the text
            // itself stays in the page as text.
            QFont device(f); // outlines at the device's size of the font
            device.setPixelSize(qRound(f.pointSizeF() * 25.4 / 72.0 * k_));
            QPainterPath path;
            path.addText(QPointF(x * k_, y * k_), device, s);
            p_.save();
            p_.setPen(QPen(Qt::black, f.pointSizeF() * 0.015 * k_, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            p_.setBrush(Qt::NoBrush);
            p_.drawPath(path);
            p_.restore();
        }
        return x + width(s, f);
    }
    void centred(double y, const QString& s, const QFont& f, double left = 10, double right = 200)
    {
        text(left + (right - left - width(s, f)) / 2, y, s, f);
    }
    void rightAligned(double right, double y, const QString& s, const QFont& f) { text(right - width(s, f), y, s, f); }
    // A blank: the value centred over a gap at least minWidth mm wide,
    // underlined; returns the x after the gap.
    double blank(double x, double y, const QString& value, const QFont& f, double minWidth)
    {
        const double w = qMax(minWidth, width(value, f) + 2);
        text(x + (w - width(value, f)) / 2, y, value, f);
        p_.setPen(QPen(Qt::black, 0.2 * k_));
        p_.drawLine(QPointF(x * k_, (y + 1) * k_), QPointF((x + w) * k_, (y + 1) * k_));
        return x + w;
    }
    // Fixed text, a blank, fixed text; returns the x after the line.
    double line(double x, double y, const QString& before, const QString& value, const QString& after,
                const QFont& f, double minWidth)
    {
        return text(blank(text(x, y, before, f), y, value, f, minWidth), y, after, f);
    }
    // The parties of a contract: the company on the left, the other party's
    // four labels and values on the right, one line each from y = 74.
    void parties(const CompanyTexts& company, const QStringList& rightLabels, const QStringList& rightValues,
                 const QFont& f)
    {
        const QStringList left = {QStringLiteral("甲    方："), QStringLiteral("地    址："), QStringLiteral("固定电话："),
                                  QStringLiteral("移动电话：")};
        const QStringList leftValues = {company.shortName, company.address, company.phones, company.mobile};
        for (int i = 0; i < 4; ++i) {
            const double y = 74 + i * 7;
            text(text(10, y, left[i], f), y, leftValues[i], f);
            text(text(112, y, rightLabels.value(i), f), y, rightValues.value(i), f);
        }
    }
    // Two signers side by side at y, and below them each with the same
    // labelled date.
    void signatures(double y, const QString& left, const QString& right, double gap, const QString& dateLabel,
                    const QString& date, const QFont& f)
    {
        text(20, y, left, f);
        text(112, y, right, f);
        y += gap;
        text(text(20, y, dateLabel, f), y, date, f);
        text(text(112, y, dateLabel, f), y, date, f);
    }
    void rule(double y, double left = 10, double right = 200, double thickness = 0.3)
    {
        p_.setPen(QPen(Qt::black, thickness * k_));
        p_.drawLine(QPointF(left * k_, y * k_), QPointF(right * k_, y * k_));
    }
    void picture(const QRectF& mm, const QImage& image)
    {
        const QRectF r(mm.x() * k_, mm.y() * k_, mm.width() * k_, mm.height() * k_);
        // The photo whole at its own aspect ratio, centred in the box.
        if (!image.isNull()) {
            const QImage fitted = atPrintSize(image, mm.size());
            p_.drawImage(photos::fitInside(fitted.size(), r), fitted);
        }
        p_.setPen(QPen(Qt::black, 0.3 * k_));
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(r);
    }

private:
    QPainter& p_;
    double k_;
};

// Heading, credit line and title common to every page; with a picture box
// at the top right on the contracts.
inline void frame(Canvas& c, const CompanyTexts& company, const QString& title, bool pictureBox, const QImage& picture,
           const QString& smallPrint)
{
    c.text(10, 22, company.fullName, c.font(22, true));
    c.text(10, 30, company.credit, c.font(8));
    if (pictureBox)
        c.picture(kPictureBox, picture);
    c.centred(52, title, c.font(18, true));
    c.rule(272, 10, 200, 0.2);
    c.text(10, 278, smallPrint, c.font(8));
}

} // namespace pages
