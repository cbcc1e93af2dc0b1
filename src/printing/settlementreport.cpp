/*
 * Builds the settlement report. settlementPaperLines turns the three returned flags into the paper
 * lines. drawSettlementReport draws the frame without a photo, then three account rows and the
 * paper lines, then a closing reminder. Below it comes a stub from a fixed 166 mm, with its own
 * title, text and the signatures.
 */
#include "settlementreport.h"
#include "pagecanvas.h"

#include <QPainter>

namespace pages {

QStringList settlementPaperLines(const SettlementReport& page)
{
    // A paper not returned gives an empty text, so the list always holds three lines in the order
    // licence, policy, permit. A returned paper with an empty number still prints its caption.
    const auto line = [](bool returned, const QString& caption, const QString& number) {
        return returned ? QStringLiteral("√ ") + caption + QStringLiteral("：") + number : QString();
    };
    return {line(page.licenceReturned, QStringLiteral("行驶证"), page.licence),
            line(page.policyReturned, QStringLiteral("保单证"), page.policy),
            line(page.permitReturned, QStringLiteral("运营证"), page.permit)};
}

void drawSettlementReport(QPainter& painter, double dotsPerMm, const CompanyTexts& company,
                          const SettlementReport& page)
{
    Canvas c(painter, dotsPerMm);
    frame(c, company, QStringLiteral("车辆代存代租合同数据结算报告"), false, QImage(),
          QStringLiteral("本文件为机打报告，除签章或签字外，其他手写无效，特此提醒。"));
    const QFont small = c.font(10.5);
    const QFont body = c.font(12);
    const QFont bold = c.font(12, true);
    c.rightAligned(200, 62, QStringLiteral("结算合同编号：") + page.number, small);

    // The account: two columns of three rows.
    const struct { const char *left, *right; QString leftValue, rightValue; } rows[] = {
        {"存放时间：", "结算时间：", page.registered, page.settled},
        {"开始里程：", "终点里程：", page.startOdometer, page.endOdometer},
        {"租赁里程：", "租赁金额：", page.distance, page.rent},
    };
    // The account rows fall at 78, 88 and 98 mm, leaving y at 108 for the rule 3 mm above it.
    double y = 78;
    for (const auto& r : rows) {
        // The captions are UTF-8 C strings, converted here.
        c.text(c.text(20, y, QString::fromUtf8(r.left), body), y, r.leftValue, body);
        c.text(c.text(112, y, QString::fromUtf8(r.right), body), y, r.rightValue, body);
        y += 10;
    }

    // The papers handed back with the vehicle.
    c.rule(y - 3, 20, 190, 0.2);
    y += 6;
    // Every line takes its 9 mm, empty or not, so the reminder always lands at 144 mm.
    for (const QString& paper : settlementPaperLines(page)) {
        c.text(20, y, paper, body);
        y += 9;
    }
    y += 3;
    c.text(20, y, QStringLiteral("特别提醒：车辆及以上证件随本次结算一并返还给车主。"), bold);

    // The stub the owner keeps.
    y = 166;
    // The stub starts at a fixed 166 mm, well below the 144 mm reminder. Its title falls at 176,
    // its number at 184, its two lines at 194 and 203, and its small print at 215 and 222.
    c.rule(y, 10, 200, 0.3);
    y += 10;
    c.centred(y, QStringLiteral("结算存根"), c.font(14, true));
    y += 8;
    c.rightAligned(200, y, page.number, small);
    y += 10;
    c.text(20, y,
           page.plate + QStringLiteral("车辆在") + page.registered + QStringLiteral("至") + page.settled
               + QStringLiteral("期间存放在本公司对外"),
           body);
    y += 9;
    c.text(20, y,
           QStringLiteral("出租，车主") + page.ownerName + QStringLiteral("在此期间共获得租金") + page.amount
               + QStringLiteral("。"),
           body);
    y += 12;
    c.text(20, y, QStringLiteral("友情提醒：由于车辆违章信息在此存租期间不能及时获知，如日后发现在此期间有违章"), small);
    y += 7;
    c.text(20, y, QStringLiteral("事项等，请凭相关部门处罚单、缴费收据及本结算收据向本公司核实。"), small);

    // The settlement time is shown again as the signing date.
    c.signatures(248, QStringLiteral("甲方代表：(签章)"), QStringLiteral("乙方代表：(签章)"), 12, QStringLiteral("结算时间："), page.settled, body);
}

} // namespace pages
