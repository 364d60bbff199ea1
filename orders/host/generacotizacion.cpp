/*
 * Generates a Kordalis quotation from a service order's unquoted lines, inside a savepoint named
 * VX_COTIZACION on the editor's transaction. It collects the lines flagged N, reads the quotation
 * series and warehouse, and creates the header with NuevoDoctoVE. Then, for each line, it computes
 * a pre-tax price, writes the line with NuevoRenglonVE and marks the service line with the folio,
 * position and creation time. Totals and apply run last. Only a full success reaches release();
 * every earlier return leaves the savepoint unreleased.
 */
#include "generacotizacion.h"

#include "salesdocument.h"
#include "salesstatements.h"

#include "data/dberror.h"
#include "data/query.h"
#include "data/savepoint.h"
#include "data/transaction.h"

#include <vector>

namespace vx::orders::host {

namespace {

// One unquoted service line: service id, article, quantity and total amount including taxes.
struct Line {
    int servicioId = 0;
    int articuloId = 0;
    double cantidad = 0;
    double importeTotal = 0;
};

using Code = HostResult::Code;
using Icon = HostResult::Icon;

} // namespace

QString GeneraCotizacion::noLinesText()
{
    return QStringLiteral("No existen artículos para generar la cotización. ");
}

QString GeneraCotizacion::noPreferencesText()
{
    return QStringLiteral("Es necesario configurar las Preferencias del Módulo.");
}

QString GeneraCotizacion::zeroUnitsText()
{
    return QStringLiteral("Unidades igual a cero.\nNo es posible continuar.");
}

QString GeneraCotizacion::documentFailedText(const QString& databaseMessage)
{
    return QStringLiteral("Error al generar el documento. \n") + databaseMessage;
}

HostResult GeneraCotizacion::run(const Order& order, const QDateTime& now)
{
    data::Savepoint savepoint(tr_, QStringLiteral("VX_COTIZACION"));

    data::Query lines(tr_, sql::quotationLines());
    lines.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), order.ordenServicioId);
    lines.execute();
    std::vector<Line> unquoted;
    while (lines.next()) {
        // Column 1 is the quoted flag. Only exactly "N" goes on; any other value, empty included,
        // is skipped.
        if (lines.value(1).toString() != QLatin1String("N"))
            continue;
        unquoted.push_back({lines.value(0).toInt(), lines.value(2).toInt(), lines.value(3).toDouble(),
                            lines.value(4).toDouble()});
    }
    // This refusal comes before anything is written, so it carries no folio.
    if (unquoted.empty())
        return HostResult::refusal(Code::NoLines, Icon::Information, noLinesText());

    data::Query config(tr_, sql::configuration());
    config.execute();
    QString serie;
    int almacen = 0;
    if (config.next()) {
        serie = config.value(QStringLiteral("SERIE_COTIZACION")).toString();
        almacen = config.value(QStringLiteral("ALMACEN_COTIZACION")).toInt();
    }
    config.close();
    // Both a series and a nonzero warehouse are required; a missing configuration row leaves serie
    // empty and so refuses.
    if (serie.isEmpty() || almacen == 0)
        return HostResult::refusal(Code::NoPreferences, Icon::Error, noPreferencesText());

    SalesStatements st(tr_);
    NuevoDoctoVE::Input in;
    in.serie = serie;
    in.tipoDocto = QStringLiteral("C");
    in.fecha = now.date();
    in.fechaOrdenCompra = now.date();
    in.clienteId = order.clienteId;
    in.almacenId = almacen;
    in.vendedorId = order.vendedorId;
    const NuevoDoctoVE::Result doc = NuevoDoctoVE(st).run(in);
    if (doc.code == NuevoDoctoVE::Missing) {
        // A Missing result is told apart only by comparing its text with noWarehouseText(); any
        // other text counts as a missing main branch.
        const Code code = doc.errorText == NuevoDoctoVE::noWarehouseText() ? Code::NoWarehouse : Code::NoMainBranch;
        return HostResult::refusal(code, Icon::Error, doc.errorText, true, doc.folio);
    }
    if (doc.code == NuevoDoctoVE::Refused)
        return HostResult::refusal(Code::FolioTaken, Icon::Information, doc.errorText, true, doc.folio);

    data::Query taxes(tr_, sql::taxFactors());
    data::Query position(tr_, sql::salesLinePosition());
    data::Query created(tr_, sql::salesHeaderCreated());
    data::Query mark(tr_, sql::markQuotedLine());
    NuevoRenglonVE renglon(st);
    for (const Line& line : unquoted) {
        // Checked per line inside the loop, so earlier lines may already be written when this
        // refusal returns; they sit under the unreleased savepoint.
        if (line.cantidad == 0)
            return HostResult::refusal(Code::ZeroUnits, Icon::Error, zeroUnitsText(), false, doc.folio);
        // Example: a total of 116 over quantity 2 gives 58; one tax factor of 0.16 then gives 58 /
        // 1.16 = 50. With several factors, each divides in turn.
        double precio = line.importeTotal / line.cantidad;
        // Module amounts include taxes; Kordalis line prices do not.
        taxes.setParam(QStringLiteral("ARTICULO_ID"), line.articuloId);
        taxes.execute();
        while (taxes.next())
            precio = precio / (taxes.value(0).toDouble() + 1);

        const int detId = renglon.run(doc.doctoVeId, line.articuloId, line.cantidad, precio, 0);
        // A detail id of 0 or less means the line was not written, and the writer's own text is
        // passed on.
        if (detId <= 0)
            return HostResult::refusal(Code::LineFailed, Icon::Error, renglon.errorText(), true, doc.folio);

        position.setParam(QStringLiteral("DOCTO_VE_DET_ID"), detId);
        position.execute();
        // When the statements return no row, position and creation stay invalid QVariants and are
        // bound as such to the mark.
        const QVariant posicion = position.next() ? position.value(0) : QVariant();
        position.close();
        created.setParam(QStringLiteral("DOCTO_VE_ID"), doc.doctoVeId);
        created.execute();
        const QVariant creacion = created.next() ? created.value(0) : QVariant();
        created.close();

        mark.setParam(QStringLiteral("FOLIO_COT"), doc.folio);
        mark.setParam(QStringLiteral("ULT_MODIF_COT"), creacion);
        mark.setParam(QStringLiteral("POSICION_COT"), posicion);
        mark.setParam(QStringLiteral("MECANICO_ID"), order.mecanicoId);
        mark.setParam(QStringLiteral("OLD_SERVICIO_ID"), line.servicioId);
        mark.execute();
    }

    // Only a failure of totals or apply is turned into a refusal with the database's message; a
    // DbError thrown earlier propagates to the caller.
    try {
        data::Query totals(tr_, sql::salesTotals());
        totals.setParam(QStringLiteral("DOCTO_VE_ID"), doc.doctoVeId);
        totals.execute();
        data::Query apply(tr_, sql::salesApply());
        apply.setParam(QStringLiteral("DOCTO_VE_ID"), doc.doctoVeId);
        apply.execute();
    } catch (const data::DbError& e) {
        return HostResult::refusal(Code::DocumentFailed, Icon::Error, documentFailedText(e.text()), false, doc.folio);
    }

    savepoint.release();
    return HostResult::success(doc.folio);
}

} // namespace vx::orders::host
