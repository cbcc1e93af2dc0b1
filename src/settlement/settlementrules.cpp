#include "settlementrules.h"

#include <limits>

namespace settlement {

std::optional<qint64> wholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Only the canonical form: the text a stored whole number reads back as.
    if (!ok || QString::number(value) != text)
        return std::nullopt;
    return value;
}

std::optional<qint64> narrowed(__int128 value)
{
    if (value < std::numeric_limits<qint64>::min() || value > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(value);
}

QString figureText(__int128 value)
{
    const bool negative = value < 0;
    // Digits from the lowest, without negating the smallest value.
    QString digits;
    do {
        const int digit = int(value % 10);
        digits.prepend(QChar(u'0' + (negative ? -digit : digit)));
        value /= 10;
    } while (value != 0);
    return negative ? QLatin1Char('-') + digits : digits;
}

qint64 ownerAmount(qint64 collected, int percentage)
{
    percentage = qBound(0, percentage, 100);
    // collected - collected * percentage / 100 with the fraction dropped,
    // done in whole numbers so that no rounding of a float creeps in, and
    // in 128 bits so that no product wraps.
    const __int128 kept = __int128(collected) * (100 - percentage);
    __int128 amount = kept / 100;
    if (kept % 100 != 0 && kept < 0)
        --amount; // floor, also below zero
    return qint64(amount);
}

std::optional<qint64> difference(qint64 end, qint64 start)
{
    return narrowed(__int128(end) - start);
}

QString amountText(qint64 amount)
{
    return amount == 0 ? QStringLiteral("0.00元") : QString::number(amount) + QStringLiteral("元");
}

QString deductedAmountText(qint64 owner, qint64 deduction)
{
    if (owner <= 0)
        return amountText(owner);
    const __int128 left = __int128(owner) - deduction;
    return left <= 0 ? amountText(0) : amountText(qint64(left));
}

QString bigAmountFigure(const QString& shownAmount)
{
    return shownAmount.endsWith(QStringLiteral("元")) ? shownAmount.chopped(1) : shownAmount;
}

} // namespace settlement
