#include "ordersave.h"

#include "folioallocator.h"

#include "data/dataset.h"
#include "data/dberror.h"
#include "data/savepoint.h"
#include "data/transaction.h"

namespace vx::orders {

namespace {

const QString kFolio = QStringLiteral("FOLIO");

} // namespace

bool OrderSave::run()
{
    const QVariant folio = order_.value(kFolio);
    if (!folio.isValid() || folio.isNull()) {
        if (!postWithNewFolio())
            return false;
    } else if (order_.isEditing() && !order_.post()) {
        return false;
    }
    for (const LinePost& post : linePosts_)
        if (!post())
            return false;
    if (tr_.isActive())
        tr_.commit();
    return true;
}

// The folio and the post that stores it stand or fall together: a post that
// fails or is refused must not leave the counter advanced in the transaction,
// or a later save would draw a second folio and the first would be lost.
bool OrderSave::postWithNewFolio()
{
    auto giveBack = [this](data::Savepoint& sp) {
        try {
            sp.rollback();
        } catch (const data::DbError&) {
            // The transaction itself is gone; so is the counter's change.
        }
        if (order_.isEditing())
            order_.setValue(kFolio, QVariant());
    };
    data::Savepoint sp(tr_, QStringLiteral("VX_FOLIO"));
    try {
        const qint64 folio = FolioAllocator(tr_).allocate();
        order_.setValue(kFolio, folio);
        if (order_.post()) {
            sp.release();
            return true;
        }
    } catch (const data::DbError&) {
        giveBack(sp);
        throw;
    }
    giveBack(sp);
    return false;
}

} // namespace vx::orders
