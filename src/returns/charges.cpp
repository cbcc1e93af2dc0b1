/*
 * Computes the charges of a return without widgets: durations split into days and hours,
 * excess-distance and overtime fees, the rent due under each settlement method, and the final
 * account against the prepaid rent. Every arithmetic step goes through Product, Sum or Difference.
 * These compute in 128 bits and keep a result only within kLargest. The local Calc class collects
 * the first overflow of one computation so that BasicCharges, FinalAccount and Settle can report
 * it under the figure's caption. Settle runs BasicCharges first, re-bills the whole period for a
 * renewal, and only then builds the final account.
 */
#include "charges.h"
#include "wholenumber.h"

#include <QtGlobal>

namespace charges {

namespace {

// These are the two billing units Terms::unit is compared with; any other unit text gets the day
// form in ActualDuration and the agreed length in BilledUnits.
const QString kDay = QStringLiteral("天");
const QString kHour = QStringLiteral("时");

// At most 18 digits, so every product below fits in 128 bits.
constexpr int kMaxDigits = 18;

// This is an inclusive check against ±kLargest, the same bound wholeNumber puts on the figures it
// reads.
bool fits(__int128 v) { return v >= -__int128(kLargest) && v <= __int128(kLargest); }

// Negative operands are put in parentheses in an overflow's computation, so 200 and -5 read
// "200×(-5)".
QString signedText(qint64 v) { return v < 0 ? QStringLiteral("(%1)").arg(v) : QString::number(v); }

std::optional<qint64> kept(__int128 v, const QString& figure, const QString& computation,
                           std::optional<Overflow>* overflow)
{
    if (fits(v))
        return qint64(v);
    // Only the first overflow is recorded: a null pointer or an overflow already set leaves it
    // untouched, so the message names the step that failed first.
    if (overflow && !*overflow)
        *overflow = Overflow{figure, computation};
    return std::nullopt;
}

// The figures of one computation; the first that cannot be represented is
// kept in overflow_ and every later step that depends on it gives 0.
class Calc {
public:
    // Each step gives 0 for a result out of range, so the later steps still run; callers check
    // overflow() to discard the figures.
    qint64 product(qint64 a, qint64 b, const QString& figure)
    {
        return Product(a, b, figure, &overflow_).value_or(0);
    }
    qint64 sum(qint64 a, qint64 b, const QString& figure) { return Sum(a, b, figure, &overflow_).value_or(0); }
    qint64 difference(qint64 a, qint64 b, const QString& figure)
    {
        return Difference(a, b, figure, &overflow_).value_or(0);
    }
    // Price::fee carries no caption, so the excess fee's caption and a computation such as
    // "0.7×200" are built here.
    qint64 fee(const Price& price, qint64 km)
    {
        const std::optional<qint64> f = price.fee(km);
        if (!f && !overflow_)
            overflow_ = Overflow{QStringLiteral("超程费用"), price.text() + QStringLiteral("×") + signedText(km)};
        return f.value_or(0);
    }
    const std::optional<Overflow>& overflow() const { return overflow_; }

private:
    std::optional<Overflow> overflow_;
};

} // namespace

std::optional<qint64> Product(qint64 a, qint64 b, const QString& figure, std::optional<Overflow>* overflow)
{
    // The operands are widened before the multiplication; two 18-digit figures give at most 36
    // digits, which fits in 128 bits, so kept checks the exact product.
    return kept(__int128(a) * b, figure, signedText(a) + QStringLiteral("×") + signedText(b), overflow);
}

std::optional<qint64> Sum(qint64 a, qint64 b, const QString& figure, std::optional<Overflow>* overflow)
{
    return kept(__int128(a) + b, figure, signedText(a) + QStringLiteral("+") + signedText(b), overflow);
}

std::optional<qint64> Difference(qint64 a, qint64 b, const QString& figure, std::optional<Overflow>* overflow)
{
    return kept(__int128(a) - b, figure, signedText(a) + QStringLiteral("-") + signedText(b), overflow);
}

std::optional<qint64> wholeNumber(const QString& text)
{
    // At most 18 digits, so that every product and sum of two is computed
    // exactly and every figure written reads back.
    const std::optional<qint64> value = store::wholeNumber(text);
    // A value that store::wholeNumber returns is still refused when its magnitude exceeds
    // kLargest, for example 19 nines.
    if (!value || *value > kLargest || *value < -kLargest)
        return std::nullopt;
    return value;
}

// secsTo is taken as an absolute value, so the count is never negative; the integer division drops
// the leftover seconds.
qint64 wholeMinutes(const QDateTime& a, const QDateTime& b) { return qAbs(a.secsTo(b)) / 60; }

Split SplitDuration(const QDateTime& first, const QDateTime& second)
{
    // Example: 2 days 7 h 40 min is 3340 minutes, giving days 2 and hours 7. The 40 minutes round
    // the hours up to 8, and 8 ≥ 6 turns this into days 3, hours 0. totalHours is 55 + 1 = 56.
    const qint64 m = wholeMinutes(first, second);
    Split s;
    s.days = m / 1440;
    s.hours = (m % 1440) / 60;
    if (m % 60 >= 30)
        ++s.hours;
    if (s.hours >= 6) {
        ++s.days;
        s.hours = 0;
    }
    s.totalHours = m / 60 + (m % 60 >= 30 ? 1 : 0);
    return s;
}

// Only digits and at most one point are accepted, after trimming the surrounding spaces; ".5" and
// "12." parse, while "." alone and "1.2.3" do not.
std::optional<Price> Price::parse(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    Price p;
    bool point = false;
    bool anyDigit = false;
    int digits = 0;
    for (const QChar c : t) {
        if (c == QLatin1Char('.')) {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        anyDigit = true;
        // Leading zeros are not counted as digits. The scale check runs before the increment, so
        // at most 18 digits can follow the point, and the mantissa stays within qint64.
        if (digits > 0 || c != QLatin1Char('0'))
            ++digits;
        if (digits > kMaxDigits || p.scale_ >= kMaxDigits)
            return std::nullopt;
        p.mantissa_ = p.mantissa_ * 10 + (c.unicode() - '0');
        if (point)
            ++p.scale_;
    }
    if (!anyDigit)
        return std::nullopt;
    return p;
}

QString Price::text() const
{
    // Example: mantissa 5 with scale 2 is padded to "005" and becomes "0.05"; mantissa 7 with
    // scale 1 becomes "0.7".
    QString digits = QString::number(mantissa_).rightJustified(scale_ + 1, QLatin1Char('0'));
    if (scale_ > 0)
        digits.insert(digits.size() - scale_, QLatin1Char('.'));
    return digits;
}

std::optional<qint64> Price::fee(qint64 km) const
{
    if (km <= 0 || mantissa_ == 0)
        return 0;
    // Example: "0.7" for 15 km gives 7×15 = 105, which has 3 digits and needs no rounding; cutting
    // one decimal gives 10 yuan.
    __int128 n = static_cast<__int128>(mantissa_) * km;
    // Round to 15 significant digits, as the fee was always shown.
    int digits = 0;
    for (__int128 v = n; v > 0; v /= 10)
        ++digits;
    // A product of more than 15 digits is rounded half up at the 15th significant digit, for
    // example a 17-digit product to the nearest 100, before the decimals are cut.
    if (digits > 15) {
        __int128 unit = 1;
        for (int i = 15; i < digits; ++i)
            unit *= 10;
        n = (n + unit / 2) / unit * unit;
    }
    // The division drops the decimals; n is positive here because km and the mantissa are both
    // above zero.
    for (int i = 0; i < scale_; ++i)
        n /= 10;
    if (!fits(n))
        return std::nullopt;
    return static_cast<qint64>(n);
}

namespace {

// The excess distance and its fee of a rental of units billing units.
void excessOf(Calc& calc, const Terms& t, qint64 returnOdometer, qint64 units, Basic* b)
{
    const QString figure = QStringLiteral("超限公里");
    // Example: start 1000, return 1600, 200 km per unit over 2 units gives allowance 400, driven
    // 600, excess 200, and a fee of 140 at "0.7". Driving within the allowance, or an overflow,
    // leaves excess and fee at 0.
    const qint64 driven = calc.difference(returnOdometer, t.startOdometer, figure);
    const qint64 allowance = calc.product(t.allowed, units, figure);
    if (calc.overflow() || driven <= allowance)
        return;
    b->excess = calc.difference(driven, allowance, figure);
    b->excessFee = calc.fee(t.excessPrice, b->excess);
}

} // namespace

Basic BasicCharges(const Terms& t, qint64 returnOdometer, const QDateTime& returned)
{
    Basic b;
    Calc calc;
    excessOf(calc, t, returnOdometer, t.length, &b);
    const Split overrun = SplitDuration(returned, t.due);
    // The return is late when more whole minutes lie between the start and the return than between
    // the start and the due time. In that case the overtime hours are all the hours between the
    // due time and the return.
    b.overtime = wholeMinutes(t.start, returned) > wholeMinutes(t.start, t.due);
    if (b.overtime) {
        b.overtimeHours = overrun.totalHours;
        b.overtimeFee = calc.product(t.overtimePrice, b.overtimeHours, QStringLiteral("超时费用"));
    }
    // The agreed rent is the unit price times the agreed length, whenever the car comes back.
    b.agreedRent = calc.product(t.unitPrice, t.length, QStringLiteral("规定结算"));
    b.prepaid = t.prepaid;
    b.overflow = calc.overflow();
    return b;
}

QString ReturnState(const Basic& b)
{
    return (b.excess > 0 ? QStringLiteral("超程") : QStringLiteral("不超程"))
           + (b.overtime ? QStringLiteral("、超时") : QStringLiteral("、不超时"));
}

Account FinalAccount(qint64 rentDue, qint64 discount, qint64 violations, qint64 damage, qint64 prepaid)
{
    Account a;
    Calc calc;
    const QString totalFigure = QStringLiteral("实收金额");
    a.rentDue = rentDue;
    a.total = calc.difference(rentDue, discount, totalFigure);
    a.total = calc.sum(a.total, violations, totalFigure);
    a.total = calc.sum(a.total, damage, totalFigure);
    // Example: rent due 500, discount 0, violations 200, damage 0, prepaid 1000 give a total of
    // 700 and a refund of 300. A total equal to the prepaid rent takes the refund branch and gives
    // a refund of 0.
    if (a.total > prepaid)
        a.toAdd = calc.difference(a.total, prepaid, QStringLiteral("应补金额"));
    else
        a.refund = calc.difference(prepaid, a.total, QStringLiteral("应退金额"));
    a.overflow = calc.overflow();
    // After an overflow the three results are zeroed so that no partial figure is shown; rentDue
    // keeps its input.
    if (a.overflow)
        a.total = a.toAdd = a.refund = 0;
    return a;
}

Settlement Settle(Method method, const Terms& t, qint64 returnOdometer, const QDateTime& returned, qint64 violations,
                  qint64 damage)
{
    Settlement s;
    s.basic = BasicCharges(t, returnOdometer, returned);
    Calc calc;
    const QString rentFigure = QStringLiteral("应收租金");
    qint64 rentDue = 0;
    switch (method) {
    case Method::ExcessDistance:
        s.applies = s.basic.excess > 0;
        rentDue = calc.sum(s.basic.agreedRent, s.basic.excessFee, rentFigure);
        break;
    case Method::Overtime:
        s.applies = s.basic.overtime;
        rentDue = calc.sum(s.basic.agreedRent, s.basic.overtimeFee, rentFigure);
        break;
    case Method::Renewal: {
        s.applies = s.basic.overtime;
        if (!s.applies)
            break;
        // The whole period is billed in units of the rental.
        const Split period = SplitDuration(returned, t.start);
        // rebill recomputes the agreed rent and the excess over the given units instead of the
        // agreed length. It keeps only the late flag and the prepaid rent from the first pass.
        const auto rebill = [&](qint64 units) {
            Basic b;
            b.overtime = s.basic.overtime;
            b.agreedRent = calc.product(t.unitPrice, units, QStringLiteral("规定结算"));
            excessOf(calc, t, returnOdometer, units, &b);
            b.prepaid = t.prepaid;
            return b;
        };
        // By the day, whole days are billed and the remaining hours are charged at the overtime
        // price; for example, 3 days 4 hours bills 3 units plus 4 overtime hours. By the hour, all
        // hours are billed and there is no overtime fee.
        if (t.unit == kDay) {
            s.basic = rebill(period.days);
            s.basic.overtimeHours = period.hours;
            s.basic.overtimeFee = calc.product(t.overtimePrice, period.hours, QStringLiteral("超时费用"));
        } else if (t.unit == kHour) {
            s.basic = rebill(period.totalHours);
        }
        s.basic.overflow = calc.overflow();
        // Only the larger of the excess fee and the overtime fee is added to the renewed rent.
        rentDue = calc.sum(s.basic.agreedRent, qMax(s.basic.excessFee, s.basic.overtimeFee), rentFigure);
        break;
    }
    // Normal settlement leaves applies true and charges the agreed rent alone.
    case Method::Normal: rentDue = s.basic.agreedRent; break;
    }
    s.overflow = s.basic.overflow ? s.basic.overflow : calc.overflow();
    // A method that does not apply, or any overflow, leaves the account at its zero defaults.
    if (s.applies && !s.overflow) {
        s.account = FinalAccount(rentDue, 0, violations, damage, t.prepaid);
        s.overflow = s.account.overflow;
    }
    return s;
}

qint64 BilledUnits(bool renewal, const Terms& t, const QDateTime& returned)
{
    if (!renewal)
        return t.length;
    const Split period = SplitDuration(returned, t.start);
    if (t.unit == kHour)
        return period.totalHours;
    if (t.unit == kDay)
        return period.days;
    return t.length;
}

QString ActualDuration(const QString& unit, const QDateTime& start, const QDateTime& returned)
{
    const qint64 m = wholeMinutes(start, returned);
    // Example: 3195 minutes by the hour gives "共计53小时15分钟", and by the day gives "共计2天3小时15分钟".
    if (unit == kHour)
        return QStringLiteral("共计%1小时%2分钟").arg(m / 60).arg(m % 60);
    return QStringLiteral("共计%1天%2小时%3分钟").arg(m / 1440).arg((m % 1440) / 60).arg(m % 60);
}

} // namespace charges
