/*
 * Draws the printed analysis report of one return on an A4 page, with every position given in
 * millimetres to a Canvas built over the painter. After the common frame, it lays out the contract
 * and time lines at the top right, a three-column account block, a two-column block of terms
 * against actual use, and the receipt stub with the signatures. Each variable value goes through
 * fit, which puts it on one line and cuts it with an ellipsis at its box's right edge, so a long
 * value cannot run into the next column.
 */
#include "analysisreport.h"
#include "pagecanvas.h"

#include <QPainter>

namespace pages {

namespace {

// The longest start of text (whole characters, never half a surrogate
// pair) that fits into width mm, with "…" when something was cut.
QString fit(Canvas& c, const QString& text, const QFont& f, double width)
{
    // Line breaks become spaces first, so the value is measured and drawn as a single line.
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (c.width(flat, f) <= width)
        return flat;
    const QString more = QStringLiteral("…");
    qsizetype lo = 0;
    qsizetype hi = flat.size();
    while (lo < hi) {
        // Binary search over how many leading characters to keep, where lo is the longest count
        // known to fit together with the ellipsis. Rounding mid up makes lo = mid always advance,
        // so the loop ends: lo 0 and hi 1 gives mid 1. If even one character plus "…" is too wide,
        // lo stays 0 and only "…" is returned.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (c.width(flat.left(mid) + more, f) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo > 0 && flat.at(lo - 1).isHighSurrogate())
        --lo;
    return flat.left(lo) + more;
}

// Caption, then the value cut at the right edge of its box.
void field(Canvas& c, double x, double y, double right, const QString& caption, const QString& value, const QFont& f)
{
    // c.text returns the x after the caption, so the value gets whatever room is left up to right.
    // When the caption alone reaches past right, the room is negative and fit returns just "…".
    const double at = c.text(x, y, caption, f);
    c.text(at, y, fit(c, value, f, right - at), f);
}

} // namespace

void drawAnalysisReport(QPainter& painter, double dotsPerMm, const CompanyTexts& company, const AnalysisReport& page)
{
    Canvas c(painter, dotsPerMm);
    frame(c, company, QStringLiteral("合同数据分析报告"), false, QImage(),
          QStringLiteral("本文件为机打报告，除签章或签字外，其他手写无效，特此提醒。"));
    const QFont body = c.font(11);
    const QFont bold = c.font(11, true);
    const QFont big = c.font(13, true);
    const QFont small = c.font(9);

    // Both lines are cut to 120 mm and right-aligned on the 200 mm margin, at baselines 62 and 68,
    // which is below the title's baseline at 52.
    const QString contractLine = fit(c, QStringLiteral("分析合同编号：") + page.contract, bold, 120);
    c.rightAligned(200, 62, contractLine, bold);
    const QString timeLine = fit(c, QStringLiteral("数据分析时间：") + page.analysedAt, bold, 120);
    c.rightAligned(200, 68, timeLine, bold);

    // Account block: three columns.
    double y = 82;
    // Rows are 8 mm apart. The left column's four rows set the block's height, so the rule is
    // drawn at y + 4 * step - 2 and the detail block starts 6 mm below that rule.
    const double step = 8;
    const QStringList leftCaptions = {QStringLiteral("结算方式："), QStringLiteral("正常收费："),
                                      QStringLiteral("优惠金额："), QStringLiteral("违章付费：")};
    const QStringList leftValues = {page.method, page.agreedRent, page.discount, page.violations};
    // Each column's right bound stops just short of the next column's start (72 against 75, 135
    // against 138), so cut values never touch. The right column uses the larger bold font for the
    // amounts due.
    for (int i = 0; i < 4; ++i)
        field(c, 10, y + i * step, 72, leftCaptions[i], leftValues[i], body);
    const QStringList midCaptions = {QStringLiteral("超程付费："), QStringLiteral("超时付费："),
                                     QStringLiteral("车损付费：")};
    const QStringList midValues = {page.excessFee, page.overtimeFee, page.damage};
    for (int i = 0; i < 3; ++i)
        field(c, 75, y + i * step, 135, midCaptions[i], midValues[i], body);
    const QStringList rightCaptions = {QStringLiteral("应退租金："), QStringLiteral("应补租金："),
                                       QStringLiteral("总计收费：")};
    const QStringList rightValues = {page.refund, page.toAdd, page.total};
    for (int i = 0; i < 3; ++i)
        field(c, 138, y + i * step, 200, rightCaptions[i], rightValues[i], big);

    // Detail block: the terms against the actual use.
    c.rule(y + 4 * step - 2, 10, 200, 0.3);
    y += 4 * step + 6;
    const QStringList detailLeft = {QStringLiteral("租借方式："), QStringLiteral("单位计费："), QStringLiteral("单位限程："),
                                    QStringLiteral("开走时间："), QStringLiteral("应还时间："), QStringLiteral("实还时间："),
                                    QStringLiteral("超限用时："), QStringLiteral("规定里程：")};
    const QStringList detailLeftValues = {page.mode,  page.unitPrice, page.unitDistance,  page.start,
                                          page.due,   page.returned,  page.overtimeHours, page.allowedDistance};
    const QStringList detailRight = {QStringLiteral("实际里程："), QStringLiteral("超限里程："), QStringLiteral("超程计费："),
                                     QStringLiteral("超程付费："), QStringLiteral("合同用时："), QStringLiteral("实际用时："),
                                     QStringLiteral("超时计费："), QStringLiteral("超时付费：")};
    const QStringList detailRightValues = {page.driven,         page.excessDistance, page.excessPrice,
                                           page.excessFee,      page.contractLength, page.actualDuration,
                                           page.overtimePrice,  page.overtimeFee};
    // Captions and values are paired by position. Each caption list and its value list must match
    // each other, and match the loop count, item for item.
    for (int i = 0; i < 8; ++i) {
        field(c, 10, y + i * step, 104, detailLeft[i], detailLeftValues[i], body);
        field(c, 110, y + i * step, 200, detailRight[i], detailRightValues[i], body);
    }

    // The receipt stub.
    y += 8 * step + 2;
    c.rule(y, 10, 200, 0.3);
    y += 9;
    c.centred(y, QStringLiteral("结算存根"), c.font(14, true));
    y += 9;
    // The stub's contract number is cut to 100 mm. Each stub line is cut to 190 mm, the full width
    // from 10 to 200.
    c.rightAligned(200, y, fit(c, page.stubContract, bold, 100), bold);
    y += 9;
    c.text(10, y, fit(c, page.stubLine1, bold, 190), bold);
    y += 8;
    c.text(10, y, fit(c, page.stubLine2, bold, 190), bold);
    y += 10;
    // The fixed reminder lines are drawn as given, without being cut.
    c.text(10, y, QStringLiteral("友情提醒：由于违章信息在归还车辆时不能及时获知，如日后发现在此期间有违章事项等，"), small);
    y += 5.5;
    c.text(10, y, QStringLiteral("本公司有继续向承租人追讨违章等相关费用的权力。"), small);

    // The signers sit at 252 mm, above the frame's rule at 272 mm, and the dates sit 10 mm below
    // them.
    c.signatures(252, QStringLiteral("承租人：（签章）"), QStringLiteral("收款人：（签章）"), 10, QStringLiteral("日  期："), page.date, body);
}

} // namespace pages
