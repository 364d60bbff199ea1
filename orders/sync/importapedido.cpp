/*
 * Checks and rebuilds an order's service lines from its host sales order, working only on the
 * caller's transaction. TotalPedidoDifiere compares the sales order's net total with the summed
 * amounts of the order's lines. ImportaPedido reads the order's quotation folio and mechanic,
 * collects the sales lines for that folio, deletes the lines that statement selects, and inserts
 * one line per sales line. All of this runs under a named savepoint that is released only after
 * the last insert.
 */
#include "importapedido.h"

#include "rows.h"
#include "syncstatements.h"

#include "data/query.h"
#include "data/savepoint.h"

#include <vector>

namespace vx::orders::sync {

using data::Query;

namespace {
const QString kOrder = QStringLiteral("ORDEN_SERVICIO_ID");
} // namespace

bool TotalPedidoDifiere::run(int orderId, int doctoVeId)
{
    Query totals(tr_, sql::salesOrderNetTotal());
    totals.setParam(QStringLiteral("DOCTO_VE_ID"), doctoVeId);
    totals.execute();
    const double neto = totals.value(QStringLiteral("IMPORTE_NETO")).toDouble();
    Query sums(tr_, sql::orderLineSums());
    sums.setParam(kOrder, orderId);
    sums.execute();
    // With no row the sum counts as 0, so a nonzero net total such as 250.0 answers true.
    const double importe = sums.next() ? sums.value(QStringLiteral("IMPORTE_TOTAL")).toDouble() : 0;
    sums.close();
    return neto != importe;
}

void ImportaPedido::run(int orderId)
{
    data::Savepoint savepoint(tr_, QStringLiteral("IMPORTA_PEDIDO"));
    Query order(tr_, sql::orderQuotationAndMechanic());
    order.setParam(kOrder, orderId);
    order.execute();
    QVariant folioCotizacion, mecanico;
    // Without an order row both values stay invalid and are still passed on as parameters below.
    if (order.next()) {
        folioCotizacion = order.value(0);
        mecanico = order.value(1);
    }
    order.close();

    struct Line {
        QVariant articulo, unidades, precio, neto;
    };
    // Every sales line is read into memory before the delete and the inserts run on the same
    // transaction.
    std::vector<Line> lines;
    Query salesLines(tr_, sql::salesOrderLines());
    salesLines.setParam(QStringLiteral("FOLIO_COTIZACION"), folioCotizacion);
    salesLines.execute();
    while (salesLines.next())
        lines.push_back({salesLines.value(QStringLiteral("ARTICULO_ID")), salesLines.value(QStringLiteral("UNIDADES")),
                         salesLines.value(QStringLiteral("PRECIO_UNITARIO")),
                         salesLines.value(QStringLiteral("PRECIO_TOTAL_NETO"))});

    Query remove(tr_, sql::deleteUnboughtLines());
    remove.setParam(kOrder, orderId);
    remove.execute();

    Query newId(tr_, sql::newCatalogoId());
    Query insert(tr_, sql::insertImportedLine());
    for (const Line& l : lines) {
        // firstValue runs newId again for each line, so each insert takes the id that statement
        // answers at that moment.
        insert.setParam(QStringLiteral("SERVICIO_ID"), firstValue(newId));
        insert.setParam(kOrder, orderId);
        insert.setParam(QStringLiteral("ARTICULO_ID"), l.articulo);
        insert.setParam(QStringLiteral("CANTIDAD"), l.unidades);
        insert.setParam(QStringLiteral("CANTIDAD_INI"), l.unidades);
        // The unit price becomes COSTO with a zero margin, and the starting quantity equals the
        // quantity.
        insert.setParam(QStringLiteral("COSTO"), l.precio);
        insert.setParam(QStringLiteral("MARGEN"), 0);
        insert.setParam(QStringLiteral("IMPORTE_TOTAL"), l.neto);
        insert.setParam(QStringLiteral("MECANICO_ID"), mecanico);
        insert.setParam(QStringLiteral("GEN_COT"), QStringLiteral("S"));
        insert.execute();
    }
    // If any statement above throws, this line is skipped and the savepoint is not released.
    savepoint.release();
}

} // namespace vx::orders::sync
