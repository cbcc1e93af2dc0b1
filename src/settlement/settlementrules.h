// The money rules of the owner settlement, free of widgets: the owner's
// share of the collected rent, the amount text the desk shows and the
// deduction.
#pragma once

#include <QString>
#include <optional>

namespace settlement {

// A whole number written the way the program writes one ("0", "900",
// "-5"); nullopt for anything else (empty, decimals, blanks, leading zeros).
std::optional<qint64> wholeNumber(const QString& text);

// The owner's amount: the collected rent less the company's percentage, the
// company's share rounded up to whole yuan (999 at 10 % gives 899).
qint64 ownerAmount(qint64 collected, int percentage);

// The amount as the desk shows it: the number followed by "元", or "0.00元"
// when there is nothing to pay.
QString amountText(qint64 amount);

// The amount shown after a deduction: "0.00元" when the deduction takes it
// all or more.
QString deductedAmountText(qint64 owner, qint64 deduction);

// The big-amount window's figure: the amount text without its final "元".
QString bigAmountFigure(const QString& shownAmount);

} // namespace settlement
