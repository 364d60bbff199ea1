#include "savepoint.h"

#include "dberror.h"
#include "query.h"
#include "transaction.h"

#include <atomic>

namespace vx::data {

namespace {

std::atomic<quint64> nextSavepoint{1};

void run(Transaction& tr, const QString& sql)
{
    Query q(tr, sql);
    q.execute();
}

// Letters, digits and underscores only: the name goes into the statement text.
QString cleanLabel(const QString& label)
{
    QString out;
    for (const QChar c : label)
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_'))
            out += c.toUpper();
    return out.isEmpty() ? QStringLiteral("VX") : out.left(20);
}

} // namespace

Savepoint::Savepoint(Transaction& tr, const QString& label)
    : tr_(tr), name_(QStringLiteral("%1_SP%2").arg(cleanLabel(label)).arg(nextSavepoint.fetch_add(1)))
{
    run(tr_, QStringLiteral("SAVEPOINT ") + name_);
    open_ = true;
}

Savepoint::~Savepoint()
{
    if (!open_)
        return;
    try {
        rollback();
    } catch (const DbError&) {
        // The transaction itself is gone, and with it what the savepoint held.
    }
}

void Savepoint::release()
{
    if (!open_)
        return;
    open_ = false;
    if (tr_.isActive())
        run(tr_, QStringLiteral("RELEASE SAVEPOINT ") + name_);
}

void Savepoint::rollback()
{
    if (!open_)
        return;
    open_ = false;
    if (!tr_.isActive())
        return;
    run(tr_, QStringLiteral("ROLLBACK TO SAVEPOINT ") + name_);
    // Rolling back keeps the savepoint itself; it is of no further use.
    run(tr_, QStringLiteral("RELEASE SAVEPOINT ") + name_);
}

TransactionGuard::TransactionGuard(Transaction& tr) : tr_(tr)
{
    tr_.startIfNeeded();
}

TransactionGuard::~TransactionGuard()
{
    if (done_ || !tr_.isActive())
        return;
    try {
        tr_.rollback();
    } catch (const DbError&) {
        // Nothing left to undo on a connection that is gone.
    }
}

void TransactionGuard::commit()
{
    tr_.commit();
    done_ = true;
}

} // namespace vx::data
