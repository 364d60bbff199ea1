/*
 * Generates Kordalis purchase orders, one per supplier, from a service order's pending purchase
 * lines. run() wraps generate() in the VX_ORDENES_COMPRA savepoint, turns a thrown DbError into a
 * DatabaseError refusal with status SOLICITUD, and releases the savepoint only when the result is
 * ok. generate() runs the clear-supplier statement for the order and checks for a main branch. It
 * then settles on TRABAJO (nothing pending, or no pending line has a supplier and the user
 * confirms) or enters the purchase phase. In that phase each supplier gets a nested savepoint, a
 * header, lines, totals, apply, a link row and a bought mark.
 */
#include "generaordenescompra.h"

#include "purchasedocument.h"
#include "purchasestatements.h"
#include "salesstatements.h"

#include "data/dberror.h"
#include "data/query.h"
#include "data/savepoint.h"
#include "data/transaction.h"

#include <vector>

namespace vx::orders::host {

namespace {

using Code = HostResult::Code;
using Icon = HostResult::Icon;

const QString kSolicitud = QStringLiteral("SOLICITUD");
const QString kTrabajo = QStringLiteral("TRABAJO");

// Answers the first column of the first row as an int, or 0 when there is no row.
int countOf(data::Transaction& tr, const QString& sql, int orderId)
{
    data::Query q(tr, sql);
    q.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), orderId);
    q.execute();
    const int n = q.next() ? q.value(0).toInt() : 0;
    q.close();
    return n;
}

// Runs the query with whatever parameters are already bound and answers an invalid QVariant when
// there is no row. The close lets the same query run again on the next line.
QVariant firstValue(data::Query& q)
{
    q.execute();
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.close();
    return v;
}

// A pending purchase line of one supplier; nombre is shown only when a zero quantity has no stock.
struct PendingLine {
    int servicioId = 0;
    int articuloId = 0;
    double cantidad = 0;
    double importeTotal = 0;
    QString nombre;
};

} // namespace

QString GeneraOrdenesCompra::noSupplierQuestion()
{
    return QStringLiteral("No se ha seleccionado ningún proveedor.\n¿Desea cambiar el estatus a trabajo?");
}

QString GeneraOrdenesCompra::zeroWithoutStockText(const QString& articulo)
{
    return QStringLiteral("La cantidad es igual a cero y no hay existencia.\n") + articulo;
}

GeneraOrdenesCompra::Result GeneraOrdenesCompra::run(const Order& order, const Confirm& confirm, const QDateTime& now)
{
    data::Savepoint savepoint(tr_, QStringLiteral("VX_ORDENES_COMPRA"));
    Result r;
    try {
        r = generate(order, confirm, now);
    } catch (const data::DbError& e) {
        // The status is SOLICITUD whatever step threw.
        r.estatus = kSolicitud;
        r.host = HostResult::refusal(Code::DatabaseError, Icon::Error, QStringLiteral("Error ") + e.text());
    }
    if (r.host.ok())
        savepoint.release();
    return r;
}

GeneraOrdenesCompra::Result GeneraOrdenesCompra::generate(const Order& order, const Confirm& confirm,
                                                          const QDateTime& now)
{
    Result r;
    const int orderId = order.ordenServicioId;
    {
        data::Query clear(tr_, sql::clearSupplierOfServices());
        clear.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), orderId);
        clear.execute();
    }
    PurchaseStatements st(tr_);
    // mainBranch belongs to the statements object; a zero or missing id refuses before any status
    // is chosen.
    if (firstValue(st.mainBranch).toInt() == 0) {
        r.host = HostResult::refusal(Code::NoMainBranch, Icon::Error,
                                     QStringLiteral("No es posible generar el documento, no existe la sucursal "
                                                    "Matriz en Kordalis."));
        return r;
    }
    // From here on SOLICITUD is the status unless a TRABAJO case below replaces it.
    r.estatus = kSolicitud;

    // With no pending purchase line there is nothing to buy: the status becomes TRABAJO and no
    // document is written.
    if (countOf(tr_, sql::pendingPurchaseCount(), orderId) == 0) {
        r.estatus = kTrabajo;
        return r;
    }
    const int pending = countOf(tr_, sql::pendingPurchaseCountWithSuppliers(), orderId);
    const int withoutSupplier = countOf(tr_, sql::pendingWithoutSupplierCount(), orderId);
    // Example: counts of 3 and 3 mean every pending line lacks a supplier. An unset confirm or a
    // "no" cancels with no text; a "yes" moves the status to TRABAJO.
    if (pending == withoutSupplier) {
        if (!confirm || !confirm(noSupplierQuestion())) {
            r.host = HostResult::refusal(Code::Cancelled, Icon::None, QString());
            return r;
        }
        r.estatus = kTrabajo;
        return r;
    }

    // The purchase phase: `now` dates every supplier's documents.
    data::Query config(tr_, sql::configurationForPurchases());
    config.execute();
    QString serie;
    int almacen = 0;
    if (config.next()) {
        serie = config.value(QStringLiteral("SERIE_OC")).toString();
        almacen = config.value(QStringLiteral("ALMACEN_OC")).toInt();
    }
    config.close();
    if (serie.isEmpty() || almacen == 0) {
        r.host = HostResult::refusal(Code::NoPreferences, Icon::Error,
                                     QStringLiteral("Es necesario configurar las Preferencias del Módulo."));
        return r;
    }

    // The suppliers are collected completely before the loop, which then runs many other
    // statements for each supplier.
    std::vector<QVariant> suppliers;
    {
        data::Query q(tr_, sql::suppliersToServe());
        q.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), orderId);
        q.execute();
        while (q.next())
            suppliers.push_back(q.value(0));
    }

    data::Query lines(tr_, sql::supplierPendingLines());
    data::Query taxes(tr_, sql::taxFactors());
    data::Query position(tr_, sql::purchaseLinePosition());
    data::Query created(tr_, sql::purchaseHeaderCreated());
    data::Query markLine(tr_, sql::markPurchasedLine());
    data::Query stock(tr_, sql::warehouseStock());
    data::Query totals(tr_, sql::purchaseTotals());
    data::Query apply(tr_, sql::purchaseApply());
    data::Query newCatalogoId(tr_, sql::newCatalogoId());
    data::Query link(tr_, sql::purchaseLinkInsert());
    data::Query markBought(tr_, sql::markLinesBought());
    NuevoRenglonCM renglon(st);
    bool wroteAny = false;

    for (const QVariant& proveedor : suppliers) {
        // Taken before the header: a supplier that gets no line gives back
        // its header and its folio.
        data::Savepoint supplierSavepoint(tr_, QStringLiteral("VX_PROVEEDOR"));
        NuevoDoctoCM::Input in;
        in.serie = serie;
        in.fecha = now.date();
        in.proveedorId = proveedor;
        in.almacenId = almacen;
        in.fechaEntrega = now.date();
        in.tipoDocto = QStringLiteral("O");
        const NuevoDoctoCM::Result doc = NuevoDoctoCM(st).run(in);
        // Any result other than Written stops the whole run; editorError keeps the writer's text
        // without the "Error NuevoDoctoCM" prefix.
        if (doc.code != NuevoDoctoCM::Written) {
            r.host = HostResult::refusal(Code::HeaderFailed, Icon::Error, QStringLiteral("Error NuevoDoctoCM") + doc.errorText,
                                         false, doc.folio);
            r.host.editorError = doc.errorText;
            return r;
        }

        std::vector<PendingLine> todo;
        lines.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), orderId);
        lines.setParam(QStringLiteral("PROVEEDOR_ID"), proveedor);
        lines.execute();
        // Columns are found by name, so their order in the statement does not matter.
        const int cId = lines.columnIndex(QStringLiteral("SERVICIO_ID"));
        const int cArt = lines.columnIndex(QStringLiteral("ARTICULO_ID"));
        const int cQty = lines.columnIndex(QStringLiteral("CANTIDAD"));
        const int cAmount = lines.columnIndex(QStringLiteral("IMPORTE_TOTAL"));
        const int cName = lines.columnIndex(QStringLiteral("NOMBRE"));
        while (lines.next())
            todo.push_back({lines.value(cId).toInt(), lines.value(cArt).toInt(), lines.value(cQty).toDouble(),
                            lines.value(cAmount).toDouble(), lines.value(cName).toString()});

        bool gotLine = false;
        for (const PendingLine& line : todo) {
            // A quantity of 0 or less gives a price of 0 instead of dividing. Example: 300 over 3
            // is 100, and one factor of 0.16 gives about 86.21.
            double precio = line.cantidad > 0 ? line.importeTotal / line.cantidad : 0;
            taxes.setParam(QStringLiteral("ARTICULO_ID"), line.articuloId);
            taxes.execute();
            while (taxes.next())
                precio = precio / (taxes.value(0).toDouble() + 1);
            // Only nonzero quantities get a purchase line; gotLine records that this supplier has
            // at least one.
            if (line.cantidad != 0) {
                const int detId = renglon.run(doc.doctoCmId, line.articuloId, line.cantidad, precio, 0);
                if (detId <= 0) {
                    r.host = HostResult::refusal(Code::LineFailed, Icon::Error, renglon.message(), false, doc.folio);
                    r.host.editorError = renglon.errorText();
                    r.host.secondText = QStringLiteral("Error RenglonDoctoCm");
                    return r;
                }
                position.setParam(QStringLiteral("DOCTO_CM_DET_ID"), detId);
                created.setParam(QStringLiteral("DOCTO_CM_ID"), doc.doctoCmId);
                markLine.setParam(QStringLiteral("POSICION_OC"), firstValue(position));
                markLine.setParam(QStringLiteral("ULT_MODIF_OC"), firstValue(created));
                markLine.setParam(QStringLiteral("FOLIO_OC"), doc.folio);
                markLine.setParam(QStringLiteral("SERVICIO_ID"), line.servicioId);
                markLine.execute();
                gotLine = true;
            } else {
                // A zero quantity is looked up in the purchase warehouse's stock. Stock of 0, or
                // no row, refuses the whole run; any other stock lets the line pass without a
                // purchase line.
                stock.setParam(QStringLiteral("ARTICULO_ID"), line.articuloId);
                stock.setParam(QStringLiteral("ALMACEN_OC"), almacen);
                if (firstValue(stock).toDouble() == 0) {
                    r.host = HostResult::refusal(Code::ZeroWithoutStock, Icon::Error, zeroWithoutStockText(line.nombre),
                                                 false, doc.folio);
                    return r;
                }
            }
        }

        // A supplier whose lines all passed on stock alone is rolled back and skipped, leaving
        // wroteAny unchanged.
        if (!gotLine) {
            supplierSavepoint.rollback();
            continue;
        }
        try {
            totals.setParam(QStringLiteral("DOCTO_CM_ID"), doc.doctoCmId);
            totals.execute();
            apply.setParam(QStringLiteral("DOCTO_CM_ID"), doc.doctoCmId);
            apply.execute();
            newCatalogoId.execute();
            link.setParam(QStringLiteral("OC_ID"), newCatalogoId.value(0));
            link.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), orderId);
            link.setParam(QStringLiteral("FOLIO_OC"), doc.folio);
            // An empty pedido folio is stored as null rather than as an empty text.
            link.setParam(QStringLiteral("FOLIO_PEDIDO"), order.folioPedido.isEmpty() ? QVariant() : QVariant(order.folioPedido));
            link.execute();
            markBought.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), orderId);
            markBought.setParam(QStringLiteral("PROVEEDOR_ID"), proveedor);
            markBought.execute();
        } catch (const data::DbError& e) {
            // Any database failure while closing a supplier's document stops the run, and the
            // folio goes with the refusal.
            r.host = HostResult::refusal(Code::CloseFailed, Icon::Error, QStringLiteral("Error 1") + e.text(), false,
                                         doc.folio);
            return r;
        }
        supplierSavepoint.release();
        wroteAny = true;
    }
    // When no supplier got a line, the result is not ok, so run() leaves its savepoint unreleased;
    // the status stays SOLICITUD.
    if (!wroteAny)
        r.host = HostResult::refusal(Code::NothingBought, Icon::None, QString());
    return r;
}

} // namespace vx::orders::host
