/*
 * Parses signed 64-bit whole numbers from text, refusing anything else, and builds the desks'
 * message for a value that is not one.
 */
#include "wholenumber.h"

#include <limits>

namespace store {

std::optional<qint64> wholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    const bool negative = i < t.size() && t[i] == QLatin1Char('-');
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    // Empty text, or a sign alone, is not a number.
    if (i >= t.size())
        return std::nullopt;
    // Summed as a negative number, so the lowest 64-bit value parses too.
    qint64 value = 0;
    for (; i < t.size(); ++i) {
        const QChar ch = t[i];
        // Only ASCII digits count; other digit forms are refused.
        if (ch.unicode() < '0' || ch.unicode() > '9')
            return std::nullopt;
        // Any overflow refuses the text: "-9223372036854775808" sums to the lowest value and is
        // returned as it is.
        if (__builtin_mul_overflow(value, qint64(10), &value)
            || __builtin_sub_overflow(value, qint64(ch.unicode() - '0'), &value))
            return std::nullopt;
    }
    if (negative)
        return value;
    // "9223372036854775808" also sums to the lowest value, but it has no positive counterpart.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

QString notANumber(const QString& name, const QString& value)
{
    return QStringLiteral("“%1”的值“%2”不是整数，无法计算，请核对！   ").arg(name, value);
}

} // namespace store
