// Quoting of names and text spliced into statement texts that the store
// builds from its own table and column names (values are always bound).
#pragma once

#include <QString>

namespace store {

// "name", with inner double quotes doubled.
inline QString quotedName(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// 'text', with inner single quotes doubled.
inline QString textLiteral(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

} // namespace store
