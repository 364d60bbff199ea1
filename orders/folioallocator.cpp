#include "folioallocator.h"

#include "data/dberror.h"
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
            if (!isRetryable(e) || e.isLockTimeout() || attempt >= kMaxAttempts
                || total.elapsed() >= budgetMs)
                throw;
        }
    }
}

} // namespace vx::orders
