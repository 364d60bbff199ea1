/*
 * Checks an order's sale prices against the costs of the purchases or receptions behind them.
 * run() first reads every sale row of the order and keeps only those with a unit price, a purchase
 * folio and a purchase position. It then looks up each kept line's purchase-side price by folio
 * and position. Each line priced under 1.1 times its cost gets one message. The Result counts as
 * locked as soon as it holds a message.
 */
#include "validaprecios.h"

#include "rows.h"
#include "syncstatements.h"

#include "data/formats.h"
#include "data/query.h"

#include <vector>

namespace vx::orders::sync {

using data::Query;

QString ValidaPrecios::lockText() { return QStringLiteral("Documento deshabilitado hasta corregir costos."); }

QString ValidaPrecios::message(double salePrice, double cost, const QString& articulo, const QString& pedido,
                               const QString& tipoDocto, const QString& folio)
{
    // Percent of the sale price over cost; for example, a sale of 105 against a cost of 100 gives
    // 105*100/100-100 = 5, shown as "5.00".
    const double percentage = salePrice * 100 / cost - 100;
    QString prefix;
    // "R" gets the reception prefix and "C" the purchase prefix; any other type gets no prefix
    // before the folio.
    if (tipoDocto == QLatin1String("R"))
        prefix = QStringLiteral("Recepción: ");
    else if (tipoDocto == QLatin1String("C"))
        prefix = QStringLiteral("Compra: ");
    // An empty pattern is the general number format, up to 15 significant digits.
    return QStringLiteral("El precio de venta es ") + data::formatNumber(percentage, QStringLiteral("#0.00"))
        + QStringLiteral("% mayor que costo.") + QLatin1Char('\n') + QStringLiteral("Artículo :") + articulo
        + QLatin1Char('\n') + QStringLiteral("Pedido: ") + pedido + QStringLiteral("  $ ")
        + data::formatNumber(salePrice, QString()) + QStringLiteral("   ") + prefix + folio + QStringLiteral("  $ ")
        + data::formatNumber(cost, QString());
}

ValidaPrecios::Result ValidaPrecios::run(int orderId)
{
    // All sale rows are copied into lines before any purchase lookup runs, so the two queries are
    // never stepped at the same time.
    struct Line {
        QString folioOc;
        QVariant posicionOc;
        QString pedido;
        QString nombre;
        double precio;
    };
    std::vector<Line> lines;
    Query sale(tr_, sql::salePrices());
    sale.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), orderId);
    sale.execute();
    // Column positions are looked up once by name, before the loop, and reused for every row.
    const int folioOc = sale.columnIndex(QStringLiteral("FOLIO_OC"));
    const int posicionOc = sale.columnIndex(QStringLiteral("POSICION_OC"));
    const int pedido = sale.columnIndex(QStringLiteral("PEDIDO"));
    const int nombre = sale.columnIndex(QStringLiteral("NOMBRE"));
    const int precio = sale.columnIndex(QStringLiteral("PRECIO"));
    while (sale.next()) {
        const QVariant p = sale.value(precio);
        // No sale units, no unit price: nothing to compare.
        if (p.isNull() || !p.isValid())
            continue;
        // Not bought: no purchase-side price to compare with.
        if (isEmpty(sale.value(folioOc)) || sale.value(posicionOc).isNull())
            continue;
        // The position stays a QVariant here and is passed as text to the purchase query.
        lines.push_back({sale.value(folioOc).toString(), sale.value(posicionOc), sale.value(pedido).toString(),
                         sale.value(nombre).toString(), p.toDouble()});
    }

    Result r;
    // One purchase query serves every line: only its two parameters change between runs.
    Query purchase(tr_, sql::purchasePrices());
    for (const Line& l : lines) {
        purchase.setParam(QStringLiteral("FOLIO_OC"), l.folioOc);
        purchase.setParam(QStringLiteral("POSICION_OC"), l.posicionOc.toString());
        purchase.execute();
        // A line with no purchase row gets no message.
        if (!purchase.next())
            continue;
        // Only the first purchase row counts, read by position as folio, document type and unit
        // cost.
        const QString folio = purchase.value(0).toString();
        const QString tipo = purchase.value(1).toString();
        const QVariant costo = purchase.value(2);
        // Closed before the next line re-executes the same query.
        purchase.close();
        if (folio.isEmpty() || costo.isNull() || !costo.isValid())
            continue;
        const double cost = costo.toDouble();
        // At least 10 % over cost passes. Scaled to whole factors so that a price
        // of exactly 110 % is not failed by the binary rounding of 1.1.
        if (l.precio * 10 >= cost * 11)
            continue;
        // For example, a sale of 105 against a cost of 100 gives 1050 < 1100, so a message is
        // added.
        r.messages << message(l.precio, cost, l.nombre, l.pedido, tipo, folio);
    }
    return r;
}

} // namespace vx::orders::sync
