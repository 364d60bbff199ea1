#include "foliocounter.h"

#include "data/dberror.h"
#include "data/query.h"
#include "data/transaction.h"

#include <QElapsedTimer>

namespace vx::orders::host {

namespace {

// The other side committed its raise: the update may run again and take the
// next number. A wait that ran out is not retried.
bool otherSideCommitted(const data::DbError& e)
{
    return e.text().contains(QLatin1String("update conflicts with concurrent update"))
        && !e.text().contains(QLatin1String("time-out"));
}

} // namespace

qint64 drawConsecutive(data::Query& advance)
{
    const qint64 budgetMs = qMax(1, advance.transaction().lockTimeout()) * qint64(1000);
    QElapsedTimer total;
    total.start();
    for (;;) {
        try {
            advance.execute();
            if (advance.rowsAffected() > 0 && advance.value(0).isValid())
                return advance.value(0).toLongLong() - 1;
            return 0;
        } catch (const data::DbError& e) {
            // A failed statement leaves nothing behind, so it can simply run again.
            if (!otherSideCommitted(e) || total.elapsed() >= budgetMs)
                throw;
        }
    }
}

} // namespace vx::orders::host
