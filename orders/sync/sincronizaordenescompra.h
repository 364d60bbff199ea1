#pragma once

#include <QString>
#include <memory>

namespace vx::data {
class Transaction;
}

namespace vx::orders::sync {

// Carries what Kordalis's purchasing staff did to the order's purchase orders
// back into the order's lines and the customer's sales order: a change of
// supplier, a replaced article, removed lines, a cancellation, and each line
// added to a purchase order as a new sales-order line and a new order line.
// A purchase order once received is final and is no longer looked at; from
// a cancelled one nothing is added.
//
// Works under a savepoint of the given transaction: a database error undoes
// exactly what this run wrote and is thrown as data::DbError; a failure of
// the sales order's totals, apply or position read after an added line
// undoes it too and is answered as the message the user sees. Commits
// nothing; the caller commits and reads the order again. The statements are
// prepared once per object and reused for every position.
class SincronizaOrdenesCompra {
public:
    struct Result {
        QString message;  // empty when the synchronisation went through
        bool ok() const { return message.isEmpty(); }
    };

    explicit SincronizaOrdenesCompra(data::Transaction& tr);
    ~SincronizaOrdenesCompra();

    Result run(int orderId);

private:
    struct Statements;
    struct PurchaseLine;
    struct OrderLine;
    struct SalesLine;
    void synchronise(int orderId, const QString& folio);
    PurchaseLine purchaseLine(const QString& folio, int posicion);
    OrderLine orderLine(int orderId, const QString& folio, int posicion, bool withSupplier);
    SalesLine salesLine(const OrderLine& o);
    void removeBoth(const OrderLine& o);
    void addLine(int orderId, const QString& folio, int posicion, const PurchaseLine& p);

    data::Transaction& tr_;
    std::unique_ptr<Statements> st_;
};

} // namespace vx::orders::sync
