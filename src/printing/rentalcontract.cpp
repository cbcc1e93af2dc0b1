/*
 * Draws the rental contract on a Canvas in millimetre coordinates. Like the consignment contract,
 * it has frame draw the common parts first, then adds the number and parties. The opening text and
 * clauses follow at a 6.5 mm step, then a block of three columns that share one top: vehicle,
 * terms and reminders. The signatures close the page. Canvas::text returns the x where its text
 * ends, so nested calls draw a caption and then its value right after it.
 */
#include "rentalcontract.h"
#include "pagecanvas.h"

#include <QPainter>

namespace pages
{

namespace
{

// The tick of a reminder: "V" when the item went with the vehicle or was told to the renter, "X"
// otherwise.
QString mark(bool on)
{
    return on ? QStringLiteral("V") : QStringLiteral("X");
}

} // namespace

void drawRentalContract(QPainter& painter, double dotsPerMm, const CompanyTexts& company, const RentalContract& page)
{
    Canvas c(painter, dotsPerMm);
    frame(c, company, QStringLiteral("汽 车 租 赁 合 同"), true, page.photo,
        QStringLiteral("本文件为机打合同，除签章或签字外，其他手写无效，特此提醒。"));
    const QFont small = c.font(10.5);
    const QFont body = c.font(12);
    const QFont tiny = c.font(9);
    c.rightAligned(200, 62, QStringLiteral("合同编号：") + page.number, small);

    // Parties: the company on the left, the renter on the right.
    c.parties(company, {QStringLiteral("乙    方："), QStringLiteral("身份证号："), QStringLiteral("固定电话："),
        QStringLiteral("随车电话：")}, {page.renterName, page.idCard, page.phone, page.mobile}, small);

    // This starts 8 mm higher and with a tighter step than the consignment contract, which leaves
    // room for nine clause lines and the columns.
    double y = 104;
    const double step = 6.5;
    c.line(18, y, QStringLiteral("乙方自愿承租甲方提供的车牌号为"), page.plate,
        QStringLiteral("的汽车一辆，经甲乙双方友"), body, 28);
    y += step;
    c.text(10, y, QStringLiteral("好协商，达成如下协议并承诺共同遵守："), body);
    const QStringList clauses = {
        QStringLiteral("1、甲方指引乙方了解该车的性能、操作方法并清点了随车工具及相关提示；"),
        QStringLiteral("凡因操作不当、保管不善等造成车辆损坏、工具遗失等均由乙方承担赔偿负责；"),
        QStringLiteral("2、车辆损坏必须到甲方指定维修点维修，合同期内不能修好的，按续租方"),
        QStringLiteral("方式计算费用；"),
        QStringLiteral("3、归还车辆内的燃油不得少于承租前的标准，剩余燃油不抵扣租车费用；"),
        QStringLiteral("4、乙方在承租期间可以要求续租，但需事先征得甲方同意；续租仍按本"),
        QStringLiteral("合同租用方式和计费标准；"),
        QStringLiteral("5、《公司公告》是本协议的一部分，具有同等法律效力；"),
        QStringLiteral("6、如有争议甲乙双方可协商解决，协商不成的可到公司所在地法院起诉。"),
    };
    for (const QString& clause : clauses) {
        y += step;
        // A line whose second character is the ideographic comma starts a numbered clause, such as
        // "1、", and is indented to 18 mm. Any other line continues a clause at 10 mm. This test
        // assumes a single-digit clause number.
        c.text(clause.at(1) == QChar(0x3001) ? 18 : 10, y, clause, body);
    }

    // Three columns: the vehicle, the terms, the reminders.
    y += 9;
    // top is the heading line of all three columns. Their rows fall at top + (i + 1) * row, so
    // each column's first row sits 6 mm below its heading.
    const double top = y;
    const double col1 = 10, col2 = 70, col3 = 134;
    c.text(col1, y, QStringLiteral("汽车情况："), c.font(12, true));
    c.text(col2, y, QStringLiteral("协议事宜："), c.font(12, true));
    c.text(col3, y, QStringLiteral("特别提醒："), c.font(12, true));
    const double row = 6;

    const QStringList vehicleCaptions
        = { QStringLiteral("汽车牌号："), QStringLiteral("汽车类型："), QStringLiteral("汽车品牌："),
              QStringLiteral("汽车型号："), QStringLiteral("车身主色："), QStringLiteral("车    龄：") };
    const QStringList vehicle = { page.plate, page.type, page.brand, page.model, page.colour, page.band };
    // The loop runs over the values, so the captions need at least as many entries. Each list has
    // six here.
    for (int i = 0; i < vehicle.size(); ++i) {
        const double ry = top + (i + 1) * row;
        c.text(c.text(col1 + 2, ry, vehicleCaptions[i], small), ry, vehicle[i], small);
    }

    const QStringList termCaptions = { QStringLiteral("租用时间："), QStringLiteral("单位计费："),
        QStringLiteral("规定里程："), QStringLiteral("超程计费："), QStringLiteral("超时计费："),
        QStringLiteral("预收租金："), QStringLiteral("押    金：") };
    // Each term joins its value and unit with spaces. The deposit is always printed as "￥0.00 元"
    // and does not come from page.
    const QStringList termValues = {
        page.period + QLatin1Char(' ') + page.periodUnit + QLatin1Char(' ') + page.periodNote,
        page.price + QLatin1Char(' ') + page.priceUnit,
        page.allowance + QLatin1Char(' ') + page.allowanceUnit,
        page.excessPrice + QStringLiteral(" 元/KM"),
        page.overtimePrice + QStringLiteral(" 元/时"),
        page.prepaid + QStringLiteral(" 元 (RMB)"),
        QStringLiteral("￥0.00 元"),
    };
    for (int i = 0; i < termValues.size(); ++i) {
        const double ry = top + (i + 1) * row;
        c.text(c.text(col2 + 2, ry, termCaptions[i], small), ry, termValues[i], small);
    }

    struct Reminder {
        bool on;
        QString caption, value;
    };
    const Reminder reminders[] = {
        { page.licenceWith, QStringLiteral("行驶证："), page.licence },
        { page.permitWith, QStringLiteral("运营证："), page.permit },
        { page.policyWith, QStringLiteral("保单证："), page.policy },
        { page.mileageTold, QStringLiteral("起始码表："), page.mileage },
        { page.fuelTold, QStringLiteral("燃油类型："), page.fuel },
    };
    // The reminders follow the same row pattern, but through a running ry, because four fixed rows
    // follow the five ticked ones.
    double ry = top;
    for (const Reminder& r : reminders) {
        ry += row;
        const double x = c.text(col3, ry, mark(r.on) + QLatin1Char(' '), small);
        c.text(c.text(x, ry, r.caption, small), ry, r.value, small);
    }
    ry += row;
    // The last four reminders are always ticked "V".
    c.line(c.text(col3, ry, QStringLiteral("V "), small), ry, QStringLiteral("超"), page.graceHours,
        QStringLiteral("小时以整天计；"), small, 6);
    ry += row;
    c.line(c.text(col3, ry, QStringLiteral("V "), small), ry, QStringLiteral("超"), page.graceMinutes,
        QStringLiteral("分钟以整时计；"), small, 6);
    ry += row;
    // The pick-up and due-back times use the 9 pt font, not the 10.5 pt one of the other
    // reminders.
    c.text(c.text(c.text(col3, ry, QStringLiteral("V "), small), ry, QStringLiteral("开走时间："), tiny), ry,
        page.pickUp, tiny);
    ry += row;
    c.text(c.text(c.text(col3, ry, QStringLiteral("V "), small), ry, QStringLiteral("应回时间："), tiny), ry,
        page.dueBack, tiny);

    // The page ends at the fixed 246 mm. Traced from y = 104, the clauses end at 169, the column
    // top is 178, and the ninth reminder row sits at 232, which leaves 14 mm above the signatures.
    c.signatures(246, QStringLiteral("甲方代表：(签章)"), QStringLiteral("乙方代表：(签章)"), 12, QStringLiteral("签约日期："), page.date, body);
}

} // namespace pages
