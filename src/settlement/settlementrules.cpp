#include "settlementrules.h"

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

qint64 ownerAmount(qint64 collected, int percentage)
{
    // collected - collected * percentage / 100 with the fraction dropped,
    // done in whole numbers so that no rounding of a float creeps in.
    const qint64 kept = collected * (100 - percentage);
    qint64 amount = kept / 100;
    if (kept % 100 != 0 && kept < 0)
        --amount; // floor, also below zero
    return amount;
}

QString amountText(qint64 amount)
{
    return amount <= 0 ? QStringLiteral("0.00元") : QString::number(amount) + QStringLiteral("元");
}

QString deductedAmountText(qint64 owner, qint64 deduction) { return amountText(owner - deduction); }

QString bigAmountFigure(const QString& shownAmount)
{
    return shownAmount.endsWith(QStringLiteral("元")) ? shownAmount.chopped(1) : shownAmount;
}

} // namespace settlement
