#pragma once

namespace vx::orders {

class TfmOrdenDeServicio;

// The synchronisations from the host's quotation, sales order and purchase
// orders and the price check, which opening an existing order runs at fixed
// points. The editor holds at most one; with none installed those points do
// nothing.
class OrderSynchronisation {
public:
    virtual ~OrderSynchronisation() = default;

    // For orders dated 11 February 2012 or later, in this order.
    virtual void sincronizaCotizacion(TfmOrdenDeServicio& editor) = 0;
    virtual void sincronizaOrdenesCompra(TfmOrdenDeServicio& editor) = 0;
    // For older orders whose sales order has no purchase order yet: does the
    // sales order's net total differ from the order's lines? If so the lines
    // are rebuilt from it.
    virtual bool totalPedidoDifiere(TfmOrdenDeServicio& editor, int doctoVeId) = 0;
    virtual void importaPedido(TfmOrdenDeServicio& editor) = 0;
    // Every existing order, last: may lock the editor (TfmOrdenDeServicio::setCostLock).
    virtual void validaPrecios(TfmOrdenDeServicio& editor) = 0;
};

} // namespace vx::orders
