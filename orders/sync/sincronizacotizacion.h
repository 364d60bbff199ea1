#pragma once

#include <QString>
#include <memory>

namespace vx::data {
class Transaction;
}

namespace vx::orders::sync {

// Brings an order's quoted lines into line with the Kordalis sales orders
// made from their quotations, position by position: lines changed, replaced,
// added (the order goes back to COTIZACION) and removed there. A quotation
// of which any line is being bought is left alone.
//
// Works under a savepoint of the given transaction: a database error undoes
// exactly what this run wrote and is thrown as data::DbError. Commits
// nothing; the caller commits and reads the order again. The statements are
// prepared once per object and reused for every position.
class SincronizaCotizacion {
public:
    explicit SincronizaCotizacion(data::Transaction& tr);
    ~SincronizaCotizacion();

    void run(int orderId);

private:
    struct Statements;
    struct HostLine;
    struct OrderLine;
    void synchronise(int orderId, const QString& folio);
    HostLine hostLine(const QString& folio, int posicion);
    OrderLine orderLine(int orderId, const QString& folio, int posicion);

    data::Transaction& tr_;
    std::unique_ptr<Statements> st_;
};

} // namespace vx::orders::sync
