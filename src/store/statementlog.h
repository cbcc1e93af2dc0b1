// An observer of every statement the store prepares, with its bound
// parameters, and a count of the time statements take. The benchmark uses
// the observer to replay an action's statements alone on the same database,
// the multi-desk harness the count to tell a confirmation's statements from
// the desk's own work; the program itself sets no observer and never reports
// the count.
#pragma once

#include <QString>
#include <QVariantList>
#include <QtGlobal>
#include <chrono>
#include <functional>

namespace store {

using StatementObserver = std::function<void(const QString& sql, const QVariantList& params)>;

// Replaces the observer; an empty function removes it.
void setStatementObserver(StatementObserver observer);
// Called by the store for each statement it prepares.
void observeStatement(const QString& sql, const QVariantList& params);

// Nanoseconds the calling thread has spent in the store's statements since
// it started: for each statement, from handing it to the database to having
// its whole result (transaction begin, commit and rollback included). The
// difference of two readings is what the statements between them took.
qint64 statementNanos();

// Adds the time from its construction (or resume) to its destruction (or
// pause) to the calling thread's statement time; the store's execution
// paths hold one over each statement.
class StatementClock {
public:
    StatementClock() : started_(now()) {}
    ~StatementClock() { pause(); }
    StatementClock(const StatementClock&) = delete;
    StatementClock& operator=(const StatementClock&) = delete;
    // Stops counting while the caller's own code runs (e.g. a row visitor).
    void pause();
    void resume() { started_ = now(); }

private:
    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    qint64 started_;
};

} // namespace store
