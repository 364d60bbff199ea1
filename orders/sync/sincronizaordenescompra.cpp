/*
 * Carries purchase-order changes back into an order's lines and the sales order linked through
 * their quotation. run gathers the order's purchase folios and calls synchronise for each under
 * one savepoint. A Stop thrown by addLine rolls the savepoint back and becomes the returned
 * message, while any other exception leaves it unreleased and propagates. synchronise skips
 * received folios, compares the purchase line and order line at each position from 1 to the
 * purchase order's last, then deletes order lines past that end. removeBoth and addLine keep an
 * order line and its sales-order line in step; addLine also recomputes the sales order after
 * adding its line.
 */
#include "sincronizaordenescompra.h"

#include "rows.h"
#include "syncstatements.h"

#include "data/dberror.h"
#include "data/query.h"
#include "data/savepoint.h"
#include "orders/host/generacotizacion.h"
#include "orders/host/salesdocument.h"
#include "orders/host/salesstatements.h"

#include <QStringList>

namespace vx::orders::sync {

using data::Query;

namespace {

// Parameter names shared by the statements below; they must match the placeholders in the SQL
// texts exactly.
const QString kOrder = QStringLiteral("ORDEN_SERVICIO_ID");
const QString kFolio = QStringLiteral("FOLIO");
const QString kFolioOc = QStringLiteral("FOLIO_OC");
const QString kServicio = QStringLiteral("SERVICIO_ID");
const QString kDoctoVe = QStringLiteral("DOCTO_VE_ID");
const QString kDoctoVeDet = QStringLiteral("DOCTO_VE_DET_ID");

// The sales order's totals, apply or position read failed after a line was
// added to it: the synchronisation stops with the user's message.
struct Stop {
    // Text handed back as Result::message after run rolls the savepoint back.
    QString message;
};

} // namespace

// sales is declared before renglon, and renglon is built from it; members initialise in
// declaration order, so that order must stay.
struct SincronizaOrdenesCompra::Statements {
    explicit Statements(data::Transaction& tr)
        : folios(tr, sql::purchaseOrderFolios()),
          status(tr, sql::purchaseOrderStatus()),
          received(tr, sql::purchaseOrderReceived()),
          lastPosition(tr, sql::purchaseOrderLastPosition()),
          purchaseLine(tr, sql::purchaseLineAt()),
          orderLine(tr, sql::boughtOrderLineAt()),
          orderLineNoSupplier(tr, sql::boughtOrderLineNoSupplier()),
          salesLine(tr, sql::salesLineOfOrderLine()),
          salesOrder(tr, sql::salesOrderOfQuotation()),
          supplier(tr, sql::updateSupplier()),
          removeLine(tr, sql::deleteOrderLine()),
          removeSalesLine(tr, sql::deleteSalesLine()),
          article(tr, sql::updateBoughtArticle()),
          salesArticle(tr, sql::updateSalesLineArticle()),
          totals(tr, sql::salesTotals()),
          apply(tr, sql::salesApply()),
          salesLast(tr, sql::salesLastPosition()),
          taxes(tr, sql::taxFactors()),
          newId(tr, sql::newCatalogoId()),
          insert(tr, sql::insertOrderLine()),
          boughtLast(tr, sql::boughtLastPosition()),
          sales(tr),
          renglon(sales)
    {
    }
    Query folios, status, received, lastPosition, purchaseLine, orderLine, orderLineNoSupplier, salesLine, salesOrder,
        supplier, removeLine, removeSalesLine, article, salesArticle, totals, apply, salesLast, taxes, newId, insert,
        boughtLast;
    host::SalesStatements sales;
    host::NuevoRenglonVE renglon;
};

// found is true only for a row with a positive article id. clave stays a QVariant so a NULL
// CLAVE_ARTICULO is passed on unchanged.
struct SincronizaOrdenesCompra::PurchaseLine {
    bool found = false;
    int articulo = 0;
    double unidades = 0;
    double neto = 0;
    int proveedor = 0;
    QVariant clave;
};

// found requires a positive SERVICIO_ID. folioCot and posicionCot locate the linked sales line,
// and a null posicionCot marks a line never quoted.
struct SincronizaOrdenesCompra::OrderLine {
    bool found = false;
    int servicioId = 0;
    int articulo = 0;
    int mecanico = 0;
    QString folioCot;
    QVariant posicionCot;
    int proveedor = 0;
};

// Both ids stay 0 when no sales line was found, and callers test doctoVeDetId > 0.
struct SincronizaOrdenesCompra::SalesLine {
    int doctoVeDetId = 0;
    int doctoVeId = 0;
};

// tr_ is held by reference, so the transaction must outlive this object.
SincronizaOrdenesCompra::SincronizaOrdenesCompra(data::Transaction& tr)
    : tr_(tr), st_(std::make_unique<Statements>(tr))
{
}

SincronizaOrdenesCompra::~SincronizaOrdenesCompra() = default;

SincronizaOrdenesCompra::Result SincronizaOrdenesCompra::run(int orderId)
{
    data::Savepoint savepoint(tr_, QStringLiteral("SINCRONIZA_OC"));
    QStringList folios;
    st_->folios.setParam(kOrder, orderId);
    st_->folios.execute();
    while (st_->folios.next())
        folios << st_->folios.value(0).toString();
    // Only Stop is caught; a data::DbError passes straight out of run.
    try {
        for (const QString& folio : folios)
            synchronise(orderId, folio);
    } catch (const Stop& stop) {
        // Undoes everything this run wrote, including folios finished before the one that failed.
        savepoint.rollback();
        return {stop.message};
    }
    savepoint.release();
    return {};
}

SincronizaOrdenesCompra::PurchaseLine SincronizaOrdenesCompra::purchaseLine(const QString& folio, int posicion)
{
    Query& q = st_->purchaseLine;
    q.setParam(kFolio, folio);
    q.setParam(QStringLiteral("POSICION"), posicion);
    q.execute();
    PurchaseLine p;
    if (q.next()) {
        // Indexes follow purchaseLineAt: 3 ARTICULO_ID, 4 UNIDADES, 6 PRECIO_TOTAL_NETO, 7
        // PROVEEDOR_ID, 9 CLAVE_ARTICULO.
        p.articulo = q.value(3).toInt();
        p.found = p.articulo > 0;
        p.unidades = q.value(4).toDouble();
        p.neto = q.value(6).toDouble();
        p.proveedor = q.value(7).toInt();
        p.clave = q.value(9);
    }
    q.close();
    return p;
}

SincronizaOrdenesCompra::OrderLine SincronizaOrdenesCompra::orderLine(int orderId, const QString& folio, int posicion,
                                                                      bool withSupplier)
{
    // Both statements share columns 0 to 8; only boughtOrderLineAt has PROVEEDOR_ID at 9, so
    // proveedor stays 0 when withSupplier is false.
    Query& q = withSupplier ? st_->orderLine : st_->orderLineNoSupplier;
    q.setParam(kOrder, orderId);
    q.setParam(kFolioOc, folio);
    q.setParam(QStringLiteral("POSICION_OC"), posicion);
    q.execute();
    OrderLine o;
    if (q.next()) {
        o.articulo = q.value(0).toInt();
        o.servicioId = q.value(1).toInt();
        o.found = o.servicioId > 0;
        o.mecanico = q.value(6).toInt();
        o.folioCot = q.value(7).toString();
        o.posicionCot = q.value(8);
        if (withSupplier)
            o.proveedor = q.value(9).toInt();
    }
    q.close();
    return o;
}

SincronizaOrdenesCompra::SalesLine SincronizaOrdenesCompra::salesLine(const OrderLine& o)
{
    SalesLine s;
    if (o.folioCot.isEmpty() || o.posicionCot.isNull())
        return s;  // never quoted: no sales-order line
    // The sales line is found by the quotation folio and the order line's quotation position,
    // through the sales order linked to that quotation.
    Query& q = st_->salesLine;
    q.setParam(kFolio, o.folioCot);
    q.setParam(QStringLiteral("POSICION"), o.posicionCot);
    q.execute();
    if (q.next()) {
        s.doctoVeDetId = q.value(0).toInt();
        s.doctoVeId = q.value(1).toInt();
    }
    q.close();
    return s;
}

void SincronizaOrdenesCompra::removeBoth(const OrderLine& o)
{
    // The sales order's totals are not recomputed after this deletion.
    const SalesLine s = salesLine(o);
    st_->removeLine.setParam(kServicio, o.servicioId);
    st_->removeLine.execute();
    if (s.doctoVeDetId > 0) {
        st_->removeSalesLine.setParam(kDoctoVeDet, s.doctoVeDetId);
        st_->removeSalesLine.execute();
    }
}

void SincronizaOrdenesCompra::synchronise(int orderId, const QString& folio)
{
    st_->status.setParam(kFolio, folio);
    // Trimmed so a padded status still compares equal to "C".
    const QString estatus = firstValue(st_->status).toString().trimmed();
    const bool cancelled = estatus == QLatin1String("C");

    Query& received = st_->received;
    received.setParam(kFolio, folio);
    received.execute();
    bool isReceived = false;
    // Any document linked from the purchase order counts as a reception; the loop stops at the
    // first value isEmpty rejects.
    while (!isReceived && received.next())
        isReceived = !isEmpty(received.value(0));
    received.close();
    if (isReceived)
        return;  // final: what was received stays as it was

    // Gone from Kordalis, or every line removed there: 0, nothing is touched.
    st_->lastPosition.setParam(kFolio, folio);
    const int last = firstValue(st_->lastPosition).toInt();
    if (last == 0)
        return;

    for (int k = 1; k <= last; ++k) {
        const PurchaseLine p = purchaseLine(folio, k);
        const OrderLine o = orderLine(orderId, folio, k, true);
        // No purchase line, or one without an article, at this position: the order line and its
        // sales line go.
        if (!p.found) {
            if (o.found)
                removeBoth(o);
            continue;
        }
        if (!o.found) {
            // A cancelled purchase order adds nothing to the customer's sales order.
            if (!cancelled)
                addLine(orderId, folio, k, p);
            continue;
        }
        // With both lines present, a cancelled purchase order removes them one position at a time.
        if (cancelled) {
            removeBoth(o);
            continue;
        }
        // Written only on a difference; a line without a supplier reads as 0 on both sides.
        if (p.proveedor != o.proveedor) {
            st_->supplier.setParam(QStringLiteral("PROVEEDOR_ID"), p.proveedor);
            st_->supplier.setParam(kServicio, o.servicioId);
            st_->supplier.execute();
        }
        if (p.articulo != o.articulo) {
            // Quantities and prices stay: only the article follows.
            st_->article.setParam(QStringLiteral("ARTICULO_ID"), p.articulo);
            st_->article.setParam(kServicio, o.servicioId);
            st_->article.execute();
            // The order line's article is changed first; the sales line follows only when its
            // quotation position leads to one.
            const SalesLine s = salesLine(o);
            if (s.doctoVeDetId > 0) {
                Query& a = st_->salesArticle;
                a.setParam(QStringLiteral("ARTICULO_ID"), p.articulo);
                a.setParam(QStringLiteral("CLAVE_ARTICULO"), p.clave);
                a.setParam(kDoctoVeDet, s.doctoVeDetId);
                a.execute();
                // Totals, then apply, on the whole sales order after its line changed.
                st_->totals.setParam(kDoctoVe, s.doctoVeId);
                st_->totals.execute();
                st_->apply.setParam(kDoctoVe, s.doctoVeId);
                st_->apply.execute();
            }
        }
    }

    // Order lines beyond the purchase order's last line.
    st_->boughtLast.setParam(kFolioOc, folio);
    const int boughtLast = firstValue(st_->boughtLast).toInt();
    // Positions up to last were handled above; past that the purchase line is absent, and any
    // order line stored there is removed along with its sales line.
    for (int q = 1; q <= boughtLast; ++q) {
        if (purchaseLine(folio, q).found)
            continue;
        const OrderLine o = orderLine(orderId, folio, q, false);
        if (o.found)
            removeBoth(o);
    }
}

void SincronizaOrdenesCompra::addLine(int orderId, const QString& folio, int posicion, const PurchaseLine& p)
{
    // The line before it in the same purchase order lends its mechanic and quotation.
    const OrderLine before = orderLine(orderId, folio, posicion - 1, false);
    int salesOrder = 0;
    if (!before.folioCot.isEmpty()) {
        st_->salesOrder.setParam(kFolio, before.folioCot);
        st_->salesOrder.execute();
        if (st_->salesOrder.next())
            salesOrder = st_->salesOrder.value(1).toInt();
        st_->salesOrder.close();
    }

    // No sales-order line, no position: never another line's.
    QVariant posicionCot;
    if (salesOrder > 0) {
        // Unit price from the net total, for example 150 over 3 units gives 50; with 0 units the
        // price is 0 rather than a division by zero.
        const double precio = p.unidades > 0 ? p.neto / p.unidades : 0;
        const int det = st_->renglon.run(salesOrder, p.articulo, p.unidades, precio, 0);
        // The sales order is recomputed and the position read only when renglon.run returns a
        // positive id; otherwise posicionCot stays null.
        if (det > 0) {
            try {
                st_->totals.setParam(kDoctoVe, salesOrder);
                st_->totals.execute();
                st_->apply.setParam(kDoctoVe, salesOrder);
                st_->apply.execute();
                st_->salesLast.setParam(kDoctoVe, salesOrder);
                // The sales order's highest position after the insert becomes the new order line's
                // POSICION_COT.
                posicionCot = firstValue(st_->salesLast);
            } catch (const data::DbError& e) {
                throw Stop{host::GeneraCotizacion::documentFailedText(e.text())};
            }
        }
    }

    const double amount = withTaxes(st_->taxes, p.articulo, p.neto);
    st_->newId.execute();
    Query& i = st_->insert;
    // The insert is reused, so every parameter starts as NULL and nothing leaks from an earlier
    // line.
    for (const QString& name : i.paramNames())
        i.setParam(name, QVariant());
    i.setParam(kServicio, st_->newId.value(0).toInt());
    i.setParam(kOrder, orderId);
    i.setParam(QStringLiteral("ARTICULO_ID"), p.articulo);
    i.setParam(QStringLiteral("MECANICO_ID"), before.mecanico);
    i.setParam(QStringLiteral("CANTIDAD"), p.unidades);
    i.setParam(QStringLiteral("COSTO"), unitCost(amount, p.unidades));
    i.setParam(QStringLiteral("MARGEN"), 0);
    i.setParam(QStringLiteral("IMPORTE_TOTAL"), amount);
    i.setParam(QStringLiteral("PROVEEDOR_ID"), p.proveedor);
    i.setParam(QStringLiteral("REVISION"), QStringLiteral("N"));
    i.setParam(QStringLiteral("GEN_COT"), QStringLiteral("S"));
    // GEN_CM 'S', unlike the quotation side's 'N', keeps the line out of deleteUnboughtLines.
    i.setParam(QStringLiteral("GEN_CM"), QStringLiteral("S"));
    i.setParam(QStringLiteral("CANTIDAD_INI"), p.unidades);
    // Writes an empty string rather than a null QString when there is no template quotation.
    i.setParam(QStringLiteral("FOLIO_COT"), before.folioCot.isEmpty() ? QStringLiteral("") : before.folioCot);
    i.setParam(kFolioOc, folio);
    // Stays null when no sales line was added, so the line never points at another line's
    // position.
    i.setParam(QStringLiteral("POSICION_COT"), posicionCot);
    i.setParam(QStringLiteral("POSICION_OC"), posicion);
    i.execute();
}

} // namespace vx::orders::sync
