/*
 * Writes the header and lines of a Kordalis sales document. NuevoDoctoVE::run checks the warehouse
 * and the 'Matriz' branch, draws the next folio, refuses a folio already in use, reads the
 * customer's key, payment condition and main address, and inserts the header. It has no savepoint
 * or catch, so a DbError reaches the caller. NuevoRenglonVE::run computes the net amount and
 * inserts one line, turning a DbError into -1 and keeping its texts.
 */
#include "salesdocument.h"

#include "foliocounter.h"
#include "hostfolio.h"
#include "salesstatements.h"

#include "data/dberror.h"

namespace vx::orders::host {

namespace {

// Returns the column of the first row, or an invalid QVariant when there is none, and closes the
// query so it can run again.
QVariant firstValue(data::Query& q, int column = 0)
{
    q.execute();
    QVariant v;
    if (q.next())
        v = q.value(column);
    q.close();
    return v;
}

// Invalid means the query found no row; null means a row whose value is NULL.
bool isNullOrInvalid(const QVariant& v) { return !v.isValid() || v.isNull(); }

} // namespace

QString NuevoDoctoVE::noWarehouseText() { return QStringLiteral("Almacén inexistente."); }

QString NuevoDoctoVE::noMainBranchText()
{
    return QStringLiteral("No es posible generar el documento, no existe la sucursal Matriz en Kordalis.");
}

QString NuevoDoctoVE::folioTakenText()
{
    return QStringLiteral("El siguiente consecutivo ya existe como documento Kordalis. Verifique sus Consecutivos "
                          "de Folios en el Módulo de Compras.");
}

NuevoDoctoVE::Result NuevoDoctoVE::run(const Input& in)
{
    Result r;
    st_.warehouse.setParam(QStringLiteral("ALMACEN_ID"), in.almacenId);
    // The checks return before the folio is drawn, so a Missing result raises no counter.
    if (isNullOrInvalid(firstValue(st_.warehouse))) {
        r.code = Missing;
        r.errorText = noWarehouseText();
        return r;
    }
    const int sucursalId = firstValue(st_.mainBranch).toInt();
    // A missing branch row converts to 0 and is refused the same way as an id of 0.
    if (sucursalId == 0) {
        r.code = Missing;
        r.errorText = noMainBranchText();
        return r;
    }

    st_.advanceFolio.setParam(QStringLiteral("SERIE"), in.serie);
    st_.advanceFolio.setParam(QStringLiteral("TIPO_DOCTO"), in.tipoDocto);
    st_.advanceFolio.setParam(QStringLiteral("SUCURSAL_ID"), sucursalId);
    // With serie "@" and the counter raised to 345, the folio is "000000345".
    r.folio = hostFolio(in.serie, drawConsecutive(st_.advanceFolio));

    st_.folioTaken.setParam(QStringLiteral("FOLIO"), r.folio);
    st_.folioTaken.setParam(QStringLiteral("TIPO_DOCTO"), in.tipoDocto);
    if (firstValue(st_.folioTaken).toLongLong() != 0) {
        r.code = Refused;
        r.errorText = folioTakenText();
        return r;
    }

    st_.customerKey.setParam(QStringLiteral("CLIENTE_ID"), in.clienteId);
    const QString clave = firstValue(st_.customerKey).toString();
    st_.customerCondition.setParam(QStringLiteral("CLIENTE_ID"), in.clienteId);
    const int condPago = firstValue(st_.customerCondition).toInt();
    st_.mainAddress.setParam(QStringLiteral("CLIENTE_ID"), in.clienteId);
    st_.mainAddress.execute();
    // Without a main address row both values stay 0. That one address id serves as both the
    // customer and the consignment address.
    int viaEmbarque = 0, dirCli = 0;
    if (st_.mainAddress.next()) {
        viaEmbarque = st_.mainAddress.value(0).toInt();
        dirCli = st_.mainAddress.value(1).toInt();
    }
    st_.mainAddress.close();

    st_.newId.execute();
    r.doctoVeId = st_.newId.value(0).toInt();

    data::Query& h = st_.headerInsert;
    h.setParam(QStringLiteral("DOCTO_VE_ID"), r.doctoVeId);
    h.setParam(QStringLiteral("TIPO_DOCTO"), in.tipoDocto);
    h.setParam(QStringLiteral("FOLIO"), r.folio);
    h.setParam(QStringLiteral("FECHA"), in.fecha);
    h.setParam(QStringLiteral("CLAVE_CLIENTE"), clave);
    h.setParam(QStringLiteral("CLIENTE_ID"), in.clienteId);
    h.setParam(QStringLiteral("ALMACEN_ID"), in.almacenId);
    h.setParam(QStringLiteral("DIR_CLI_ID"), dirCli);
    h.setParam(QStringLiteral("DIR_CONSIG_ID"), dirCli);
    h.setParam(QStringLiteral("FECHA_VIGENCIA_ENTREGA"), QVariant());
    h.setParam(QStringLiteral("ORDEN_COMPRA"), in.ordenCompra);
    h.setParam(QStringLiteral("FECHA_ORDEN_COMPRA"), in.fechaOrdenCompra);
    h.setParam(QStringLiteral("IMPORTE_NETO"), 0);
    h.setParam(QStringLiteral("COND_PAGO_ID"), condPago);
    // Shipping way and seller values below 1 are bound as null QVariants instead of their number.
    h.setParam(QStringLiteral("VIA_EMBARQUE_ID"), viaEmbarque >= 1 ? QVariant(viaEmbarque) : QVariant());
    h.setParam(QStringLiteral("DESCRIPCION"), in.descripcion);
    h.setParam(QStringLiteral("VENDEDOR_ID"), in.vendedorId.toInt() >= 1 ? QVariant(in.vendedorId.toInt()) : QVariant());
    h.setParam(QStringLiteral("SUCURSAL_ID"), sucursalId);
    h.execute();
    return r;
}

QString NuevoRenglonVE::errorTextOnFailure() { return QStringLiteral("Error al crear el renglón del documento."); }

int NuevoRenglonVE::run(int doctoVeId, int articuloId, double unidades, double precioUnitario, double pctjeDscto)
{
    // The net is computed before the try. For example, 2 units at 100 with 10 percent off give 2 *
    // 100 * 0.9 = 180.
    const double neto = unidades * precioUnitario * (1 - pctjeDscto / 100);
    try {
        st_.articleKey.setParam(QStringLiteral("ARTICULO_ID"), articuloId);
        const QString clave = firstValue(st_.articleKey).toString();
        st_.newId.execute();
        const int id = st_.newId.value(0).toInt();
        data::Query& l = st_.lineInsert;
        l.setParam(QStringLiteral("DOCTO_VE_DET_ID"), id);
        l.setParam(QStringLiteral("DOCTO_VE_ID"), doctoVeId);
        l.setParam(QStringLiteral("CLAVE_ARTICULO"), clave);
        l.setParam(QStringLiteral("ARTICULO_ID"), articuloId);
        l.setParam(QStringLiteral("UNIDADES"), unidades);
        l.setParam(QStringLiteral("PRECIO_UNITARIO"), precioUnitario);
        l.setParam(QStringLiteral("PCTJE_DSCTO"), pctjeDscto);
        l.setParam(QStringLiteral("PRECIO_TOTAL_NETO"), neto);
        l.execute();
        return id;
    } catch (const data::DbError& e) {
        errorText_ = errorTextOnFailure();
        databaseMessage_ = e.text();
        return -1;
    }
}

} // namespace vx::orders::host
