/*
 * Holds one process-wide statement observer in a function-local static, and a per-thread
 * nanosecond total that StatementClock adds to and statementNanos reads.
 */
#include "statementlog.h"

namespace store {

namespace {
StatementObserver& observer()
{
    static StatementObserver o;
    return o;
}
// This thread's statement time so far.
thread_local qint64 spentNanos = 0;

} // namespace

qint64 statementNanos() { return spentNanos; }

void StatementClock::pause()
{
    // A second pause does nothing until resume restarts the count.
    if (started_ < 0)
        return;
    spentNanos += now() - started_;
    started_ = -1;
}

void setStatementObserver(StatementObserver o) { observer() = std::move(o); }

void observeStatement(const QString& sql, const QVariantList& params)
{
    if (const StatementObserver& o = observer())
        o(sql, params);
}

} // namespace store
