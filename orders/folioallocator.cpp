#include "folioallocator.h"

#include "data/dberror.h"
#include "data/lockprobe.h"
#include "data/query.h"
#include "data/transaction.h"

#include <QElapsedTimer>

namespace vx::orders {

namespace {

// isc_unique_key_violation and isc_no_dup of the Firebird client.
constexpr int kUniqueKeyViolation = 335544665;
constexpr int kNoDuplicates = 335544349;

// A 0 or empty counter counts as 1: the row then hands out folio 1.
const char* const kAdvance =
    "UPDATE DORVA_FOLIOS A\n"
    "SET A.FOLIO_ORDEN_SERV = COALESCE(NULLIF(A.FOLIO_ORDEN_SERV, 0), 1) + 1\n"
    "WHERE A.FOLIO_ID = -1\n"
    "RETURNING A.FOLIO_ORDEN_SERV";

const char* const kCreate = "INSERT INTO DORVA_FOLIOS( FOLIO_ID,FOLIO_ORDEN_SERV) VALUES (:FOLIO_ID,:FOLIO_ORDEN_SERV)";

const char* const kProbe = "SELECT A.FOLIO_ORDEN_SERV FROM DORVA_FOLIOS A WHERE A.FOLIO_ID = -1 WITH LOCK";

// Whether the save we waited for still holds the counter, as the server
// answers it. Firebird 3 reports a wait that ran out its lock timeout and the
// conflict that follows the other side's commit with the same codes
// (deadlock, update conflict, concurrent transaction N), unless it names the
// timeout itself (isc_lock_timeout). A no-wait lock of the row in a
// transaction of its own fails at once while a save holds it, naming that
// save: the same N means the one we waited for is still at work; another
// means it ended and the next save took the counter, so we try again.
bool stillHeld(const data::DbError& e, data::Transaction& tr)
{
    if (e.isLockTimeout())
        return true;
    if (tr.lockTimeout() <= 0 || !e.isLockConflict())
        return false;
    const auto holder = data::lockHolder(tr.database(), QString::fromLatin1(kProbe));
    return holder && *holder == e.concurrentTransaction();
}

} // namespace

bool FolioAllocator::isRetryable(const data::DbError& e)
{
    // A duplicate key: another workstation created the row first.
    const bool duplicate = e.gdsCode() == kUniqueKeyViolation || e.gdsCode() == kNoDuplicates
        || e.text().contains(QLatin1String("violation of PRIMARY or UNIQUE KEY"));
    return duplicate || e.isLockConflict();
}

qint64 FolioAllocator::allocate()
{
    data::Query advance(tr_, QString::fromLatin1(kAdvance));
    data::Query create(tr_, QString::fromLatin1(kCreate));
    // Each conflict means another save went through; a busy counter is
    // still given up on after about one lock timeout in all.
    const qint64 budgetMs = qMax(1, tr_.lockTimeout()) * qint64(1000);
    QElapsedTimer total;
    total.start();
    for (int attempt = 1;; ++attempt) {
        try {
            advance.execute();
            if (advance.rowsAffected() > 0 && advance.value(0).isValid())
                return advance.value(0).toLongLong() - 1;
            // No row yet: create it holding 1; the next round advances it.
            create.setParam(QStringLiteral("FOLIO_ID"), -1);
            create.setParam(QStringLiteral("FOLIO_ORDEN_SERV"), 1);
            create.execute();
        } catch (const data::DbError& e) {
            // A failed statement leaves nothing behind, so it can simply run again.
            // A wait that ran out means the other save is still at work: give up.
            if (!isRetryable(e))
                throw;
            if (attempt >= kMaxAttempts || total.elapsed() >= budgetMs || stillHeld(e, tr_)) {
                // A duplicate key met too often stays as the server said it;
                // a held counter is told in words the user can act on.
                if (!e.isLockConflict())
                    throw;
                throw e.retold(
                    QStringLiteral("No se guardó la orden: otra estación de trabajo está guardando una orden nueva y "
                                   "aún no termina, y el número de folio no se puede tomar mientras tanto. Lo que "
                                   "usted escribió sigue en pantalla; guarde de nuevo en unos momentos."));
            }
        }
    }
}

} // namespace vx::orders
