/*
 * Prepares photos for print, reads the company texts of the printed pages, and draws the
 * consignment contract. photoBoxPixels and atPrintSize both convert millimetres to pixels at 300
 * dots per inch. CompanyTexts::from reads every company text from the settings, each with a fixed
 * default. drawConsignmentContract has frame draw the common parts with the photo and small print,
 * then places the number, the parties and each clause top to bottom by advancing a running y in
 * millimetres, while the Canvas scales every position by dotsPerMm.
 */
#include "pages.h"
#include "pagecanvas.h"
#include "settings.h"

#include <QPainter>

namespace pages {

QSize photoBoxPixels()
{
    // Millimetres times 300 dots per inch over 25.4 mm per inch: a 43 mm side gives 507.9, rounded
    // to 508 pixels.
    return QSize(qRound(kPictureBox.width() * 300 / 25.4), qRound(kPictureBox.height() * 300 / 25.4));
}

QImage atPrintSize(const QImage& image, const QSizeF& mm)
{
    // Embedded at about 300 dpi: a camera photo shrinks to fit the box,
    // keeping its aspect ratio.
    const QSize dots(qRound(mm.width() * 300 / 25.4), qRound(mm.height() * 300 / 25.4));
    // Scales only when a side is more than a quarter over the box, so a slightly large picture
    // keeps its pixels. With a 508 dot side the limit is 635: a 640 pixel photo is scaled, a 600
    // pixel one is not. A picture smaller than the box is never enlarged.
    if (image.width() > dots.width() * 5 / 4 || image.height() > dots.height() * 5 / 4)
        return image.scaled(dots, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage atPhotoBoxSize(const QImage& image) { return atPrintSize(image, kPictureBox.size()); }

CompanyTexts CompanyTexts::from(const store::Settings& s)
{
    // Each text is read under its own "company/" key, with the second argument as its default.
    CompanyTexts c;
    c.fullName = s.text(QStringLiteral("company/fullName"), QStringLiteral("青岚汽车租赁有限公司"));
    c.shortName = s.text(QStringLiteral("company/shortName"), QStringLiteral("青岚汽车租赁公司"));
    c.address = s.text(QStringLiteral("company/address"), QStringLiteral("淮安市清河区淮海东路88号"));
    c.phones = s.text(QStringLiteral("company/phones"), QStringLiteral("0517-83661234  0517-83665678"));
    c.mobile = s.text(QStringLiteral("company/mobile"), QStringLiteral("13905171234"));
    c.credit = s.text(QStringLiteral("company/credit"),
                      QStringLiteral("诚信经营 · 车辆代存代租 · 租车服务热线 0517-83661234"));
    return c;
}


void drawConsignmentContract(QPainter& painter, double dotsPerMm, const CompanyTexts& company,
                             const ConsignmentContract& page)
{
    Canvas c(painter, dotsPerMm);
    frame(c, company, QStringLiteral("车辆代存代租合同书"), true, page.photo,
          QStringLiteral("本文件为机打合同，除签章或签字外，其他手写无效，特此提醒。"));
    const QFont small = c.font(10.5);
    const QFont body = c.font(12);
    // The number is right-aligned at 200 mm across and 62 mm down, the same place as on the other
    // pages.
    c.rightAligned(200, 62, QStringLiteral("合同编号：") + page.number, small);

    // Parties: the company on the left, the owner on the right.
    c.parties(company, {QStringLiteral("乙    方："), QStringLiteral("身份证号："), QStringLiteral("固定电话："),
              QStringLiteral("移动电话：")}, {page.ownerName, page.idCard, page.phone, page.mobile}, small);

    // y is the baseline in millimetres, and each text line sits 9 mm below the one before.
    double y = 112;
    const double step = 9;
    // c.line draws a caption, a blank holding the value and a closing text. The x it returns lets
    // a later piece continue on the same line, as the price does inside renting and overtime does
    // under clause 3.
    c.line(18, y, QStringLiteral("乙方自愿将车牌号为"), page.plate, QStringLiteral("的汽车存放在甲方并委托甲方对外有偿"),
           body, 30);
    y += step;
    c.text(10, y, QStringLiteral("租借以谋取租金；甲方自愿接受乙方委托并承诺最大程度满足乙方对租金的要"), body);
    y += step;
    c.text(10, y, QStringLiteral("求，经甲乙双方友好协商，达成如下协议并承诺共同遵守："), body);

    // Clauses 1 and 2: renting allowed or not, minimum price, distance limit.
    const auto renting = [&](const QString& number, const QString& allowed, const QString& terms,
                             const QString& price, const QString& limitCaption, const QString& km) {
        y += step;
        const double at = c.line(18, y, number + QStringLiteral("、乙方"), allowed, terms, body, 16);
        c.blank(at, y, price + QStringLiteral(" 元，"), body, 14);
        y += step;
        c.line(24, y, limitCaption, km, QStringLiteral("公里；"), body, 14);
    };
    // An extra 2 mm separates the opening paragraph from the clauses.
    y += 2;
    renting(QStringLiteral("1"), page.hourly, QStringLiteral("甲方按小时(60分钟)进行对外出租，每小时不低于"),
            page.hourlyPrice, QStringLiteral("每小时限"), page.hourlyKm);
    renting(QStringLiteral("2"), page.daily, QStringLiteral("甲方按天(24小时)进行对外出租，每天租金不低于"),
            page.dailyPrice, QStringLiteral("每天限"), page.dailyKm);

    y += step;
    const double x = c.line(18, y, QStringLiteral("3、超出约定里程按"), page.excessPrice,
                            QStringLiteral("元/公里另外计费；超时按"), body, 12);
    c.line(x, y, QString(), page.overtimePrice, QStringLiteral("元/小时另外计费；"), body, 12);

    y += step;
    c.line(18, y, QStringLiteral("4、自本协议生效时起三小时后，甲方向乙方收取存车保管费"), page.storageFee,
           QStringLiteral("元/天；"), body, 12);

    y += step;
    // page.method is "X" unless the desk has chosen a settlement method, so the blank is never
    // empty.
    c.line(18, y, QStringLiteral("5、乙方同意按以下第"), page.method, QStringLiteral("种结算方式结取租金；"), body, 12);
    y += step;
    c.text(24, y, QStringLiteral("(1)差价方式；"), body);
    c.line(112, y, QStringLiteral("(2)提取方式，提取比例为"), page.share2, QStringLiteral("%；"), body, 10);
    y += step;
    c.line(24, y, QStringLiteral("(3)差价与提取方式，提取比例为"), page.share3, QStringLiteral("%；"), body, 10);
    c.text(112, y, QStringLiteral("(4)自有车，另行结算；"), body);

    y += step;
    c.text(18, y, QStringLiteral("6、甲乙双方对本协议无异议，签章或签字后即时生效。"), body);

    // The signatures sit at a fixed 246 mm, whatever the clauses above take up.
    c.signatures(246, QStringLiteral("甲方代表：(签章)"), QStringLiteral("乙方代表：(签章)"), 12, QStringLiteral("签约日期："), page.date, body);
}

} // namespace pages
