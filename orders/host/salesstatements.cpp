/*
 * Supplies the fixed SQL texts for writing a sales document header and its lines, and for
 * generating a quotation, each function returning one string literal. The SalesStatements
 * constructor binds the eleven header and line texts to data::Query members on a single
 * transaction, so NuevoDoctoVE and NuevoRenglonVE work through the same statements. The quotation
 * texts are not held by it and are used where they are called.
 */
#include "salesstatements.h"

namespace vx::orders::host::sql {

// Returns a row only when the given ALMACEN_ID exists, so an empty result means the warehouse is
// unknown.
QString warehouse() { return QStringLiteral("SELECT ALMACEN_ID FROM ALMACENES WHERE ALMACEN_ID = :ALMACEN_ID"); }

// The branch is chosen by its name, and no parameter is bound.
QString mainBranch() { return QStringLiteral("SELECT A.SUCURSAL_ID FROM SUCURSALES A WHERE A.NOMBRE='Matriz'"); }

QString advanceSalesFolio()
{
    // The counter row is keyed by series, document type and branch together; when no row matches,
    // nothing is updated and no value comes back.
    return QStringLiteral("UPDATE FOLIOS_VENTAS SET CONSECUTIVO = CONSECUTIVO + 1 "
                          "WHERE SERIE = :SERIE AND TIPO_DOCTO = :TIPO_DOCTO AND SUCURSAL_ID = :SUCURSAL_ID "
                          "RETURNING CONSECUTIVO");
}

QString salesFolioTaken()
{
    // A folio is checked together with its document type, so the same folio under another type
    // does not count as taken.
    return QStringLiteral("SELECT DOCTO_VE_ID FROM DOCTOS_VE WHERE FOLIO = :FOLIO AND TIPO_DOCTO = :TIPO_DOCTO");
}

QString customerKey()
{
    return QStringLiteral("SELECT CLAVE_CLIENTE FROM CLAVES_CLIENTES WHERE CLIENTE_ID = :CLIENTE_ID");
}

QString customerCondition()
{
    // Payment condition and currency come back together in the customer's one row.
    return QStringLiteral("SELECT COND_PAGO_ID, MONEDA_ID FROM CLIENTES WHERE CLIENTE_ID = :CLIENTE_ID");
}

QString customerMainAddress()
{
    // Only the address flagged ES_DIR_PPAL = 'S' is read; a customer without one yields no row.
    return QStringLiteral(
        "SELECT VIA_EMBARQUE_ID, DIR_CLI_ID FROM DIRS_CLIENTES WHERE CLIENTE_ID = :CLIENTE_ID AND ES_DIR_PPAL = 'S' ");
}

QString newDoctoId() { return QStringLiteral("EXECUTE PROCEDURE GEN_DOCTO_ID"); }

QString salesHeaderInsert()
{
    // Only the named parameters vary. Every other column takes a constant in VALUES, such as
    // TIPO_CAMBIO 1, ESTATUS 'P' and SISTEMA_ORIGEN 'VE', and 0 for the discounts, freight, other
    // charges, taxes and retentions.
    return QStringLiteral(
        "INSERT INTO DOCTOS_VE(DOCTO_VE_ID, TIPO_DOCTO, SUBTIPO_DOCTO, FOLIO, FECHA, \n"
        "CLAVE_CLIENTE, CLIENTE_ID, ALMACEN_ID, DIR_CLI_ID, DIR_CONSIG_ID, TIPO_CAMBIO, TIPO_DSCTO, DSCTO_PCTJE,\n"
        "DSCTO_IMPORTE, ESTATUS, FECHA_VIGENCIA_ENTREGA, ORDEN_COMPRA, FECHA_ORDEN_COMPRA, IMPORTE_NETO, FLETES,\n"
        "OTROS_CARGOS, TOTAL_IMPUESTOS, TOTAL_RETENCIONES, \n"
        "SISTEMA_ORIGEN, COND_PAGO_ID, PCTJE_DSCTO_PPAG,VIA_EMBARQUE_ID, DESCRIPCION, VENDEDOR_ID, SUCURSAL_ID)\n"
        "VALUES(:DOCTO_VE_ID, :TIPO_DOCTO, 'N',:FOLIO, :FECHA, :CLAVE_CLIENTE, :CLIENTE_ID, :ALMACEN_ID, :DIR_CLI_ID, "
        ":DIR_CONSIG_ID, 1, 'P',\n"
        "0,0,'P', :FECHA_VIGENCIA_ENTREGA, :ORDEN_COMPRA, :FECHA_ORDEN_COMPRA, :IMPORTE_NETO, 0, 0, 0,0, 'VE', "
        ":COND_PAGO_ID, 0, :VIA_EMBARQUE_ID, :DESCRIPCION, :VENDEDOR_ID, :SUCURSAL_ID);");
}

QString articleKey()
{
    return QStringLiteral("SELECT CLAVE_ARTICULO FROM CLAVES_ARTICULOS WHERE ARTICULO_ID = :ARTICULO_ID");
}

QString salesLineInsert()
{
    // POSICION goes in as -1, and the customer, volume and promotion discounts as 0.
    // salesLinePosition reads back the position the row holds afterwards.
    return QStringLiteral("INSERT INTO DOCTOS_VE_DET(DOCTO_VE_DET_ID, DOCTO_VE_ID, CLAVE_ARTICULO,\n"
                          "ARTICULO_ID, UNIDADES, PRECIO_UNITARIO, PCTJE_DSCTO,\n"
                          "PCTJE_DSCTO_CLI, PCTJE_DSCTO_VOL, PCTJE_DSCTO_PROMO,\n"
                          "PRECIO_TOTAL_NETO, PCTJE_COMIS, ROL, NOTAS, POSICION)\n"
                          "VALUES(:DOCTO_VE_DET_ID, :DOCTO_VE_ID, :CLAVE_ARTICULO,:ARTICULO_ID,:UNIDADES,\n"
                          ":PRECIO_UNITARIO,:PCTJE_DSCTO,0,0,0,:PRECIO_TOTAL_NETO,0,'N', '',  -1)");
}

QString configuration()
{
    // Reads every column of the configuration row whose CONFIGURACION_ID is -1.
    return QStringLiteral("SELECT *\nFROM DORVA_CONFIGURACION\nWHERE CONFIGURACION_ID = -1");
}

// The lines as the quotation tab holds them once its pending line is stored.
QString quotationLines()
{
    // Ordering by SERVICIO_ID returns one order's lines in a stable order.
    return QStringLiteral("SELECT S.SERVICIO_ID, S.GEN_COT, S.ARTICULO_ID, S.CANTIDAD, S.IMPORTE_TOTAL\n"
                          "FROM DORVA_SERVICIOS S\n"
                          "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID\n"
                          "ORDER BY S.SERVICIO_ID");
}

QString taxFactors()
{
    return QStringLiteral("SELECT FACTOR_PCTJE FROM FACTORES_IMPTO_ART_SI(:ARTICULO_ID, 'N', 0,0,0,'N')");
}

QString salesLinePosition()
{
    return QStringLiteral("SELECT POSICION FROM DOCTOS_VE_DET WHERE DOCTO_VE_DET_ID = :DOCTO_VE_DET_ID");
}

QString salesHeaderCreated()
{
    return QStringLiteral("SELECT FECHA_HORA_CREACION FROM DOCTOS_VE WHERE DOCTO_VE_ID = :DOCTO_VE_ID");
}

QString salesTotals() { return QStringLiteral("EXECUTE PROCEDURE CALC_TOTALES_DOCTO_VE(:DOCTO_VE_ID, 'N')"); }

QString salesApply() { return QStringLiteral("EXECUTE PROCEDURE APLICA_DOCTO_VE(:DOCTO_VE_ID)"); }

// The quoted line's marks, stored with the quotation tab's rules for a line:
// CANTIDAD follows CANTIDAD_INI, the amount is recomputed in floating point
// (margin term, times cost, times quantity, an empty value counting as 0) and
// the line takes the order's mechanic.
QString markQuotedLine()
{
    // Each operand is cast to double before the division, so the fraction of MARGEN / 100 is kept.
    // For example, MARGEN 25, COSTO 100 and CANTIDAD_INI 2 give (25 / 100 + 1) × 100 × 2 = 250.
    return QStringLiteral("UPDATE DORVA_SERVICIOS\n"
                          "SET GEN_COT = 'S', FOLIO_COT = :FOLIO_COT, ULT_MODIF_COT = :ULT_MODIF_COT,\n"
                          "POSICION_COT = :POSICION_COT, CANTIDAD = CANTIDAD_INI,\n"
                          "IMPORTE_TOTAL = ((CAST(COALESCE(MARGEN, 0) AS DOUBLE PRECISION) / 100) + 1)\n"
                          " * CAST(COALESCE(COSTO, 0) AS DOUBLE PRECISION) * CAST(COALESCE(CANTIDAD_INI, 0) AS DOUBLE PRECISION),\n"
                          "MECANICO_ID = :MECANICO_ID\n"
                          "WHERE SERVICIO_ID = :OLD_SERVICIO_ID");
}

} // namespace vx::orders::host::sql

namespace vx::orders::host {

// Each query is bound to the transaction together with its text. tr is held by reference, so the
// transaction has to outlive this object.
SalesStatements::SalesStatements(data::Transaction& t)
    : tr(t),
      warehouse(t, sql::warehouse()),
      mainBranch(t, sql::mainBranch()),
      advanceFolio(t, sql::advanceSalesFolio()),
      folioTaken(t, sql::salesFolioTaken()),
      customerKey(t, sql::customerKey()),
      customerCondition(t, sql::customerCondition()),
      mainAddress(t, sql::customerMainAddress()),
      newId(t, sql::newDoctoId()),
      headerInsert(t, sql::salesHeaderInsert()),
      articleKey(t, sql::articleKey()),
      lineInsert(t, sql::salesLineInsert())
{
}

} // namespace vx::orders::host
