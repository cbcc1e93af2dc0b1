/*
 * Turns a period choice and today's date into the text a business query is filtered by, and splits
 * a date into the parts written when a business query is chosen.
 */
#include "periodtext.h"

namespace queries {

QString periodText(int choice, const QDate& today)
{
    switch (Period(choice)) {
    case Period::ThisMonth: return today.toString(QStringLiteral("yyyyMM"));
    case Period::LastMonth: return today.addMonths(-1).toString(QStringLiteral("yyyyMM"));
    case Period::Today: return today.toString(QStringLiteral("yyyyMMdd"));
    case Period::Yesterday: return today.addDays(-1).toString(QStringLiteral("yyyyMMdd"));
    }
    // Reached only when the int matches no Period case, such as 4 or -1.
    return {};
}

DateParts dateParts(const QDate& today)
{
    return {today.toString(QStringLiteral("yyyyMM")), today.toString(QStringLiteral("yyyyMMdd")),
            today.toString(QStringLiteral("yyyy")), today.toString(QStringLiteral("MM")),
            today.toString(QStringLiteral("dd"))};
}

} // namespace queries
