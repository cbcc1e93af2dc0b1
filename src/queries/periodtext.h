// The period texts of the business queries and the date parts written when
// a business query is chosen.
#pragma once

#include <QDate>
#include <QString>

namespace queries {

enum class Period { ThisMonth = 0, LastMonth = 1, Today = 2, Yesterday = 3 };

// "当月" "yyyymm", "上月" the previous "yyyymm" (January gives the previous
// year and "12"), "今天" "yyyymmdd", "昨天" the day before as "yyyymmdd".
// Empty text for an unknown choice.
QString periodText(int choice, const QDate& today);

// The date parts of the business queries.
struct DateParts {
    QString yearMonth; // yyyymm
    QString date;      // yyyymmdd
    QString year;      // yyyy
    QString month;     // mm
    QString day;       // dd
};
DateParts dateParts(const QDate& today);

} // namespace queries
