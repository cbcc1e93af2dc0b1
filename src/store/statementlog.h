// An observer of every statement the store prepares, with its bound
// parameters. The benchmark uses it to replay an action's statements alone
// on the same database; the program itself sets none.
#pragma once

#include <QString>
#include <QVariantList>
#include <functional>

namespace store {

using StatementObserver = std::function<void(const QString& sql, const QVariantList& params)>;

// Replaces the observer; an empty function removes it.
void setStatementObserver(StatementObserver observer);
// Called by the store for each statement it prepares.
void observeStatement(const QString& sql, const QVariantList& params);

} // namespace store
