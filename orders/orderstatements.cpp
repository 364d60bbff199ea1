/*
 * Holds the order editor's fixed SQL text, one function per statement, together with
 * configureOrderRecord, which installs the order record's select, insert, update, delete and
 * refresh statements, its display formats and a default. Parameters carry the column names. The
 * update and delete find the row through an OLD_ prefixed key, while the selects bind
 * ORDEN_SERVICIO_ID, FOLIO_COTIZACION, FOLIO_PEDIDO, CLIENTE_ID or NOMBRE. The editor binds
 * ORDEN_SERVICIO_ID on the order record and its line lists, so one id drives every order-scoped
 * read.
 */
#include "orderstatements.h"

#include "data/dataset.h"

namespace vx::orders::sql {

QString orderSelect()
{
    // Left joins keep the order row when its customer is null or lacks a principal address, free
    // fields or key. The email is also given as CORREO.
    return QStringLiteral(
        "SELECT OS.*, D.*,D.EMAIL CORREO, DD.*, GCC.CLAVE_CLIENTE\n"
        "FROM DORVA_ORDENES_SERVICIOS OS\n"
        "LEFT JOIN DIRS_CLIENTES D ON (OS.CLIENTE_ID = D.CLIENTE_ID AND D.ES_DIR_PPAL= 'S')\n"
        "LEFT JOIN LIBRES_CLIENTES DD ON (OS.CLIENTE_ID = DD.CLIENTE_ID)\n"
        "LEFT JOIN GET_CLAVE_CLI(OS.CLIENTE_ID) GCC ON (OS.CLIENTE_ID = GCC.CLIENTE_ID)\n"
        "WHERE OS.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID");
}

QString orderInsert()
{
    // FECHA is not a parameter: the literal 'NOW' stores the server's time at insert.
    return QStringLiteral(
        "INSERT INTO DORVA_ORDENES_SERVICIOS(\n"
        "  ORDEN_SERVICIO_ID, FECHA, FOLIO, FECHA_HORA_RECEPCION, CLIENTE_ID, MARCA, TIPO, ANNO, PLACAS,\n"
        "  VEHICULO, KILOMETRAJE, IMPRESO, OBSERVACIONES, OBSERVACIONES_MECANICO, ESTATUS, COND_PAGO_ID,\n"
        "  FECHA_HORA_ASIGNACION, MECANICO_ID, FECHA_HORA_COTIZACION, FOLIO_COTIZACION, FECHA_HORA_CREA_PED,\n"
        "  FECHA_HORA_OC, COLOR, CLASIFICACION, FECHA_HORA_CIERRE_OS, TIEMPO_ENTREGA, VENDEDOR_ID,\n"
        "  OBSERVACIONES_TRABAJO, TIEMPO_TOTAL_RESTA)\n"
        "VALUES(\n"
        "  :ORDEN_SERVICIO_ID, 'NOW', :FOLIO, :FECHA_HORA_RECEPCION, :CLIENTE_ID, :MARCA, :TIPO, :ANNO, :PLACAS,\n"
        "  :VEHICULO, :KILOMETRAJE, :IMPRESO, :OBSERVACIONES, :OBSERVACIONES_MECANICO, :ESTATUS, :COND_PAGO_ID,\n"
        "  :FECHA_HORA_ASIGNACION, :MECANICO_ID, :FECHA_HORA_COTIZACION, :FOLIO_COTIZACION, :FECHA_HORA_CREA_PED,\n"
        "  :FECHA_HORA_OC, :COLOR, :CLASIFICACION, :FECHA_HORA_CIERRE_OS, :TIEMPO_ENTREGA, :VENDEDOR_ID,\n"
        "  :OBSERVACIONES_TRABAJO, :TIEMPO_TOTAL_RESTA)");
}

// TIEMPO_TOTAL_RESTA is left out: only the work-status save writes it, with
// its own statement, and a header post must not put back an older value.
QString orderUpdate()
{
    // The key is used only in the WHERE, through the OLD_ parameter, so a post never changes the
    // order id.
    return QStringLiteral(
        "UPDATE DORVA_ORDENES_SERVICIOS SET\n"
        "  FECHA = :FECHA, FOLIO = :FOLIO, FECHA_HORA_RECEPCION = :FECHA_HORA_RECEPCION,\n"
        "  CLIENTE_ID = :CLIENTE_ID, MARCA = :MARCA, TIPO = :TIPO, ANNO = :ANNO, PLACAS = :PLACAS,\n"
        "  VEHICULO = :VEHICULO, KILOMETRAJE = :KILOMETRAJE, IMPRESO = :IMPRESO,\n"
        "  OBSERVACIONES = :OBSERVACIONES, OBSERVACIONES_MECANICO = :OBSERVACIONES_MECANICO,\n"
        "  ESTATUS = :ESTATUS, COND_PAGO_ID = :COND_PAGO_ID, FECHA_HORA_ASIGNACION = :FECHA_HORA_ASIGNACION,\n"
        "  MECANICO_ID = :MECANICO_ID, FECHA_HORA_COTIZACION = :FECHA_HORA_COTIZACION,\n"
        "  FOLIO_COTIZACION = :FOLIO_COTIZACION, FECHA_HORA_CREA_PED = :FECHA_HORA_CREA_PED,\n"
        "  FECHA_HORA_OC = :FECHA_HORA_OC, COLOR = :COLOR, CLASIFICACION = :CLASIFICACION,\n"
        "  FECHA_HORA_CIERRE_OS = :FECHA_HORA_CIERRE_OS, TIEMPO_ENTREGA = :TIEMPO_ENTREGA,\n"
        "  VENDEDOR_ID = :VENDEDOR_ID, OBSERVACIONES_TRABAJO = :OBSERVACIONES_TRABAJO\n"
        "WHERE\n"
        "  ORDEN_SERVICIO_ID = :OLD_ORDEN_SERVICIO_ID");
}

QString orderDelete()
{
    // Deletes by the key as it was read.
    return QStringLiteral(
        "DELETE FROM DORVA_ORDENES_SERVICIOS\n"
        "WHERE\n"
        "  ORDEN_SERVICIO_ID = :OLD_ORDEN_SERVICIO_ID");
}

QString customersByName()
{
    // The left join gives one row per key a customer has, or a single row with a null key when it
    // has none.
    return QStringLiteral(
        "SELECT C.CLAVE_CLIENTE, CLI.CLIENTE_ID, CLI.NOMBRE\n"
        "FROM CLIENTES CLI\n"
        "LEFT JOIN CLAVES_CLIENTES C ON (CLI.CLIENTE_ID = C.CLIENTE_ID)\n"
        "ORDER BY CLI.NOMBRE");
}

QString customersByKey()
{
    // Customers without a key are dropped, so the key lookup lists only rows it can show.
    return QStringLiteral(
        "SELECT C.CLAVE_CLIENTE, CLI.CLIENTE_ID, CLI.NOMBRE\n"
        "FROM CLIENTES CLI\n"
        "LEFT JOIN CLAVES_CLIENTES C ON (CLI.CLIENTE_ID = C.CLIENTE_ID)\n"
        "WHERE C.CLAVE_CLIENTE IS NOT NULL\n"
        "ORDER BY C.CLAVE_CLIENTE");
}

QString paymentConditions()
{
    // Ordered by name, the column the condition lookup shows.
    return QStringLiteral(
        "SELECT FC.NOMBRE, FC.COND_PAGO_ID\n"
        "FROM  CONDICIONES_PAGO  FC\n"
        "ORDER BY FC.NOMBRE");
}

QString sellers()
{
    return QStringLiteral(
        "SELECT VENDEDOR_ID,NOMBRE\n"
        "FROM VENDEDORES\n"
        "ORDER BY NOMBRE");
}

QString articlesByName()
{
    // Ordered by name, as the article lookup shows it.
    return QStringLiteral(
        "SELECT ART.NOMBRE, ART.ARTICULO_ID\n"
        "FROM ARTICULOS ART\n"
        "ORDER BY ART.NOMBRE");
}

QString articleKeys()
{
    // Ordered by key, as the article key lookup shows it.
    return QStringLiteral(
        "SELECT CLAVE_ARTICULO, ARTICULO_ID\n"
        "FROM CLAVES_ARTICULOS\n"
        "ORDER BY CLAVE_ARTICULO");
}

QString mechanics()
{
    // Every column is selected, so any mechanic field is available to the lists without changing
    // this text.
    return QStringLiteral(
        "SELECT *\n"
        "FROM DORVA_MECANICOS\n"
        "ORDER BY NOMBRE");
}

QString suppliers()
{
    // Every column is selected, so any supplier field is available to the lists without changing
    // this text.
    return QStringLiteral(
        "SELECT *\n"
        "FROM PROVEEDORES\n"
        "ORDER BY NOMBRE");
}

QString conditionByName()
{
    // Matches the name exactly, as typed or shown.
    return QStringLiteral("SELECT COND_PAGO_ID, NOMBRE FROM CONDICIONES_PAGO WHERE NOMBRE = :NOMBRE");
}

QString customerData()
{
    // The same joins as orderSelect, keyed on the customer instead of the order. It adds the
    // customer's condition id and, as CONDICION_PAGO, its name; both are null when the customer
    // has none.
    return QStringLiteral(
        "SELECT D.*, DD.*, GCC.CLAVE_CLIENTE, C.COND_PAGO_ID, CP.NOMBRE CONDICION_PAGO\n"
        "FROM CLIENTES C\n"
        "LEFT JOIN DIRS_CLIENTES D ON (C.CLIENTE_ID = D.CLIENTE_ID AND D.ES_DIR_PPAL= 'S')\n"
        "LEFT JOIN LIBRES_CLIENTES DD ON (C.CLIENTE_ID = DD.CLIENTE_ID)\n"
        "LEFT JOIN GET_CLAVE_CLI(C.CLIENTE_ID) GCC ON (C.CLIENTE_ID = GCC.CLIENTE_ID)\n"
        "LEFT JOIN CONDICIONES_PAGO CP ON (C.COND_PAGO_ID = CP.COND_PAGO_ID)\n"
        "WHERE C.CLIENTE_ID=:CLIENTE_ID");
}

// The new id is read from its DOCTO_ID output.
QString newOrderId() { return QStringLiteral("EXECUTE PROCEDURE GEN_DOCTO_ID"); }

QString salesOrder()
{
    // Goes from the quotation (type 'C') with the given folio, through the link table, to its
    // sales orders (type 'P'). Inner joins return one row per detail line, so a sales order with
    // no lines gives no rows. ID_COT is the quotation's id, and FECHA is the sales order's
    // creation time.
    return QStringLiteral(
        "SELECT C.DOCTO_VE_ID ID_COT, P.FOLIO, P.DOCTO_VE_ID, P.FECHA_HORA_CREACION FECHA, D.*\n"
        "FROM DOCTOS_VE C\n"
        "INNER JOIN DOCTOS_VE_LIGAS L ON (C.DOCTO_VE_ID = L.DOCTO_VE_FTE_ID)\n"
        "INNER JOIN DOCTOS_VE P ON (L.DOCTO_VE_DEST_ID = P.DOCTO_VE_ID AND P.TIPO_DOCTO = 'P')\n"
        "INNER JOIN DOCTOS_VE_DET D ON (P.DOCTO_VE_ID = D.DOCTO_VE_ID)\n"
        "WHERE C.FOLIO = :FOLIO_COTIZACION AND C.TIPO_DOCTO = 'C'");
}

QString salesOrderLinks()
{
    // Counts the purchase-order rows that tie this order to one sales order folio; zero lets the
    // opening import that sales order.
    return QStringLiteral(
        "SELECT COUNT(*)\n"
        "FROM DORVA_OC S\n"
        "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID AND S.FOLIO_PEDIDO = :FOLIO_PEDIDO");
}

QString pendingPurchaseOrders()
{
    // Counts the order's purchase-order rows whose purchase document of type 'O' has status 'P'. A
    // row with no matching document is not counted, since the WHERE tests its status.
    return QStringLiteral(
        "SELECT COUNT(A.OC_ID) TOTAL FROM DORVA_OC A\n"
        "LEFT JOIN DOCTOS_CM C ON (A.FOLIO_OC = C.FOLIO AND C.TIPO_DOCTO = 'O')\n"
        "WHERE A.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID AND C.ESTATUS = 'P'  AND C.ESTATUS <> 'C'");
}

QString latestReception()
{
    // Gives the latest creation time among documents linked from the order's purchase orders. MAX
    // always returns one row, null when nothing is linked.
    return QStringLiteral(
        "SELECT  MAX(D.FECHA_HORA_CREACION) FECHA FROM DORVA_OC A\n"
        "LEFT JOIN DOCTOS_CM C ON (A.FOLIO_OC = C.FOLIO AND C.TIPO_DOCTO = 'O')\n"
        "LEFT JOIN DOCTOS_CM_LIGAS L ON (C.DOCTO_CM_ID = L.DOCTO_CM_FTE_ID)\n"
        "LEFT JOIN DOCTOS_CM D ON (L.DOCTO_CM_DEST_ID = D.DOCTO_CM_ID)\n"
        "WHERE A.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID");
}

QString workStatusLines()
{
    // Names of the article, mechanic and supplier are joined in for display. Lines come in
    // SERVICIO_ID order.
    return QStringLiteral(
        "SELECT S.*, A.NOMBRE, M.NOMBRE MECANICO, CLA.CLAVE_ARTICULO, P.NOMBRE PROVEEDOR\n"
        "FROM DORVA_SERVICIOS S\n"
        "LEFT JOIN ARTICULOS A ON (S.ARTICULO_ID = A.ARTICULO_ID)\n"
        "LEFT JOIN DORVA_MECANICOS M ON (S.MECANICO_ID=M.MECANICO_ID)\n"
        "LEFT JOIN GET_CLAVE_ART(S.ARTICULO_ID) CLA ON (S.ARTICULO_ID = CLA.ARTICULO_ID)\n"
        "LEFT JOIN PROVEEDORES P ON (S.PROVEEDOR_ID = P.PROVEEDOR_ID)\n"
        "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID\n"
        "ORDER BY S.SERVICIO_ID");
}

QString workStatusLineUpdate()
{
    // Writes only the mechanic, the estimated time and the review flag.
    return QStringLiteral(
        "UPDATE DORVA_SERVICIOS\n"
        "SET\n"
        "MECANICO_ID = :MECANICO_ID,\n"
        "TIEMPO_ESTIMADO = :TIEMPO_ESTIMADO,\n"
        "REVISION = :REVISION\n"
        "WHERE\n"
        "SERVICIO_ID = :OLD_SERVICIO_ID");
}

// The line as the list reads it, by its key.
QString workStatusLineRefresh()
{
    return QStringLiteral(
        "SELECT S.*, A.NOMBRE, M.NOMBRE MECANICO, CLA.CLAVE_ARTICULO, P.NOMBRE PROVEEDOR\n"
        "FROM DORVA_SERVICIOS S\n"
        "LEFT JOIN ARTICULOS A ON (S.ARTICULO_ID = A.ARTICULO_ID)\n"
        "LEFT JOIN DORVA_MECANICOS M ON (S.MECANICO_ID=M.MECANICO_ID)\n"
        "LEFT JOIN GET_CLAVE_ART(S.ARTICULO_ID) CLA ON (S.ARTICULO_ID = CLA.ARTICULO_ID)\n"
        "LEFT JOIN PROVEEDORES P ON (S.PROVEEDOR_ID = P.PROVEEDOR_ID)\n"
        "WHERE S.SERVICIO_ID = :SERVICIO_ID");
}

// Exact match on the name; the mechanic id is the only column returned.
QString mechanicByName() { return QStringLiteral("SELECT M.MECANICO_ID  FROM DORVA_MECANICOS M WHERE M.NOMBRE = :NOMBRE"); }

QString openTimes()
{
    // Returns only lines whose REVISION is 'N'.
    return QStringLiteral(
        "SELECT S.TIEMPO_ESTIMADO\n"
        "FROM DORVA_SERVICIOS S\n"
        "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID AND S.REVISION = 'N'");
}

QString amountTotal()
{
    // SUM returns one row, null when the order has no lines.
    return QStringLiteral(
        "SELECT SUM(S.IMPORTE_TOTAL) IMPORTE_TOTAL\n"
        "FROM DORVA_SERVICIOS S\n"
        "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID");
}

QString remainingTimeUpdate()
{
    // Writes only the remaining time, by the order id.
    return QStringLiteral(
        "UPDATE DORVA_ORDENES_SERVICIOS\n"
        "SET TIEMPO_TOTAL_RESTA = :TIEMPO_TOTAL_RESTA\n"
        "WHERE ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID");
}

QString followUp()
{
    // The left join keeps purchase orders that have no matching document, with null status and
    // date.
    return QStringLiteral(
        "SELECT S.*, C.ESTATUS, C.FECHA\n"
        "FROM DORVA_OC S\n"
        "LEFT JOIN DOCTOS_CM C ON (S.FOLIO_OC = C.FOLIO AND C.TIPO_DOCTO = 'O')\n"
        "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID");
}

QString transactionHolder()
{
    // Joins the monitoring tables' transaction to its attachment to get the user name and remote
    // address.
    return QStringLiteral("SELECT A.MON$USER, A.MON$REMOTE_ADDRESS\n"
                          "FROM MON$TRANSACTIONS T\n"
                          "JOIN MON$ATTACHMENTS A ON (A.MON$ATTACHMENT_ID = T.MON$ATTACHMENT_ID)\n"
                          "WHERE T.MON$TRANSACTION_ID = :TRANSACCION");
}

QString lockOrder()
{
    // WITH LOCK takes a row lock in the caller's transaction while selecting only the key.
    return QStringLiteral("SELECT ORDEN_SERVICIO_ID FROM DORVA_ORDENES_SERVICIOS\n"
                          "WHERE ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID WITH LOCK");
}

} // namespace vx::orders::sql

namespace vx::orders {

void configureOrderRecord(data::DataSet& ds)
{
    // The statements are set before any read, so the first open already uses them.
    ds.setSelectSql(sql::orderSelect());
    ds.setInsertSql(sql::orderInsert());
    ds.setUpdateSql(sql::orderUpdate());
    ds.setDeleteSql(sql::orderDelete());
    // After a post the row is read again by its id, with the same select list.
    ds.setRefreshSql(sql::orderSelect());
    // FECHA is shown as a date only, each timestamp column as date and time, and the mileage with
    // thousands separators.
    ds.setDisplayFormat(QStringLiteral("FECHA"), QStringLiteral("dd.mm.yyyy"));
    for (const char* ts : {"FECHA_HORA_RECEPCION", "FECHA_HORA_ASIGNACION", "FECHA_HORA_COTIZACION",
                           "FECHA_HORA_CREA_PED", "FECHA_HORA_OC", "FECHA_HORA_CIERRE_OS"})
        ds.setDisplayFormat(QString::fromLatin1(ts), QStringLiteral("dd.mm.yyyy hh:mm AMPM"));
    ds.setDisplayFormat(QStringLiteral("KILOMETRAJE"), QStringLiteral("#,###"));
    // New rows start with IMPRESO set to 'N', since openNewOrder does not set it.
    ds.setDefault(QStringLiteral("IMPRESO"), QStringLiteral("N"));
}

} // namespace vx::orders
