// Whole numbers as the desks keep them in text columns (odometers, amounts,
// periods), and the message a desk shows for one that is not.
#pragma once

#include <QString>
#include <optional>

namespace store {

// A whole number as stored or typed (blanks around it, an optional sign);
// nullopt for anything else and for a value outside 64 bits.
std::optional<qint64> wholeNumber(const QString& text);

// The desks' message for a value that is not a whole number (or cannot be
// computed with), naming the field and the value.
QString notANumber(const QString& name, const QString& value);

} // namespace store
