#pragma once

#include "salesorder.h"

#include <QStringList>

namespace vx::data {
class Transaction;
}

namespace vx::orders {

// What a synchronisation did. The editor, not the synchronisation, commits
// and reads everything again when the order changed, shows the messages as
// error boxes one after another, and disables its tabs when the order is
// locked. `reread` asks for the reading again without the commit: the
// changes stay pending for the user's next save.
struct SyncResult {
    bool changed = false;
    bool locked = false;
    QStringList messages;
    bool reread = false;
};

// The synchronisations from the host's quotation, sales order and purchase
// orders and the price check, which opening an existing order runs at fixed
// points. Each works in the editor's transaction on one order; database
// failures are thrown as DbError. The editor holds at most one; with none
// installed those points do nothing.
class OrderSynchronisation {
public:
    virtual ~OrderSynchronisation();

    // For orders dated 11 February 2012 or later, in this order. They run
    // before the sales order is looked up: `salesOrder` is then empty.
    virtual SyncResult sincronizaCotizacion(data::Transaction& tr, int orderId, const SalesOrder& salesOrder) = 0;
    virtual SyncResult sincronizaOrdenesCompra(data::Transaction& tr, int orderId, const SalesOrder& salesOrder) = 0;
    // For older orders whose sales order has no purchase order yet: does the
    // sales order's net total differ from the order's lines? If so the lines
    // are rebuilt from it.
    virtual bool totalPedidoDifiere(data::Transaction& tr, int orderId, const SalesOrder& salesOrder) = 0;
    virtual SyncResult importaPedido(data::Transaction& tr, int orderId, const SalesOrder& salesOrder) = 0;
    // Every existing order, last: may lock the order.
    virtual SyncResult validaPrecios(data::Transaction& tr, int orderId, const SalesOrder& salesOrder) = 0;
};

} // namespace vx::orders
