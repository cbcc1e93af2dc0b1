/*
 * Supplies the program's outgoing shortcuts as fixed pairs of a settings key and a default
 * address, and picks the address to use: a setting stored under the key wins, otherwise the
 * default. The calculator entry packs candidate desktop programs and a caption into a
 * DesktopProgram.
 */
#include "links.h"
#include "settings.h"

namespace links {

QList<Link> mailLinks()
{
    // Changing a default here only affects desks that have no setting stored under that key.
    return {{QStringLiteral("links/mail163"), QStringLiteral("https://mail.163.com/")},
            {QStringLiteral("links/mail126"), QStringLiteral("https://mail.126.com/")},
            {QStringLiteral("links/mailsina"), QStringLiteral("https://mail.sina.com.cn/")}};
}

QList<Link> referenceLinks()
{
    return {{QStringLiteral("links/update"), QStringLiteral("https://rentalmgr.example.com/update.htm")},
            {QStringLiteral("links/idcard"), QStringLiteral("https://www.baidu.com/s?wd=%E8%BA%AB%E4%BB%BD%E8%AF%81%E6%9F%A5%E8%AF%A2")},
            {QStringLiteral("links/zuche"), QStringLiteral("https://www.zuche.com/")},
            {QStringLiteral("links/chinacar"), QStringLiteral("https://www.autohome.com.cn/")},
            {QStringLiteral("links/pcauto"), QStringLiteral("https://www.pcauto.com.cn/")},
            {QStringLiteral("links/carrental"), QStringLiteral("https://www.1hai.cn/")},
            {QStringLiteral("links/rentalnet"), QStringLiteral("https://www.ehi.com.cn/")},
            {QStringLiteral("links/taxi"), QStringLiteral("https://www.crta.org.cn/")},
            {QStringLiteral("links/cheshi"), QStringLiteral("https://www.cheshi.com/")},
            {QStringLiteral("links/transport"), QStringLiteral("https://www.mot.gov.cn/")},
            {QStringLiteral("links/transportnews"), QStringLiteral("https://www.zgjtb.com/")}};
}

Link mapLink() { return {QStringLiteral("links/map"), QStringLiteral("https://maps.google.com/")}; }
// The home page and the picture link start from the same default but keep separate keys, so either
// can be set on its own.
Link homePage() { return {QStringLiteral("links/home"), QStringLiteral("https://rentalmgr.example.com/")}; }
Link pictureLink() { return {QStringLiteral("links/picture"), QStringLiteral("https://rentalmgr.example.com/")}; }

QString address(const store::Settings& settings, const Link& link) { return settings.text(link.key, link.fallback); }

DesktopProgram calculator()
{
    // The first field holds six program names, the second the caption, the third a shorter list of
    // two names.
    return {{QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("mate-calc"),
             QStringLiteral("galculator"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")},
            QStringLiteral("计算器"),
            {QStringLiteral("galculator"), QStringLiteral("gnome-calculator")}};
}

} // namespace links
