/*
 * Holds one Firebird transaction handle on a connection. Start builds a parameter block from the
 * read-only flag and lock timeout and asks the attachment for the handle. Commit and rollback
 * first tell each open cursor the transaction is ending, then end it and clear the handle. The
 * destructor and connectionClosing roll back a live handle, and release it when that rollback
 * throws.
 */
#include "transaction.h"

#include "database.h"
#include "fb.h"
#include "query.h"

using namespace Firebird;

namespace vx::data {

Transaction::Transaction(Database& db, QString name) : db_(&db), name_(std::move(name))
{
    db_->attach(this);
}

Transaction::~Transaction()
{
    if (isActive()) {
        try {
            rollback();
        } catch (const DbError&) {
            fb::release(handle_);
        }
    }
    // The loop works on a copy, so a statement that removes itself from the set while notified
    // does not upset the iteration.
    const auto queries = queries_;
    for (Query* q : queries)
        q->transactionGone();
    if (db_)
        db_->detach(this);
}

Database& Transaction::database() const
{
    if (!db_)
        throw DbError(QStringLiteral("La conexión de la transacción %1 ya no existe.").arg(name_));
    return *db_;
}

ITransaction* Transaction::handle() const
{
    if (!handle_)
        throw DbError(QStringLiteral("La transacción %1 no está activa.").arg(name_));
    return handle_;
}

void Transaction::start()
{
    if (handle_)
        throw DbError(QStringLiteral("La transacción %1 ya está activa.").arg(name_));
    if (!db_ || !db_->isOpen())
        throw DbError(QStringLiteral("La conexión a la base de datos no está abierta."));
    std::string tpb;
    tpb += char(isc_tpb_version3);
    tpb += char(readOnly_ ? isc_tpb_read : isc_tpb_write);
    tpb += char(isc_tpb_read_committed);
    tpb += char(isc_tpb_rec_version);
    if (lockTimeout_ > 0) {
        tpb += char(isc_tpb_wait);
        tpb += char(isc_tpb_lock_timeout);
        // The timeout follows as a length byte and then four little-endian bytes: 10 seconds gives
        // 4, 10, 0, 0, 0.
        tpb += char(4);
        for (int i = 0; i < 4; ++i)
            tpb += char((lockTimeout_ >> (8 * i)) & 0xff);
    } else {
        tpb += char(isc_tpb_nowait);
    }
    handle_ = fb::call([&](ThrowStatusWrapper* st) {
        return db_->attachment()->startTransaction(st, unsigned(tpb.size()),
                                                   reinterpret_cast<const unsigned char*>(tpb.data()));
    });
}

void Transaction::closeCursors()
{
    const auto open = cursors_;
    for (Query* q : open)
        q->transactionEnding();
    cursors_.clear();
}

void Transaction::commit()
{
    ITransaction* h = handle();
    // Cursors are notified before the commit, while the handle still works.
    closeCursors();
    fb::call([&](ThrowStatusWrapper* st) { h->commit(st); });
    handle_ = nullptr;
}

void Transaction::commitRetaining()
{
    ITransaction* h = handle();
    // Unlike commit, the handle stays set and no cursor is notified.
    fb::call([&](ThrowStatusWrapper* st) { h->commitRetaining(st); });
}

void Transaction::rollback()
{
    ITransaction* h = handle();
    closeCursors();
    fb::call([&](ThrowStatusWrapper* st) { h->rollback(st); });
    handle_ = nullptr;
}

void Transaction::connectionClosing()
{
    closeCursors();
    const auto queries = queries_;
    for (Query* q : queries)
        q->connectionClosing();
    if (handle_) {
        try {
            fb::call([&](ThrowStatusWrapper* st) { handle_->rollback(st); });
            handle_ = nullptr;
        } catch (const DbError&) {
            fb::release(handle_);
        }
    }
}

} // namespace vx::data
