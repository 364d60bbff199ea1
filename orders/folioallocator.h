#pragma once

#include <QtGlobal>

namespace vx::data {
class DbError;
class Transaction;
}

namespace vx::orders {

// Hands out service-order folios from the row FOLIO_ID = -1 of DORVA_FOLIOS,
// which holds the folio the next saved order receives. The counter is
// advanced and read in one statement inside the saving transaction, so two
// workstations never get the same folio and a save that is rolled back gives
// its folio back. A row holding 0 or nothing counts as folio 1; a missing row
// is created by the first allocation.
class FolioAllocator {
public:
    // At most so many tries, within about one lock timeout in all, before
    // the database's error is passed on.
    static constexpr int kMaxAttempts = 100;

    explicit FolioAllocator(data::Transaction& tr) : tr_(tr) {}

    // Advances the counter and returns the folio it held. Waits, as the
    // transaction's lock timeout allows, for another workstation's save that
    // holds the row; throws the database's DbError when the row stays held.
    qint64 allocate();

    // Exposed for tests: what the allocation retries after.
    static bool isRetryable(const data::DbError& e);

private:
    data::Transaction& tr_;
};

} // namespace vx::orders
