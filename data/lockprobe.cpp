/*
 * Asks, without waiting, whether another transaction holds rows a locking select names. A
 * transaction with lock timeout 0 runs it, fetching one row, and is rolled back on every path.
 */
#include "lockprobe.h"

#include "dberror.h"
#include "query.h"
#include "transaction.h"

namespace vx::data {

std::optional<qint64> lockHolder(Database& db, const QString& lockingSelect, const QString& param,
                                 const QVariant& value)
{
    Transaction probe(db, QStringLiteral("trLockProbe"));
    probe.setLockTimeout(0);
    probe.start();
    std::optional<qint64> holder;
    try {
        Query q(probe, lockingSelect);
        if (!param.isEmpty())
            q.setParam(param, value);
        q.execute();
        q.next();
        q.close();
    } catch (const DbError& e) {
        if (!e.isLockConflict()) {
            probe.rollback();
            throw;
        }
        // A lock conflict is the expected answer, not a failure: its holder's number becomes the
        // result.
        holder = e.concurrentTransaction();
    }
    probe.rollback();
    return holder;
}

} // namespace vx::data
