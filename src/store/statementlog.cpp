#include "statementlog.h"

namespace store {

namespace {
StatementObserver& observer()
{
    static StatementObserver o;
    return o;
}
} // namespace

void setStatementObserver(StatementObserver o) { observer() = std::move(o); }

void observeStatement(const QString& sql, const QVariantList& params)
{
    if (const StatementObserver& o = observer())
        o(sql, params);
}

} // namespace store
