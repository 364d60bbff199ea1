/*
 * Holds the SQL text for Kordalis purchase orders and builds the statements that NuevoDoctoCM and
 * NuevoRenglonCM reuse. Only the header and line texts become members of PurchaseStatements. The
 * order-level texts are returned as text only; these cover supplier clearing, pending counts,
 * supplier grouping, line marking, stock, totals, apply and the DORVA_OC link. The pending counts,
 * suppliersToServe and supplierPendingLines all filter on the order id, a storable article and
 * GEN_CM = 'N'.
 */
#include "purchasestatements.h"

#include "salesstatements.h"

namespace vx::orders::host::sql {

QString advancePurchaseFolio()
{
    // Raising the counter and reading it back happen in one statement, so the returned value is
    // the one this transaction wrote. A series, type and branch with no counter row updates
    // nothing.
    return QStringLiteral("UPDATE FOLIOS_COMPRAS SET CONSECUTIVO = CONSECUTIVO + 1 "
                          "WHERE SERIE = :SERIE AND TIPO_DOCTO = :TIPO_DOCTO AND SUCURSAL_ID = :SUCURSAL_ID "
                          "RETURNING CONSECUTIVO");
}

QString purchaseFolioTaken()
{
    // Any row found means the drawn folio already names a purchase document of that type.
    return QStringLiteral("SELECT DOCTO_CM_ID FROM DOCTOS_CM WHERE FOLIO = :FOLIO AND TIPO_DOCTO = :TIPO_DOCTO");
}

QString supplierKey()
{
    return QStringLiteral("SELECT CLAVE_PROV FROM CLAVES_PROVEEDORES WHERE PROVEEDOR_ID = :PROVEEDOR_ID");
}

QString supplierData()
{
    return QStringLiteral(
        "SELECT COND_PAGO_ID, VIA_EMBARQUE_ID, MONEDA_ID FROM PROVEEDORES WHERE PROVEEDOR_ID = :PROVEEDOR_ID");
}

QString purchaseHeaderInsert()
{
    // Apart from the bound values every column is fixed. Exchange rate is 1; discounts, freight,
    // charges, taxes and expenses are 0; subtype is 'N', status 'P' and origin 'CM'. IMPORTE_NETO
    // is bound as 0 by write.
    return QStringLiteral(
        "INSERT INTO DOCTOS_CM(DOCTO_CM_ID, TIPO_DOCTO, SUBTIPO_DOCTO, FOLIO, FECHA, \n"
        "CLAVE_PROV, PROVEEDOR_ID, ALMACEN_ID, TIPO_CAMBIO, TIPO_DSCTO, DSCTO_PCTJE,\n"
        "DSCTO_IMPORTE, ESTATUS, FECHA_ENTREGA, IMPORTE_NETO, FLETES,\n"
        "OTROS_CARGOS, TOTAL_IMPUESTOS, TOTAL_RETENCIONES, GASTOS_ADUANALES, OTROS_GASTOS,\n"
        "SISTEMA_ORIGEN, COND_PAGO_ID, PCTJE_DSCTO_PPAG,VIA_EMBARQUE_ID, DESCRIPCION, FOLIO_PROV, SUCURSAL_ID)\n"
        "VALUES(:DOCTO_CM_ID, :TIPO_DOCTO, 'N',:FOLIO, :FECHA, :CLAVE_PROV, :PROVEEDOR_ID, :ALMACEN_ID, 1, 'P',\n"
        "0,0,'P', :FECHA_ENTREGA, :IMPORTE_NETO, 0, 0, 0,0,0,0, 'CM', :COND_PAGO_ID, 0, :VIA_EMBARQUE_ID, "
        ":DESCRIPCION, :FOLIO_PROV, :SUCURSAL_ID);");
}

QString articlePurchaseUnit()
{
    return QStringLiteral(
        "SELECT UNIDAD_COMPRA, CONTENIDO_UNIDAD_COMPRA FROM ARTICULOS WHERE ARTICULO_ID = :ARTICULO_ID");
}

QString purchaseLineInsert()
{
    // POSICION is written as -1 rather than chosen here. purchaseLinePosition reads a line's
    // stored POSICION back by its id.
    return QStringLiteral("INSERT INTO DOCTOS_CM_DET(DOCTO_CM_DET_ID, DOCTO_CM_ID, CLAVE_ARTICULO,\n"
                          "ARTICULO_ID, UNIDADES, PRECIO_UNITARIO, PCTJE_DSCTO,\n"
                          "PCTJE_DSCTO_PRO, PCTJE_DSCTO_VOL, PCTJE_DSCTO_PROMO,\n"
                          "PRECIO_TOTAL_NETO, PCTJE_ARANCEL, NOTAS, POSICION, UMED, CONTENIDO_UMED)\n"
                          "VALUES(:DOCTO_CM_DET_ID, :DOCTO_CM_ID, :CLAVE_ARTICULO, :ARTICULO_ID, :UNIDADES,\n"
                          ":PRECIO_UNITARIO, :PCTJE_DSCTO, 0, 0, 0, 0, 0, '', -1, :UMED, :CONTENIDO_UMED)");
}

// What the parts tab stores for a line whose article is not storable.
QString clearSupplierOfServices()
{
    return QStringLiteral("UPDATE DORVA_SERVICIOS S SET S.PROVEEDOR_ID = NULL\n"
                          "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID AND S.PROVEEDOR_ID IS NOT NULL\n"
                          "AND EXISTS (SELECT 1 FROM ARTICULOS A WHERE A.ARTICULO_ID = S.ARTICULO_ID "
                          "AND A.ES_ALMACENABLE = 'N')");
}

QString pendingPurchaseCount()
{
    // A line whose article row is missing still fails A.ES_ALMACENABLE <> 'N', since a comparison
    // with NULL is not true, so it is not counted.
    return QStringLiteral("SELECT COUNT(*) FROM DORVA_SERVICIOS S\n"
                          "LEFT JOIN ARTICULOS A ON (S.ARTICULO_ID = A.ARTICULO_ID)\n"
                          "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID\n"
                          "AND A.ES_ALMACENABLE <> 'N' AND S.GEN_CM = 'N' ");
}

QString pendingPurchaseCountWithSuppliers()
{
    // The supplier join adds no condition, so this counts the same lines as pendingPurchaseCount
    // as long as a supplier id matches at most one PROVEEDORES row.
    return QStringLiteral("SELECT COUNT(*) FROM DORVA_SERVICIOS S\n"
                          "LEFT JOIN ARTICULOS A ON (S.ARTICULO_ID = A.ARTICULO_ID)\n"
                          "LEFT JOIN PROVEEDORES P ON (S.PROVEEDOR_ID=P.PROVEEDOR_ID)\n"
                          "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID\n"
                          "AND A.ES_ALMACENABLE <> 'N' AND S.GEN_CM = 'N' ");
}

QString pendingWithoutSupplierCount()
{
    // A line counts when its supplier is 0, is null or names no supplier row. In the last two
    // cases P.PROVEEDOR_ID comes back NULL from the LEFT JOIN.
    return QStringLiteral("SELECT COUNT(*) FROM DORVA_SERVICIOS S\n"
                          "LEFT JOIN ARTICULOS A ON (S.ARTICULO_ID = A.ARTICULO_ID)\n"
                          "LEFT JOIN PROVEEDORES P ON (S.PROVEEDOR_ID=P.PROVEEDOR_ID)\n"
                          "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID  AND (S.PROVEEDOR_ID = 0 OR "
                          "(P.PROVEEDOR_ID IS NULL) )\n"
                          "AND A.ES_ALMACENABLE <> 'N' AND S.GEN_CM = 'N' ");
}

QString configurationForPurchases()
{
    return QStringLiteral("SELECT *\nFROM DORVA_CONFIGURACION \nWHERE CONFIGURACION_ID = -1");
}

QString suppliersToServe()
{
    // Returns one row per distinct supplier. S.PROVEEDOR_ID <> 0 drops both 0 and null, but a
    // supplier id without a PROVEEDORES row is still returned.
    return QStringLiteral("SELECT S.PROVEEDOR_ID FROM DORVA_SERVICIOS S\n"
                          "LEFT JOIN ARTICULOS A ON (S.ARTICULO_ID = A.ARTICULO_ID)\n"
                          "LEFT JOIN PROVEEDORES P ON (S.PROVEEDOR_ID=P.PROVEEDOR_ID)\n"
                          "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID AND S.PROVEEDOR_ID <> 0  \n"
                          "AND A.ES_ALMACENABLE <> 'N' AND S.GEN_CM = 'N'  GROUP BY S.PROVEEDOR_ID ");
}

QString supplierPendingLines()
{
    return QStringLiteral("SELECT * FROM DORVA_SERVICIOS S\n"
                          "LEFT JOIN ARTICULOS A ON (S.ARTICULO_ID = A.ARTICULO_ID)\n"
                          "LEFT JOIN PROVEEDORES P ON (S.PROVEEDOR_ID=P.PROVEEDOR_ID)\n"
                          "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID AND S.PROVEEDOR_ID = :PROVEEDOR_ID \n"
                          "AND A.ES_ALMACENABLE <> 'N' AND S.GEN_CM = 'N'    ");
}

QString purchaseLinePosition()
{
    return QStringLiteral("SELECT POSICION FROM DOCTOS_CM_DET WHERE DOCTO_CM_DET_ID = :DOCTO_CM_DET_ID");
}

QString purchaseHeaderCreated()
{
    return QStringLiteral("SELECT FECHA_HORA_CREACION FROM DOCTOS_CM WHERE DOCTO_CM_ID = :DOCTO_CM_ID");
}

QString markPurchasedLine()
{
    return QStringLiteral("UPDATE DORVA_SERVICIOS A\n"
                          "SET ULT_MODIF_OC = :ULT_MODIF_OC,\n"
                          "FOLIO_OC = :FOLIO_OC, POSICION_OC = :POSICION_OC\n"
                          "WHERE A.SERVICIO_ID = :SERVICIO_ID");
}

QString warehouseStock()
{
    // Reads EXISTENCIA from the EXIVAL_ART procedure for the article and the :ALMACEN_OC warehouse
    // at 'NOW'.
    return QStringLiteral("SELECT EXISTENCIA FROM EXIVAL_ART(:ARTICULO_ID, :ALMACEN_OC,'NOW', 'S')");
}

QString purchaseTotals() { return QStringLiteral("EXECUTE PROCEDURE CALC_TOTALES_DOCTO_CM(:DOCTO_CM_ID, 'N')"); }

QString purchaseApply() { return QStringLiteral("EXECUTE PROCEDURE APLICA_DOCTO_CM(:DOCTO_CM_ID)"); }

QString purchaseLinkInsert()
{
    return QStringLiteral("INSERT INTO DORVA_OC(OC_ID,ORDEN_SERVICIO_ID,FOLIO_OC, FOLIO_PEDIDO)\n"
                          "VALUES(:OC_ID,:ORDEN_SERVICIO_ID,:FOLIO_OC,:FOLIO_PEDIDO)");
}

QString markLinesBought()
{
    // Selects by GEN_COT = 'S' rather than GEN_CM = 'N', so that supplier's lines already marked
    // are set again. Once GEN_CM is 'S', the pending queries above no longer see a line.
    return QStringLiteral("UPDATE DORVA_SERVICIOS S\n"
                          "SET S.GEN_CM = 'S' \n"
                          "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID\n"
                          "AND S.GEN_COT = 'S' AND S.PROVEEDOR_ID = :PROVEEDOR_ID ");
}

QString newCatalogoId() { return QStringLiteral("EXECUTE PROCEDURE GEN_CATALOGO_ID"); }

} // namespace vx::orders::host::sql

namespace vx::orders::host {

// Members are built in declaration order on one transaction. warehouse, mainBranch, newId and
// articleKey take their texts from the sales statements, so both writers share those lookups.
PurchaseStatements::PurchaseStatements(data::Transaction& t)
    : tr(t),
      warehouse(t, sql::warehouse()),
      mainBranch(t, sql::mainBranch()),
      advanceFolio(t, sql::advancePurchaseFolio()),
      folioTaken(t, sql::purchaseFolioTaken()),
      supplierKey(t, sql::supplierKey()),
      supplierData(t, sql::supplierData()),
      newId(t, sql::newDoctoId()),
      headerInsert(t, sql::purchaseHeaderInsert()),
      purchaseUnit(t, sql::articlePurchaseUnit()),
      articleKey(t, sql::articleKey()),
      lineInsert(t, sql::purchaseLineInsert())
{
}

} // namespace vx::orders::host
