/*
 * Writes the header and lines of a Kordalis purchase order through the shared PurchaseStatements.
 * NuevoDoctoCM::write checks the warehouse and the 'Matriz' branch, draws the next folio, refuses
 * a folio already in use, reads the supplier's key and terms, and inserts the header.
 * NuevoDoctoCM::run wraps write in a savepoint and turns a DbError into a Refused result.
 * NuevoRenglonCM::run inserts one line and keeps its failure texts instead of throwing.
 */
#include "purchasedocument.h"

#include "foliocounter.h"
#include "hostfolio.h"
#include "purchasestatements.h"
#include "salesdocument.h"

#include "data/dberror.h"
#include "data/savepoint.h"

namespace vx::orders::host {

namespace {

// Returns the given column of the first row, or an invalid QVariant when there is no row. Closing
// the query lets the same prepared statement run again for the next supplier or line.
QVariant firstValue(data::Query& q, int column = 0)
{
    q.execute();
    QVariant v;
    if (q.next())
        v = q.value(column);
    q.close();
    return v;
}

} // namespace

QString NuevoDoctoCM::folioTakenText()
{
    // Kordalis's own wording, typo included.
    return QStringLiteral("El siguiente consecutivo ya existe como documento Kordalis. Verifique sus Consecutifos "
                          "de Folios en el Módulo de Compras.");
}

// Only a Written result releases the savepoint. A DbError rolls it back, and the result built here
// then carries neither folio nor id. A folio refusal from write, by contrast, keeps the folio it
// drew.
NuevoDoctoCM::Result NuevoDoctoCM::run(const Input& in)
{
    // A refused header takes its folio back with it.
    data::Savepoint sp(st_.tr, QStringLiteral("VX_DOCTO_CM"));
    try {
        Result r = write(in);
        if (r.code == Written)
            sp.release();
        return r;
    } catch (const data::DbError& e) {
        sp.rollback();
        Result r;
        r.code = Refused;
        r.errorText = e.text();
        return r;
    }
}

// The warehouse and branch checks return before the folio is drawn, so a Missing result raises no
// counter.
NuevoDoctoCM::Result NuevoDoctoCM::write(const Input& in)
{
    Result r;
    st_.warehouse.setParam(QStringLiteral("ALMACEN_ID"), in.almacenId);
    const QVariant almacen = firstValue(st_.warehouse);
    if (!almacen.isValid() || almacen.isNull()) {
        r.code = Missing;
        r.errorText = NuevoDoctoVE::noWarehouseText();
        return r;
    }
    const int sucursalId = firstValue(st_.mainBranch).toInt();
    if (sucursalId == 0) {
        r.code = Missing;
        r.errorText = NuevoDoctoVE::noMainBranchText();
        return r;
    }
    st_.advanceFolio.setParam(QStringLiteral("SERIE"), in.serie);
    st_.advanceFolio.setParam(QStringLiteral("TIPO_DOCTO"), in.tipoDocto);
    st_.advanceFolio.setParam(QStringLiteral("SUCURSAL_ID"), sucursalId);
    // With serie "A" and the counter raised to 12, hostFolio gives "A00000012".
    r.folio = hostFolio(in.serie, drawConsecutive(st_.advanceFolio));
    // A supplier folio "a12" becomes "A00000012". One with four or more non-digits becomes empty
    // text, and FOLIO_PROV then receives that empty text.
    const QString folioProv = FormateaFolio(in.folioProv);

    st_.folioTaken.setParam(QStringLiteral("FOLIO"), r.folio);
    st_.folioTaken.setParam(QStringLiteral("TIPO_DOCTO"), in.tipoDocto);
    // Any DOCTO_CM_ID found means the folio names an existing purchase document. No row reads as 0
    // and lets the header through.
    if (firstValue(st_.folioTaken).toLongLong() != 0) {
        r.code = Refused;
        r.errorText = folioTakenText();
        return r;
    }

    st_.supplierKey.setParam(QStringLiteral("PROVEEDOR_ID"), in.proveedorId);
    const QString clave = firstValue(st_.supplierKey).toString();
    st_.supplierData.setParam(QStringLiteral("PROVEEDOR_ID"), in.proveedorId);
    st_.supplierData.execute();
    // Without a supplier row both values stay 0, so the header gets condition 0 and a null
    // shipping way.
    int condPago = 0, viaEmbarque = 0;
    if (st_.supplierData.next()) {
        condPago = st_.supplierData.value(0).toInt();
        viaEmbarque = st_.supplierData.value(1).toInt();
    }
    st_.supplierData.close();

    // The header id is taken before the insert, so the lines written next can point at it through
    // r.doctoCmId.
    st_.newId.execute();
    r.doctoCmId = st_.newId.value(0).toInt();

    data::Query& h = st_.headerInsert;
    h.setParam(QStringLiteral("DOCTO_CM_ID"), r.doctoCmId);
    h.setParam(QStringLiteral("TIPO_DOCTO"), in.tipoDocto);
    h.setParam(QStringLiteral("FOLIO"), r.folio);
    h.setParam(QStringLiteral("FECHA"), in.fecha);
    h.setParam(QStringLiteral("CLAVE_PROV"), clave);
    h.setParam(QStringLiteral("PROVEEDOR_ID"), in.proveedorId);
    h.setParam(QStringLiteral("ALMACEN_ID"), in.almacenId);
    h.setParam(QStringLiteral("FECHA_ENTREGA"), in.fechaEntrega);
    h.setParam(QStringLiteral("IMPORTE_NETO"), 0);
    h.setParam(QStringLiteral("COND_PAGO_ID"), condPago);
    h.setParam(QStringLiteral("VIA_EMBARQUE_ID"), viaEmbarque >= 1 ? QVariant(viaEmbarque) : QVariant());
    h.setParam(QStringLiteral("DESCRIPCION"), in.descripcion);
    h.setParam(QStringLiteral("FOLIO_PROV"), folioProv);
    h.setParam(QStringLiteral("SUCURSAL_ID"), sucursalId);
    h.execute();
    return r;
}

QString NuevoRenglonCM::errorTextOnFailure() { return QStringLiteral("Error al crear el renglón del documento: "); }

// Every step runs inside one try, so a DbError from the unit, key, id or insert yields -1.
// errorText_ and message_ are overwritten on each failure, and a later success leaves them as they
// were.
int NuevoRenglonCM::run(int doctoCmId, int articuloId, double unidades, double precioUnitario, double pctjeDscto)
{
    try {
        st_.purchaseUnit.setParam(QStringLiteral("ARTICULO_ID"), articuloId);
        st_.purchaseUnit.execute();
        QVariant umed, contenido;
        if (st_.purchaseUnit.next()) {
            umed = st_.purchaseUnit.value(0);
            contenido = st_.purchaseUnit.value(1);
        }
        st_.purchaseUnit.close();
        st_.articleKey.setParam(QStringLiteral("ARTICULO_ID"), articuloId);
        const QString clave = firstValue(st_.articleKey).toString();
        st_.newId.execute();
        const int id = st_.newId.value(0).toInt();
        data::Query& l = st_.lineInsert;
        l.setParam(QStringLiteral("DOCTO_CM_DET_ID"), id);
        l.setParam(QStringLiteral("DOCTO_CM_ID"), doctoCmId);
        l.setParam(QStringLiteral("CLAVE_ARTICULO"), clave);
        l.setParam(QStringLiteral("ARTICULO_ID"), articuloId);
        l.setParam(QStringLiteral("UNIDADES"), unidades);
        l.setParam(QStringLiteral("PRECIO_UNITARIO"), precioUnitario);
        l.setParam(QStringLiteral("PCTJE_DSCTO"), pctjeDscto);
        l.setParam(QStringLiteral("UMED"), umed);
        l.setParam(QStringLiteral("CONTENIDO_UMED"), contenido);
        l.execute();
        return id;
    } catch (const data::DbError& e) {
        errorText_ = errorTextOnFailure();
        message_ = errorText_ + QLatin1Char(' ') + e.text();
        return -1;
    }
}

} // namespace vx::orders::host
