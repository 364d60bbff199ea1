/*
 * Adapts the sync operations to the editor's OrderSynchronisation interface. Each method runs one
 * operation on the given transaction, turns a DbError into a result that carries its text, and
 * puts any messages held from an earlier failed totals comparison in front of its own.
 */
#include "kordalissync.h"

#include "importapedido.h"
#include "sincronizacotizacion.h"
#include "sincronizaordenescompra.h"
#include "validaprecios.h"

#include "data/dberror.h"

namespace vx::orders {

namespace {

// The result keeps changed, locked and reread false, so the order opens unchanged.
SyncResult failed(const data::DbError& e)
{
    SyncResult r;
    r.messages << e.text();
    return r;
}

} // namespace

SyncResult KordalisSync::withHeld(SyncResult r)
{
    // For example, held ["A"] and messages ["B"] give ["A", "B"]; clearing makes sure each held
    // text goes out only once.
    r.messages = held_ + r.messages;
    held_.clear();
    return r;
}

SyncResult KordalisSync::sincronizaCotizacion(data::Transaction& tr, int orderId, const SalesOrder&)
{
    try {
        sync::SincronizaCotizacion(tr).run(orderId);
    } catch (const data::DbError& e) {
        return withHeld(failed(e));
    }
    // Committed and read again even when no line changed.
    SyncResult r;
    r.changed = true;
    return withHeld(r);
}

SyncResult KordalisSync::sincronizaOrdenesCompra(data::Transaction& tr, int orderId, const SalesOrder&)
{
    SyncResult r;
    try {
        const auto done = sync::SincronizaOrdenesCompra(tr).run(orderId);
        // A result that is not ok adds its message and leaves changed false, so nothing is
        // committed.
        if (done.ok())
            r.changed = true;
        else
            r.messages << done.message;
    } catch (const data::DbError& e) {
        r = failed(e);
    }
    return withHeld(r);
}

bool KordalisSync::totalPedidoDifiere(data::Transaction& tr, int orderId, const SalesOrder& salesOrder)
{
    try {
        return sync::TotalPedidoDifiere(tr).run(orderId, salesOrder.doctoVeId);
    } catch (const data::DbError& e) {
        // Answering false means the lines are not rebuilt; the text waits for the next result.
        held_ << e.text();
        return false;
    }
}

SyncResult KordalisSync::importaPedido(data::Transaction& tr, int orderId, const SalesOrder&)
{
    SyncResult r;
    try {
        sync::ImportaPedido(tr).run(orderId);
        // Only a re-read is asked for, not a commit, so the imported lines stay pending.
        r.reread = true;
    } catch (const data::DbError& e) {
        r = failed(e);
    }
    return withHeld(r);
}

SyncResult KordalisSync::validaPrecios(data::Transaction& tr, int orderId, const SalesOrder&)
{
    SyncResult r;
    try {
        const auto check = sync::ValidaPrecios(tr).run(orderId);
        r.messages = check.messages;
        // Messages are passed on whether or not the check locks the order.
        r.locked = check.locked();
    } catch (const data::DbError& e) {
        r = failed(e);
    }
    return withHeld(r);
}

} // namespace vx::orders
