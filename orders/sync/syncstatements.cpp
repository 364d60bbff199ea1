/*
 * Holds the SQL text for the synchronisers and other order code, one function per statement, each
 * with named placeholders that callers bind by name. Order lines live in DORVA_SERVICIOS and point
 * to sales documents (DOCTOS_VE) and purchase documents (DOCTOS_CM) by folio and position, which
 * is how lines on the two sides are paired. Links between documents run through the LIGAS tables
 * from a source document to its destinations, with TIPO_DOCTO filtering each end. Callers read
 * most results by column index, so the column order of each SELECT is part of its contract.
 */
#include "syncstatements.h"

namespace vx::orders::sync::sql {

// --- shared -------------------------------------------------------------------

QString taxFactors()
{
    // Selectable procedure returning FACTOR_PCTJE rows for one article; only :ARTICULO_ID varies,
    // and the other arguments are fixed literals.
    return QStringLiteral("SELECT FACTOR_PCTJE FROM FACTORES_IMPTO_ART_SI(:ARTICULO_ID, 'N', 0,0,0,'N')");
}

// Yields a fresh id in its first column, used as SERVICIO_ID for new order lines.
QString newCatalogoId() { return QStringLiteral("EXECUTE PROCEDURE GEN_CATALOGO_ID"); }

// Deletes exactly the order line with that SERVICIO_ID.
QString deleteOrderLine() { return QStringLiteral("DELETE FROM DORVA_SERVICIOS E WHERE E.SERVICIO_ID = :SERVICIO_ID"); }

// Run with 'N'; salesOrderNetTotal runs the same procedure with 'S'.
QString salesTotals() { return QStringLiteral("EXECUTE PROCEDURE CALC_TOTALES_DOCTO_VE(:DOCTO_VE_ID, 'N')"); }

// Run after salesTotals on the same DOCTO_VE_ID in both places the synchroniser recomputes a sales
// order.
QString salesApply() { return QStringLiteral("EXECUTE PROCEDURE APLICA_DOCTO_VE(:DOCTO_VE_ID)"); }

// --- quotation and sales order --------------------------------------------------

QString quotationFolios()
{
    // The conditions on D in WHERE drop orders without lines. Lines carrying a purchase folio are
    // excluded, and GROUP BY returns each remaining quotation folio once.
    return QStringLiteral("SELECT D.FOLIO_COT\n"
                          "FROM DORVA_ORDENES_SERVICIOS E\n"
                          "LEFT JOIN DORVA_SERVICIOS D ON  \n"
                          "(E.ORDEN_SERVICIO_ID = D.ORDEN_SERVICIO_ID) \n"
                          "WHERE E.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID \n"
                          " AND D.FOLIO_COT IS NOT NULL \n"
                          "AND (D.FOLIO_OC = '' OR D.FOLIO_OC IS NULL)\n"
                          "GROUP BY D.FOLIO_COT");
}

QString quotationGuard()
{
    // Returns FOLIO_OC for every line of the order under this quotation; the caller looks for any
    // value that isEmpty rejects.
    return QStringLiteral("SELECT A.FOLIO_OC \n"
                          "FROM DORVA_SERVICIOS A \n"
                          "WHERE A.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID \n"
                          "AND A.FOLIO_COT = :FOLIO_COT ");
}

QString salesOrderLastPosition()
{
    // The maximum is taken across every sales order linked to the quotation, so with two sales
    // orders ending at 4 and 6 it gives 6.
    return QStringLiteral("SELECT MAX( D.POSICION)\n"
                          "FROM DOCTOS_VE C\n"
                          "INNER JOIN DOCTOS_VE_LIGAS L ON (C.DOCTO_VE_ID = L.DOCTO_VE_FTE_ID)\n"
                          "INNER JOIN DOCTOS_VE V ON (L.DOCTO_VE_DEST_ID = V.DOCTO_VE_ID AND V.TIPO_DOCTO = 'P')\n"
                          "INNER JOIN DOCTOS_VE_DET D ON (V.DOCTO_VE_ID = D.DOCTO_VE_ID)\n"
                          "WHERE C.FOLIO = :FOLIO AND C.TIPO_DOCTO = 'C' ");
}

QString salesOrderLineAt()
{
    // Several linked sales orders can return several rows for one position; the caller reads only
    // the first.
    return QStringLiteral(
        "SELECT D.POSICION, V.FOLIO, D.ARTICULO_ID, D.UNIDADES, D.PRECIO_UNITARIO, D.PRECIO_TOTAL_NETO\n"
        "FROM DOCTOS_VE C\n"
        "INNER JOIN DOCTOS_VE_LIGAS L ON (C.DOCTO_VE_ID = L.DOCTO_VE_FTE_ID)\n"
        "INNER JOIN DOCTOS_VE V ON (L.DOCTO_VE_DEST_ID = V.DOCTO_VE_ID AND V.TIPO_DOCTO = 'P')\n"
        "INNER JOIN DOCTOS_VE_DET D ON (V.DOCTO_VE_ID = D.DOCTO_VE_ID)\n"
        "WHERE C.FOLIO = :FOLIO AND C.TIPO_DOCTO = 'C' AND D.POSICION = :POSICION ");
}

QString quotedOrderLineAt()
{
    // Column order matters: the caller reads ARTICULO_ID, SERVICIO_ID and CANTIDAD by index 0 to 2
    // and IMPORTE_TOTAL by index 5.
    return QStringLiteral(
        "SELECT S.ARTICULO_ID, S.SERVICIO_ID, S.CANTIDAD, S.COSTO, S.POSICION_COT, S.IMPORTE_TOTAL \n"
        "FROM DORVA_SERVICIOS S\n"
        "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID\n"
        "AND S.FOLIO_COT = :FOLIO_COT AND S.POSICION_COT = :POSICION_COT ");
}

QString updateQuotedLine()
{
    // Resets MARGEN to 0 while writing the new quantity, amount and cost.
    return QStringLiteral("UPDATE DORVA_SERVICIOS E SET E.CANTIDAD = :CANTIDAD, E.MARGEN = 0, \n"
                          "E.IMPORTE_TOTAL = :IMPORTE_TOTAL, COSTO = :COSTO  WHERE E.SERVICIO_ID = :SERVICIO_ID ");
}

QString updateQuotedLineArticle()
{
    // Same as updateQuotedLine, plus the article.
    return QStringLiteral("UPDATE DORVA_SERVICIOS E SET E.CANTIDAD = :CANTIDAD, E.MARGEN = 0, "
                          "E.ARTICULO_ID = :ARTICULO_ID, E.IMPORTE_TOTAL = :IMPORTE_TOTAL, COSTO = :COSTO  "
                          "WHERE E.SERVICIO_ID = :SERVICIO_ID");
}

QString statusToQuotation()
{
    // Sets the whole order's status, not the line's.
    return QStringLiteral("UPDATE DORVA_ORDENES_SERVICIOS S\n"
                          "SET S.ESTATUS = 'COTIZACION' \n"
                          "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID");
}

QString insertOrderLine()
{
    // Twenty columns. The two synchronisers clear every parameter to NULL first and set neither
    // TIEMPO_ESTIMADO, ULT_MODIF_COT nor ULT_MODIF_OC, so those stay NULL.
    return QStringLiteral("INSERT INTO DORVA_SERVICIOS(SERVICIO_ID, ORDEN_SERVICIO_ID,ARTICULO_ID,MECANICO_ID,\n"
                          "CANTIDAD,COSTO,MARGEN,IMPORTE_TOTAL,PROVEEDOR_ID,TIEMPO_ESTIMADO,REVISION,GEN_COT,\n"
                          "GEN_CM,CANTIDAD_INI,FOLIO_COT,ULT_MODIF_COT,FOLIO_OC,ULT_MODIF_OC,POSICION_COT,\n"
                          "POSICION_OC)\n"
                          "VALUES( :SERVICIO_ID,:ORDEN_SERVICIO_ID,:ARTICULO_ID,:MECANICO_ID, :CANTIDAD,\n"
                          ":COSTO,:MARGEN,:IMPORTE_TOTAL,:PROVEEDOR_ID,:TIEMPO_ESTIMADO,:REVISION,:GEN_COT,\n"
                          ":GEN_CM,:CANTIDAD_INI,:FOLIO_COT,:ULT_MODIF_COT,:FOLIO_OC,:ULT_MODIF_OC,:POSICION_COT,\n"
                          ":POSICION_OC)");
}

QString quotedLastPosition()
{
    // NULL when no line of the order carries this quotation folio.
    return QStringLiteral("SELECT MAX(S.POSICION_COT) FROM DORVA_SERVICIOS S\n"
                          "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID\n"
                          "AND S.FOLIO_COT = :FOLIO_COT");
}

// --- older orders -----------------------------------------------------------------

QString salesOrderNetTotal() { return QStringLiteral("EXECUTE PROCEDURE CALC_TOTALES_DOCTO_VE(:DOCTO_VE_ID, 'S') "); }

QString orderLineSums()
{
    // With no lines, each SUM is NULL rather than 0.
    return QStringLiteral("SELECT SUM(S.CANTIDAD) CANTIDAD, SUM(S.COSTO) COSTO, SUM(S.IMPORTE_TOTAL) IMPORTE_TOTAL\n"
                          "FROM DORVA_SERVICIOS S\n"
                          "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID");
}

// What the import takes from the order record: its quotation and mechanic.
QString orderQuotationAndMechanic()
{
    return QStringLiteral("SELECT FOLIO_COTIZACION, MECANICO_ID FROM DORVA_ORDENES_SERVICIOS "
                          "WHERE ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID");
}

// The editor's sales-order lookup: one row per sales-order line.
QString salesOrderLines()
{
    // D.* returns every detail column after the four named ones.
    return QStringLiteral("SELECT C.DOCTO_VE_ID ID_COT, P.FOLIO, P.DOCTO_VE_ID, P.FECHA_HORA_CREACION FECHA, D.*\n"
                          "FROM DOCTOS_VE C\n"
                          "INNER JOIN DOCTOS_VE_LIGAS L ON (C.DOCTO_VE_ID = L.DOCTO_VE_FTE_ID)\n"
                          "INNER JOIN DOCTOS_VE P ON (L.DOCTO_VE_DEST_ID = P.DOCTO_VE_ID AND P.TIPO_DOCTO = 'P')\n"
                          "INNER JOIN DOCTOS_VE_DET D ON (P.DOCTO_VE_ID = D.DOCTO_VE_ID)\n"
                          "WHERE C.FOLIO = :FOLIO_COTIZACION AND C.TIPO_DOCTO = 'C'");
}

QString deleteUnboughtLines()
{
    // Deletes only lines with GEN_CM 'N'; lines added by purchase synchronisation carry 'S' and
    // remain.
    return QStringLiteral("DELETE FROM DORVA_SERVICIOS WHERE ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID AND GEN_CM = 'N'  ");
}

QString insertImportedLine()
{
    // Leaves the folio and position columns NULL, so an imported line is tied to no quotation or
    // purchase order.
    return QStringLiteral("INSERT INTO DORVA_SERVICIOS(SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, CANTIDAD, "
                          "CANTIDAD_INI, COSTO, MARGEN, IMPORTE_TOTAL, MECANICO_ID, GEN_COT)\n"
                          "VALUES (:SERVICIO_ID, :ORDEN_SERVICIO_ID, :ARTICULO_ID, :CANTIDAD, :CANTIDAD_INI, :COSTO, "
                          ":MARGEN, :IMPORTE_TOTAL, :MECANICO_ID, :GEN_COT)");
}

// --- the price check ----------------------------------------------------------------

// A line with 0 units has no unit price: NULLIF keeps the division from
// failing the whole check, and the line is left out of it.
QString salePrices()
{
    // Inner joins drop any order line whose quotation folio and position do not reach a linked
    // sales-order line. One row comes back per such link, with the sales price as net total over
    // units, e.g. 150 over 3 gives 50.
    return QStringLiteral(
        "SELECT A.FOLIO_COT, A.FOLIO_OC, A.POSICION_COT, PP.FOLIO PEDIDO,\n"
        "A.POSICION_OC, A.ARTICULO_ID, A.COSTO, (P.PRECIO_TOTAL_NETO / NULLIF(P.UNIDADES, 0)) PRECIO ,\n"
        "ART.NOMBRE\n"
        "FROM DORVA_SERVICIOS A\n"
        "INNER JOIN ARTICULOS ART ON (A.ARTICULO_ID = ART.ARTICULO_ID)\n"
        "INNER JOIN DOCTOS_VE V ON (A.FOLIO_COT = V.FOLIO AND V.TIPO_DOCTO = 'C')\n"
        "INNER JOIN DOCTOS_VE_DET VD ON (V.DOCTO_VE_ID = VD.DOCTO_VE_ID AND A.POSICION_COT = VD.POSICION )\n"
        "INNER JOIN DOCTOS_VE_LIGAS L ON (L.DOCTO_VE_FTE_ID = V.DOCTO_VE_ID)\n"
        "INNER JOIN DOCTOS_VE_LIGAS_DET LD ON (L.DOCTO_VE_LIGA_ID = LD.DOCTO_VE_LIGA_ID AND LD.DOCTO_VE_DET_FTE_ID = "
        "VD.DOCTO_VE_DET_ID)\n"
        "INNER JOIN DOCTOS_VE_DET P ON (LD.DOCTO_VE_DET_DEST_ID = P.DOCTO_VE_DET_ID)\n"
        "INNER JOIN DOCTOS_VE PP ON (P.DOCTO_VE_ID = PP.DOCTO_VE_ID)\n"
        "WHERE A.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID ");
}

QString purchasePrices()
{
    // One row per purchase document linked from the purchase order's line at :POSICION_OC, with
    // that document's unit price.
    return QStringLiteral(
        "SELECT R.FOLIO, R.TIPO_DOCTO,  (RD.PRECIO_TOTAL_NETO/ NULLIF(RD.UNIDADES, 0)) PRECIO\n"
        "FROM DOCTOS_CM CM\n"
        "INNER JOIN DOCTOS_CM_DET D ON (CM.DOCTO_CM_ID = D.DOCTO_CM_ID)\n"
        "INNER JOIN DOCTOS_CM_LIGAS L ON (CM.DOCTO_CM_ID = L.DOCTO_CM_FTE_ID)\n"
        "INNER JOIN DOCTOS_CM_LIGAS_DET LD ON (L.DOCTO_CM_LIGA_ID = LD.DOCTO_CM_LIGA_ID AND D.DOCTO_CM_DET_ID = "
        "LD.DOCTO_CM_DET_FTE_ID)\n"
        "INNER JOIN DOCTOS_CM R ON (L.DOCTO_CM_DEST_ID  = R.DOCTO_CM_ID )\n"
        "INNER JOIN DOCTOS_CM_DET RD ON (R.DOCTO_CM_ID = RD.DOCTO_CM_ID AND LD.DOCTO_CM_DET_DEST_ID = "
        "RD.DOCTO_CM_DET_ID  )\n"
        "WHERE CM.FOLIO = :FOLIO_OC AND CM.TIPO_DOCTO = 'O' AND D.POSICION = :POSICION_OC");
}

// --- purchase orders and receptions ---------------------------------------------------

QString purchaseOrderFolios()
{
    // Each purchase folio comes back once; run reads only column 0.
    return QStringLiteral("SELECT D.FOLIO_OC,E.ORDEN_SERVICIO_ID\n"
                          "FROM DORVA_ORDENES_SERVICIOS E\n"
                          "LEFT JOIN DORVA_SERVICIOS D ON (E.ORDEN_SERVICIO_ID = D.ORDEN_SERVICIO_ID)\n"
                          "WHERE E.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID AND D.FOLIO_OC IS NOT NULL\n"
                          "GROUP BY D.FOLIO_OC,E.ORDEN_SERVICIO_ID");
}

QString purchaseOrderStatus()
{
    // The caller trims the value and compares it with "C".
    return QStringLiteral("SELECT  C.ESTATUS\n"
                          "FROM DOCTOS_CM C \n"
                          "WHERE C.FOLIO = :FOLIO AND C.TIPO_DOCTO = 'O' ");
}

QString purchaseOrderReceived()
{
    // Any destination document linked from the purchase order gives a row; the caller treats the
    // first non-empty folio as a reception.
    return QStringLiteral("SELECT  D.FOLIO FROM DOCTOS_CM C\n"
                          "INNER JOIN DOCTOS_CM_LIGAS L ON ( L.DOCTO_CM_FTE_ID = C.DOCTO_CM_ID)\n"
                          "INNER JOIN DOCTOS_CM D ON (D.DOCTO_CM_ID = L.DOCTO_CM_DEST_ID)\n"
                          "WHERE C.FOLIO = :FOLIO AND C.TIPO_DOCTO = 'O' ");
}

QString purchaseOrderLastPosition()
{
    // NULL when the purchase order has no lines or does not exist, which the caller reads as 0.
    return QStringLiteral("SELECT  MAX(CD.POSICION)\n"
                          "FROM DOCTOS_CM C \n"
                          "INNER JOIN DOCTOS_CM_DET CD ON (C.DOCTO_CM_ID = CD.DOCTO_CM_ID) \n"
                          "WHERE C.FOLIO = :FOLIO AND C.TIPO_DOCTO = 'O' ");
}

QString purchaseLineAt()
{
    // Indexes 3, 4, 6, 7 and 9 are what purchaseLine reads, so these columns must keep their
    // places.
    return QStringLiteral("SELECT CD.DOCTO_CM_ID, CD.DOCTO_CM_DET_ID, CD.POSICION,  CD.ARTICULO_ID, CD.UNIDADES, \n"
                          "CD.PRECIO_UNITARIO, CD.PRECIO_TOTAL_NETO, C.PROVEEDOR_ID,CD.DOCTO_CM_DET_ID, "
                          "CD.CLAVE_ARTICULO \n"
                          "FROM DOCTOS_CM C \n"
                          "INNER JOIN DOCTOS_CM_DET CD ON (C.DOCTO_CM_ID = CD.DOCTO_CM_ID) \n"
                          "WHERE C.FOLIO = :FOLIO AND C.TIPO_DOCTO = 'O' \n"
                          "AND CD.POSICION = :POSICION ");
}

QString boughtOrderLineAt()
{
    // PROVEEDOR_ID must stay at index 9, where orderLine reads it.
    return QStringLiteral("SELECT S.ARTICULO_ID, S.SERVICIO_ID, S.CANTIDAD, S.COSTO, S.POSICION_OC, S.IMPORTE_TOTAL, \n"
                          "S.MECANICO_ID, S.FOLIO_COT, S.POSICION_COT, S.PROVEEDOR_ID FROM DORVA_SERVICIOS S\n"
                          "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID\n"
                          "AND S.FOLIO_OC = :FOLIO_OC AND S.POSICION_OC = :POSICION_OC ");
}

// The same without the supplier: the template line and the second pass.
QString boughtOrderLineNoSupplier()
{
    return QStringLiteral("SELECT S.ARTICULO_ID, S.SERVICIO_ID, S.CANTIDAD, S.COSTO, S.POSICION_OC, S.IMPORTE_TOTAL, \n"
                          "S.MECANICO_ID, S.FOLIO_COT, S.POSICION_COT FROM DORVA_SERVICIOS S\n"
                          "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID\n"
                          "AND S.FOLIO_OC = :FOLIO_OC AND S.POSICION_OC = :POSICION_OC ");
}

QString salesLineOfOrderLine()
{
    // Pairs a quotation position with the detail line at that position in each sales order linked
    // to the quotation.
    return QStringLiteral("SELECT D.DOCTO_VE_DET_ID, D.DOCTO_VE_ID \n"
                          "FROM DOCTOS_VE C\n"
                          "INNER JOIN DOCTOS_VE_LIGAS L ON (C.DOCTO_VE_ID = L.DOCTO_VE_FTE_ID)\n"
                          "INNER JOIN DOCTOS_VE V ON (L.DOCTO_VE_DEST_ID = V.DOCTO_VE_ID AND V.TIPO_DOCTO = 'P')\n"
                          "INNER JOIN DOCTOS_VE_DET D ON (V.DOCTO_VE_ID = D.DOCTO_VE_ID)\n"
                          "WHERE C.FOLIO = :FOLIO AND C.TIPO_DOCTO = 'C' AND D.POSICION = :POSICION ");
}

QString salesOrderOfQuotation()
{
    // Without a position filter this returns every line of every linked sales order; addLine reads
    // DOCTO_VE_ID from the first row only.
    return QStringLiteral("SELECT D.DOCTO_VE_DET_ID, D.DOCTO_VE_ID \n"
                          "FROM DOCTOS_VE C\n"
                          "INNER JOIN DOCTOS_VE_LIGAS L ON (C.DOCTO_VE_ID = L.DOCTO_VE_FTE_ID)\n"
                          "INNER JOIN DOCTOS_VE V ON (L.DOCTO_VE_DEST_ID = V.DOCTO_VE_ID AND V.TIPO_DOCTO = 'P')\n"
                          "INNER JOIN DOCTOS_VE_DET D ON (V.DOCTO_VE_ID = D.DOCTO_VE_ID)\n"
                          "WHERE C.FOLIO = :FOLIO AND C.TIPO_DOCTO = 'C'  ");
}

QString updateSupplier()
{
    // Changes only the supplier; quantities and amounts stay.
    return QStringLiteral("UPDATE DORVA_SERVICIOS SET PROVEEDOR_ID = :PROVEEDOR_ID\n"
                          "WHERE SERVICIO_ID = :SERVICIO_ID");
}

QString deleteSalesLine()
{
    // Deletes the detail row only; the sales order's totals are left as they were.
    return QStringLiteral("DELETE FROM DOCTOS_VE_DET D WHERE D.DOCTO_VE_DET_ID = :DOCTO_VE_DET_ID");
}

QString updateBoughtArticle()
{
    // Changes only the article, so quantity, cost and amount stay.
    return QStringLiteral("UPDATE DORVA_SERVICIOS E SET E.ARTICULO_ID = :ARTICULO_ID WHERE E.SERVICIO_ID = :SERVICIO_ID");
}

QString updateSalesLineArticle()
{
    // The article key is written together with the article id.
    return QStringLiteral("UPDATE DOCTOS_VE_DET E SET E.ARTICULO_ID = :ARTICULO_ID, E.CLAVE_ARTICULO = :CLAVE_ARTICULO "
                          "WHERE E.DOCTO_VE_DET_ID = :DOCTO_VE_DET_ID");
}

QString salesLastPosition()
{
    // Read after a line is added to take its position; NULL for a sales order without lines.
    return QStringLiteral("SELECT MAX(POSICION)\n"
                          "FROM DOCTOS_VE_DET\n"
                          "WHERE DOCTO_VE_ID = :DOCTO_VE_ID");
}

QString boughtLastPosition()
{
    // Not filtered by order, so it spans every order's lines with this purchase folio; the
    // per-position lookups do filter by order.
    return QStringLiteral("SELECT MAX(POSICION_OC)\n"
                          "FROM DORVA_SERVICIOS \n"
                          "WHERE FOLIO_OC = :FOLIO_OC ");
}

} // namespace vx::orders::sync::sql
