// The charges of a return, without widgets: the split of a duration, the
// basic charges, the four settlement methods, the final account and the
// discount. Money is whole yuan in integers; the excess-distance price is
// an exact decimal.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace charges {

// A whole number as the desk stores it ("0", "250"); nullopt for anything
// else, an empty text included.
std::optional<qint64> wholeNumber(const QString& text);

// Whole minutes between two moments, order ignored, a part minute cut off.
qint64 wholeMinutes(const QDateTime& a, const QDateTime& b);

struct Split {
    qint64 days = 0;       // whole days, plus one when the rest is 6 hours or more
    qint64 hours = 0;      // remaining hours (30 minutes or more round up), 0 when they made a day
    qint64 totalHours = 0; // all hours, 30 minutes or more rounding up
    bool operator==(const Split&) const = default;
};

// Days, remaining hours and total hours between two moments.
Split SplitDuration(const QDateTime& first, const QDateTime& second);

// The price of one excess kilometre: an exact decimal such as "0.7".
class Price {
public:
    static std::optional<Price> parse(const QString& text);
    // price x km, rounded to 15 significant digits, then cut to whole yuan.
    qint64 feeFor(qint64 km) const;

private:
    qint64 mantissa_ = 0; // the digits without the point
    int scale_ = 0;       // digits after the point
};

// The loaded rental terms and the start of the rental.
struct Terms {
    QString unit;            // "天" or "时"
    qint64 length = 0;       // agreed number of billing units
    qint64 unitPrice = 0;
    qint64 allowed = 0;      // kilometres per billing unit
    Price excessPrice;
    qint64 overtimePrice = 0;
    qint64 prepaid = 0;
    qint64 startOdometer = 0;
    QDateTime start, due;
};

// The six figures of "基本信息", and whether the return is late.
struct Basic {
    qint64 agreedRent = 0;
    qint64 excess = 0;
    qint64 excessFee = 0;
    qint64 overtimeHours = 0;
    qint64 overtimeFee = 0;
    qint64 prepaid = 0;
    bool overtime = false;
    bool operator==(const Basic&) const = default;
};

Basic BasicCharges(const Terms& terms, qint64 returnOdometer, const QDateTime& returned);

// "超程" or "不超程", then "、超时" or "、不超时".
QString ReturnState(const Basic& basic);

struct Account {
    qint64 rentDue = 0;
    qint64 total = 0;   // 实收金额
    qint64 toAdd = 0;   // 应补金额
    qint64 refund = 0;  // 应退金额
    bool operator==(const Account&) const = default;
};

// Total = rent due - discount + deductions; then what the renter adds or
// gets back from the prepaid rent.
Account FinalAccount(qint64 rentDue, qint64 discount, qint64 violations, qint64 damage, qint64 prepaid);

enum class Method { ExcessDistance = 0, Overtime = 1, Renewal = 2, Normal = 3 };

struct Settlement {
    // false: the method has nothing to charge (no excess distance, no
    // overtime) and the desk falls back to the normal settlement.
    bool applies = true;
    Basic basic;
    Account account; // with discount 0
};

Settlement Settle(Method method, const Terms& terms, qint64 returnOdometer, const QDateTime& returned,
                  qint64 violations, qint64 damage);

// Billed units of the analysis report: for a renewal the days or total
// hours of the whole period, otherwise the agreed length.
qint64 BilledUnits(bool renewal, const Terms& terms, const QDateTime& returned);

// The actual duration as a plain split: "共计2天3小时15分钟" by the day,
// "共计2小时5分钟" by the hour.
QString ActualDuration(const QString& unit, const QDateTime& start, const QDateTime& returned);

} // namespace charges
