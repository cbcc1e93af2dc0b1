#include "charges.h"

#include <QtGlobal>

namespace charges {

namespace {

const QString kDay = QStringLiteral("天");
const QString kHour = QStringLiteral("时");

// At most 18 digits, so every product below fits in 128 bits.
constexpr int kMaxDigits = 18;

} // namespace

std::optional<qint64> wholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= t.size())
        return std::nullopt;
    qint64 value = 0;
    int digits = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        if (digits > 0 || c != QLatin1Char('0'))
            ++digits;
        if (digits > kMaxDigits)
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return negative ? -value : value;
}

qint64 wholeMinutes(const QDateTime& a, const QDateTime& b) { return qAbs(a.secsTo(b)) / 60; }

Split SplitDuration(const QDateTime& first, const QDateTime& second)
{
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

qint64 Price::feeFor(qint64 km) const
{
    if (km <= 0 || mantissa_ == 0)
        return 0;
    __int128 n = static_cast<__int128>(mantissa_) * km;
    // Round to 15 significant digits, as the fee was always shown.
    int digits = 0;
    for (__int128 v = n; v > 0; v /= 10)
        ++digits;
    if (digits > 15) {
        __int128 unit = 1;
        for (int i = 15; i < digits; ++i)
            unit *= 10;
        n = (n + unit / 2) / unit * unit;
    }
    for (int i = 0; i < scale_; ++i)
        n /= 10;
    return static_cast<qint64>(n);
}

Basic BasicCharges(const Terms& t, qint64 returnOdometer, const QDateTime& returned)
{
    Basic b;
    const qint64 driven = returnOdometer - t.startOdometer;
    const qint64 allowance = t.allowed * t.length;
    if (driven > allowance) {
        b.excess = driven - allowance;
        b.excessFee = t.excessPrice.feeFor(b.excess);
    }
    const Split overrun = SplitDuration(returned, t.due);
    b.overtime = wholeMinutes(t.start, returned) > wholeMinutes(t.start, t.due);
    if (b.overtime) {
        b.overtimeHours = overrun.totalHours;
        b.overtimeFee = t.overtimePrice * b.overtimeHours;
    }
    b.agreedRent = t.unitPrice * t.length;
    b.prepaid = t.prepaid;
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
    a.rentDue = rentDue;
    a.total = rentDue - discount + violations + damage;
    if (a.total > prepaid)
        a.toAdd = a.total - prepaid;
    else
        a.refund = prepaid - a.total;
    return a;
}

Settlement Settle(Method method, const Terms& t, qint64 returnOdometer, const QDateTime& returned, qint64 violations,
                  qint64 damage)
{
    Settlement s;
    s.basic = BasicCharges(t, returnOdometer, returned);
    qint64 rentDue = 0;
    switch (method) {
    case Method::ExcessDistance:
        s.applies = s.basic.excess > 0;
        rentDue = s.basic.agreedRent + s.basic.excessFee;
        break;
    case Method::Overtime:
        s.applies = s.basic.overtime;
        rentDue = s.basic.agreedRent + s.basic.overtimeFee;
        break;
    case Method::Renewal: {
        s.applies = s.basic.overtime;
        if (!s.applies)
            break;
        // The whole period is billed in units of the rental.
        const Split period = SplitDuration(returned, t.start);
        const qint64 driven = returnOdometer - t.startOdometer;
        const auto rebill = [&](qint64 units) {
            Basic b;
            b.overtime = s.basic.overtime;
            b.agreedRent = t.unitPrice * units;
            if (driven > t.allowed * units) {
                b.excess = driven - t.allowed * units;
                b.excessFee = t.excessPrice.feeFor(b.excess);
            }
            b.prepaid = t.prepaid;
            return b;
        };
        if (t.unit == kDay) {
            s.basic = rebill(period.days);
            s.basic.overtimeHours = period.hours;
            s.basic.overtimeFee = t.overtimePrice * period.hours;
        } else if (t.unit == kHour) {
            s.basic = rebill(period.totalHours);
        }
        rentDue = s.basic.agreedRent + qMax(s.basic.excessFee, s.basic.overtimeFee);
        break;
    }
    case Method::Normal: rentDue = s.basic.agreedRent; break;
    }
    if (s.applies)
        s.account = FinalAccount(rentDue, 0, violations, damage, t.prepaid);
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
    if (unit == kHour)
        return QStringLiteral("共计%1小时%2分钟").arg(m / 60).arg(m % 60);
    return QStringLiteral("共计%1天%2小时%3分钟").arg(m / 1440).arg((m % 1440) / 60).arg(m % 60);
}

} // namespace charges
