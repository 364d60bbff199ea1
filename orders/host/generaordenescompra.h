#pragma once

#include "hostresult.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace vx::data {
class Transaction;
}

namespace vx::orders::host {

// Turns the order's pending parts into Kordalis purchase orders, one per
// supplier (DOCTOS_CM 'O' with its lines, totalled and applied), links each
// to the order in DORVA_OC and marks the order's lines; or, when nothing is
// to be bought, answers that the order goes straight to work.
//
// The generation runs under a savepoint: a failure undoes exactly what it
// wrote and keeps the user's pending choices (the suppliers picked on the
// parts tab among them). A supplier that gets no line gives its folio back,
// so the next supplier's purchase order receives it. Nothing is committed.
class GeneraOrdenesCompra {
public:
    struct Order {
        int ordenServicioId = 0;
        QString folioPedido;  // folio of the sales order made from the quotation
    };
    // Asked when no pending line has a supplier: true for OK, false for Cancel.
    using Confirm = std::function<bool(const QString& question)>;

    struct Result {
        HostResult host;      // code Ok on success; a refusal's message otherwise
        QString estatus;      // "SOLICITUD", or "TRABAJO" when nothing is bought
        bool toWork() const { return estatus == QLatin1String("TRABAJO"); }
    };

    static QString noSupplierQuestion();
    static QString zeroWithoutStockText(const QString& articulo);

    explicit GeneraOrdenesCompra(data::Transaction& tr) : tr_(tr) {}

    // On success with "TRABAJO" the caller sets FECHA_HORA_OC to `now` and the
    // status and stores the order; with "SOLICITUD" it sets the status.
    Result run(const Order& order, const Confirm& confirm, const QDateTime& now = QDateTime::currentDateTime());

private:
    Result generate(const Order& order, const Confirm& confirm, const QDateTime& now);

    data::Transaction& tr_;
};

} // namespace vx::orders::host
