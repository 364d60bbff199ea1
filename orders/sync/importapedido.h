#pragma once

namespace vx::data {
class Transaction;
}

namespace vx::orders::sync {

// For orders older than the synchronisations: does the Kordalis sales
// order's net total (without taxes) differ from the sum of the order's line
// amounts? Exact comparison. Writes nothing; database errors are thrown.
class TotalPedidoDifiere {
public:
    explicit TotalPedidoDifiere(data::Transaction& tr) : tr_(tr) {}
    bool run(int orderId, int doctoVeId);

private:
    data::Transaction& tr_;
};

// Rebuilds an older order's lines from its sales order: every line not in a
// purchase order is replaced by the sales order's lines, amounts as Kordalis
// holds them (without taxes), without quotation folio or position, with the
// order's mechanic. Under a savepoint: a database error undoes exactly what
// it wrote and is thrown. Commits nothing: the user's next save stores it,
// "Salir" throws it away.
class ImportaPedido {
public:
    explicit ImportaPedido(data::Transaction& tr) : tr_(tr) {}
    void run(int orderId);

private:
    data::Transaction& tr_;
};

} // namespace vx::orders::sync
