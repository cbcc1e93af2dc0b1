#include "collectedrent.h"
#include "conventions.h"
#include "query.h"
#include "settlementrules.h"

namespace settlement {

store::Status sumCollectedRent(store::Database& db, const QString& plate, const QDateTime& after,
                               const QDateTime& before, CollectedRent* out)
{
    *out = {};
    store::Query sum(&db);
    // Each rent is added as its high and low 32 bits, so neither sum can
    // overflow in the store however large the stored figures are; the
    // whole is put together in 128 bits.
    sum.setSql(QStringLiteral("SELECT SUM(CAST(\"实收租金\" AS INTEGER) >> 32) AS high, "
                              "SUM(CAST(\"实收租金\" AS INTEGER) & 4294967295) AS low, "
                              "SUM(CASE WHEN CAST(CAST(\"实收租金\" AS INTEGER) AS VARCHAR(20)) = \"实收租金\" "
                              "THEN 0 ELSE 1 END) AS bad "
                              "FROM zuchejilu WHERE \"车牌号码\" = ? AND \"结算时间\" > ? AND \"结算时间\" < ?"),
               {plate, store::dateTimeText(after), store::dateTimeText(before)});
    if (store::Status s = sum.open(); !s)
        return s;
    const __int128 total = __int128(sum.value(QStringLiteral("high")).toLongLong()) * (__int128(1) << 32)
                           + sum.value(QStringLiteral("low")).toLongLong();
    if (const auto fits = narrowed(total))
        out->total = *fits;
    else
        out->tooLarge = figureText(total);
    if (sum.value(QStringLiteral("bad")).toLongLong() == 0)
        return {};

    store::Select rows;
    rows.table = QStringLiteral("zuchejilu");
    rows.columns = {QStringLiteral("合同编号"), QStringLiteral("实收租金")};
    rows.eq(QStringLiteral("车牌号码"), plate);
    rows.later(QStringLiteral("结算时间"), after);
    rows.earlier(QStringLiteral("结算时间"), before);
    rows.orderBy = {QStringLiteral("结算时间")};
    store::Query walk(&db);
    walk.setSelect(rows);
    if (store::Status s = walk.open(); !s)
        return s;
    for (walk.first(); !walk.eof(); walk.next())
        if (!wholeNumber(walk.text(QStringLiteral("实收租金")))) {
            out->badContract = walk.text(QStringLiteral("合同编号"));
            out->badValue = walk.text(QStringLiteral("实收租金"));
            break;
        }
    // An empty or null rent is named as such; it is refused all the same.
    if (out->badValue.isEmpty())
        out->badValue = QStringLiteral("（空）");
    return {};
}

} // namespace settlement
