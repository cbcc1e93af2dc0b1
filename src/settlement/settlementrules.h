// The money rules of the owner settlement, free of widgets: the owner's
// share of the collected rent, the amount text the desk shows and the
// deduction. Every product and sum is done in 128 bits; a result that
// does not fit in the 64-bit figures the store keeps is nullopt.
#pragma once

#include <QString>
#include <optional>

namespace settlement {

// A whole number written the way the program writes one ("0", "900",
// "-5"); nullopt for anything else (empty, decimals, blanks, leading zeros).
std::optional<qint64> wholeNumber(const QString& text);

// A 128-bit figure as a 64-bit one; nullopt when it does not fit.
std::optional<qint64> narrowed(__int128 value);
// The decimal text of a 128-bit figure, for the message that names it.
QString figureText(__int128 value);

// The owner's amount: the collected rent less the company's percentage, the
// company's share rounded up to whole yuan (999 at 10 % gives 899).
// The product is taken in 128 bits; for a percentage of 0-100 the result
// lies between 0 and the collected rent, so it always fits.
qint64 ownerAmount(qint64 collected, int percentage);

// end - start; nullopt when the difference does not fit.
std::optional<qint64> difference(qint64 end, qint64 start);

// The amount as the desk shows, announces and prints it: the number with
// its sign followed by "元", or "0.00元" when it is zero. A negative
// amount (the rentals brought in less than nothing after discounts) keeps
// its sign, as the consignment row stores it.
QString amountText(qint64 amount);

// The amount shown after a deduction: "0.00元" when the deduction takes a
// positive amount to zero or below; an amount that is zero or negative is
// shown as it is, as there is nothing to deduct from.
QString deductedAmountText(qint64 owner, qint64 deduction);

// The big-amount window's figure: the amount text without its final "元".
QString bigAmountFigure(const QString& shownAmount);

} // namespace settlement
