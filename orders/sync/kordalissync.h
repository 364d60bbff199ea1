#pragma once

#include "ordersync.h"

namespace vx::orders {

// The synchronisations the program installs in the order editor: each
// opening runs the operations of orders/sync/ afresh on the editor's
// transaction, their statements prepared once per run.
//
// A database error inside one of them undoes exactly what that one wrote
// (its savepoint), its message goes into the result for the editor's error
// box, and the order opens as it is.
class KordalisSync final : public OrderSynchronisation {
public:
    SyncResult sincronizaCotizacion(data::Transaction& tr, int orderId, const SalesOrder& salesOrder) override;
    SyncResult sincronizaOrdenesCompra(data::Transaction& tr, int orderId, const SalesOrder& salesOrder) override;
    bool totalPedidoDifiere(data::Transaction& tr, int orderId, const SalesOrder& salesOrder) override;
    SyncResult importaPedido(data::Transaction& tr, int orderId, const SalesOrder& salesOrder) override;
    SyncResult validaPrecios(data::Transaction& tr, int orderId, const SalesOrder& salesOrder) override;

private:
    // A failed comparison of totals answers no; its message goes out with the
    // next result, since the answer itself has no room for it.
    SyncResult withHeld(SyncResult r);
    QStringList held_;
};

} // namespace vx::orders
