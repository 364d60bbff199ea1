/*
 * Mirrors each sales-order line made from an order's quotations back into the order's quoted
 * lines, one position at a time. run collects the quotation folios of lines with no purchase folio
 * and calls synchronise for each under one savepoint. synchronise skips a folio when any of its
 * lines has a purchase folio. Otherwise, for every position up to the sales order's last one, it
 * pairs the sales line (hostLine) with the order line at the same quotation position (orderLine)
 * and updates, replaces, inserts or deletes. A second pass deletes order lines quoted past that
 * last position. Every query lives in Statements and is reused, so each lookup closes its query
 * before returning.
 */
#include "sincronizacotizacion.h"

#include "rows.h"
#include "syncstatements.h"

#include "data/query.h"
#include "data/savepoint.h"

#include <QStringList>

namespace vx::orders::sync {

using data::Query;

namespace {
// Parameter names shared by several statements; they must match the placeholders in the SQL texts
// character for character.
const QString kOrder = QStringLiteral("ORDEN_SERVICIO_ID");
const QString kFolioCot = QStringLiteral("FOLIO_COT");
} // namespace

// Owns every query for one object, each built from its SQL text against the same transaction, and
// lives as long as st_.
struct SincronizaCotizacion::Statements {
    explicit Statements(data::Transaction& tr)
        : folios(tr, sql::quotationFolios()),
          guard(tr, sql::quotationGuard()),
          lastPosition(tr, sql::salesOrderLastPosition()),
          hostLine(tr, sql::salesOrderLineAt()),
          orderLine(tr, sql::quotedOrderLineAt()),
          remove(tr, sql::deleteOrderLine()),
          update(tr, sql::updateQuotedLine()),
          replace(tr, sql::updateQuotedLineArticle()),
          status(tr, sql::statusToQuotation()),
          newId(tr, sql::newCatalogoId()),
          insert(tr, sql::insertOrderLine()),
          taxes(tr, sql::taxFactors()),
          quotedLast(tr, sql::quotedLastPosition())
    {
    }
    Query folios, guard, lastPosition, hostLine, orderLine, remove, update, replace, status, newId, insert, taxes,
        quotedLast;
};

// One sales-order line at a quotation position; found is true only when a row came back with a
// positive article id, so a row without an article counts as absent.
struct SincronizaCotizacion::HostLine {
    bool found = false;
    int articulo = 0;
    int posicion = 0;
    double unidades = 0;
    double neto = 0;
};

// The order line tied to a quotation folio and position; found is true whenever a row came back,
// whatever its article.
struct SincronizaCotizacion::OrderLine {
    bool found = false;
    int servicioId = 0;
    int articulo = 0;
    double cantidad = 0;
    double importe = 0;
};

// tr_ is held by reference, so the transaction must outlive this object.
SincronizaCotizacion::SincronizaCotizacion(data::Transaction& tr) : tr_(tr), st_(std::make_unique<Statements>(tr)) {}

SincronizaCotizacion::~SincronizaCotizacion() = default;

void SincronizaCotizacion::run(int orderId)
{
    data::Savepoint savepoint(tr_, QStringLiteral("SINCRONIZA_COT"));
    // The folios are copied into a list first, so the folio query has finished iterating before
    // synchronise starts executing its own statements.
    QStringList folios;
    st_->folios.setParam(kOrder, orderId);
    st_->folios.execute();
    while (st_->folios.next())
        folios << st_->folios.value(0).toString();
    for (const QString& folio : folios)
        synchronise(orderId, folio);
    // Reached only when every folio went through; an exception skips the release.
    savepoint.release();
}

SincronizaCotizacion::HostLine SincronizaCotizacion::hostLine(const QString& folio, int posicion)
{
    Query& q = st_->hostLine;
    q.setParam(QStringLiteral("FOLIO"), folio);
    q.setParam(QStringLiteral("POSICION"), posicion);
    q.execute();
    HostLine h;
    if (q.next()) {
        // Columns are read by index in the select order of salesOrderLineAt: 0 POSICION, 2
        // ARTICULO_ID, 3 UNIDADES, 5 PRECIO_TOTAL_NETO. Reordering that SELECT breaks these reads.
        // When several rows match, only the first is used.
        h.articulo = q.value(2).toInt();
        h.found = h.articulo > 0;
        h.posicion = q.value(0).toInt();
        h.unidades = q.value(3).toDouble();
        h.neto = q.value(5).toDouble();
    }
    // Closing lets the same statement run again for the next position.
    q.close();
    return h;
}

SincronizaCotizacion::OrderLine SincronizaCotizacion::orderLine(int orderId, const QString& folio, int posicion)
{
    Query& q = st_->orderLine;
    q.setParam(kOrder, orderId);
    q.setParam(kFolioCot, folio);
    q.setParam(QStringLiteral("POSICION_COT"), posicion);
    q.execute();
    OrderLine o;
    if (q.next()) {
        o.found = true;
        // Indexes follow quotedOrderLineAt: 0 ARTICULO_ID, 1 SERVICIO_ID, 2 CANTIDAD, 5
        // IMPORTE_TOTAL.
        o.articulo = q.value(0).toInt();
        o.servicioId = q.value(1).toInt();
        o.cantidad = q.value(2).toDouble();
        o.importe = q.value(5).toDouble();
    }
    q.close();
    return o;
}

void SincronizaCotizacion::synchronise(int orderId, const QString& folio)
{
    // Once a part of the quotation is being bought, the purchase side owns it.
    Query& guard = st_->guard;
    guard.setParam(kOrder, orderId);
    guard.setParam(kFolioCot, folio);
    guard.execute();
    bool bought = false;
    // The loop stops at the first FOLIO_OC that isEmpty rejects. If the third of five rows carries
    // a purchase folio, the last two are never read.
    while (!bought && guard.next())
        bought = !isEmpty(guard.value(0));
    guard.close();
    if (bought)
        return;

    st_->lastPosition.setParam(QStringLiteral("FOLIO"), folio);
    // A MAX over no rows yields NULL, which reads here as 0.
    const int last = firstValue(st_->lastPosition).toInt();
    if (last == 0)
        return;  // not carried into a sales order yet

    // Deletes by SERVICIO_ID only, so just the one order line found at this position goes.
    auto remove = [&](const OrderLine& o) {
        st_->remove.setParam(QStringLiteral("SERVICIO_ID"), o.servicioId);
        st_->remove.execute();
    };

    // Every position from 1 to the maximum is visited, so gaps in the sales order's numbering are
    // treated as missing sales lines.
    for (int p = 1; p <= last; ++p) {
        const HostLine h = hostLine(folio, p);
        const OrderLine o = orderLine(orderId, folio, p);
        if (!h.found) {
            if (o.found)
                remove(o);
            continue;
        }
        // The amount and unit cost are computed before the branches, so every case below writes
        // the same figures for the same sales line.
        const double amount = withTaxes(st_->taxes, h.articulo, h.neto);
        const double cost = unitCost(amount, h.unidades);
        if (o.found && h.articulo == o.articulo) {
            // Exact comparison: any change in Kordalis is taken over.
            if (amount != o.importe || h.unidades != o.cantidad) {
                Query& u = st_->update;
                u.setParam(QStringLiteral("CANTIDAD"), h.unidades);
                u.setParam(QStringLiteral("IMPORTE_TOTAL"), amount);
                u.setParam(QStringLiteral("COSTO"), cost);
                u.setParam(QStringLiteral("SERVICIO_ID"), o.servicioId);
                u.execute();
            }
        } else if (o.found) {
            // Same position but a different article: the order line keeps its SERVICIO_ID and
            // takes the new article, quantity and amounts, and the SQL also resets MARGEN to 0.
            Query& u = st_->replace;
            u.setParam(QStringLiteral("CANTIDAD"), h.unidades);
            u.setParam(QStringLiteral("ARTICULO_ID"), h.articulo);
            u.setParam(QStringLiteral("IMPORTE_TOTAL"), amount);
            u.setParam(QStringLiteral("COSTO"), cost);
            u.setParam(QStringLiteral("SERVICIO_ID"), o.servicioId);
            u.execute();
        } else {
            // A line added in Kordalis: the order is being quoted again.
            st_->status.setParam(kOrder, orderId);
            // Executed again for each added line; repeating the update leaves the same status.
            st_->status.execute();
            st_->newId.execute();
            Query& i = st_->insert;
            // The insert is reused, so every parameter is first reset to NULL; otherwise columns
            // not set below, such as MECANICO_ID, PROVEEDOR_ID and TIEMPO_ESTIMADO, would keep
            // values from an earlier insert.
            for (const QString& name : i.paramNames())
                i.setParam(name, QVariant());
            i.setParam(QStringLiteral("SERVICIO_ID"), st_->newId.value(0).toInt());
            i.setParam(kOrder, orderId);
            i.setParam(QStringLiteral("ARTICULO_ID"), h.articulo);
            i.setParam(QStringLiteral("CANTIDAD"), h.unidades);
            i.setParam(QStringLiteral("COSTO"), cost);
            i.setParam(QStringLiteral("MARGEN"), 0);
            i.setParam(QStringLiteral("IMPORTE_TOTAL"), amount);
            i.setParam(QStringLiteral("REVISION"), QStringLiteral("N"));
            i.setParam(QStringLiteral("GEN_COT"), QStringLiteral("S"));
            // GEN_CM 'N' is the value deleteUnboughtLines deletes by.
            i.setParam(QStringLiteral("GEN_CM"), QStringLiteral("N"));
            i.setParam(QStringLiteral("CANTIDAD_INI"), h.unidades);
            i.setParam(kFolioCot, folio);
            i.setParam(QStringLiteral("POSICION_COT"), h.posicion);
            i.execute();
        }
    }

    // Order lines beyond the sales order's last line.
    st_->quotedLast.setParam(kOrder, orderId);
    st_->quotedLast.setParam(kFolioCot, folio);
    const int quotedLast = firstValue(st_->quotedLast).toInt();
    // quotedLast can exceed last. With order lines quoted at positions 1 to 5 and the sales order
    // now ending at 3, positions 4 and 5 find no sales line and their order lines are deleted.
    // Positions up to last were already handled in the first pass.
    for (int p = 1; p <= quotedLast; ++p) {
        const HostLine h = hostLine(folio, p);
        if (h.found)
            continue;
        const OrderLine o = orderLine(orderId, folio, p);
        if (o.found)
            remove(o);
    }
}

} // namespace vx::orders::sync
