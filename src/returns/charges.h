// The charges of a return, without widgets: the split of a duration, the
// basic charges, the four settlement methods, the final account and the
// discount. Money is whole yuan in integers; the excess-distance price is
// an exact decimal. Every product and sum is taken in 128 bits and kept only
// while it has at most 18 digits, the most a stored figure may hold, so that
// every figure the desk writes can be read again; a figure beyond that is
// reported as an overflow, never wrapped.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace charges {

// The largest magnitude of a figure: 18 digits.
constexpr qint64 kLargest = 999'999'999'999'999'999;

// A figure that cannot be represented: its caption on the desk and the
// computation that gave it, e.g. {"规定结算", "200×999999999999999999"}.
struct Overflow {
    QString figure;
    QString computation;
    bool operator==(const Overflow&) const = default;
};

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
    // price x km, rounded to 15 significant digits, then cut to whole yuan;
    // nullopt when the fee has more than 18 digits.
    std::optional<qint64> fee(qint64 km) const;
    // fee(km) where it is known to be representable; -1 otherwise.
    qint64 feeFor(qint64 km) const { return fee(km).value_or(-1); }
    QString text() const;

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
    std::optional<Overflow> overflow; // the first figure that cannot be represented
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
    std::optional<Overflow> overflow;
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
    std::optional<Overflow> overflow; // of the basic charges or the account
};

Settlement Settle(Method method, const Terms& terms, qint64 returnOdometer, const QDateTime& returned,
                  qint64 violations, qint64 damage);

// Billed units of the analysis report: for a renewal the days or total
// hours of the whole period, otherwise the agreed length.
qint64 BilledUnits(bool renewal, const Terms& terms, const QDateTime& returned);

// a x b, a + b and a - b when they have at most 18 digits; otherwise
// nullopt, and *overflow (when not yet set) names the figure.
std::optional<qint64> Product(qint64 a, qint64 b, const QString& figure, std::optional<Overflow>* overflow);
std::optional<qint64> Sum(qint64 a, qint64 b, const QString& figure, std::optional<Overflow>* overflow);
std::optional<qint64> Difference(qint64 a, qint64 b, const QString& figure, std::optional<Overflow>* overflow);

// The actual duration as a plain split: "共计2天3小时15分钟" by the day,
// "共计2小时5分钟" by the hour.
QString ActualDuration(const QString& unit, const QDateTime& start, const QDateTime& returned);

} // namespace charges
