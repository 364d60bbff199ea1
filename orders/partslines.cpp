/*
 * Keeps the parts-request lines in one data set and writes only their editable columns back. Its
 * SQL adds each line's stock, supplier name and purchase-order delivery times. setUpGrid must run
 * before beforePost can turn a picked supplier name into its id, since it records the list the
 * picker shows. reread reopens the lines and runs a sum query for the footer, and
 * hasReceivedDocument queries the documents linked to a purchase order. Both queries are built on
 * first use and reused across calls.
 */
#include "partslines.h"

#include "data/query.h"
#include "data/transaction.h"
#include "grid/datagrid.h"

namespace vx::orders {

using data::DataSet;

namespace {

const QString kId = QStringLiteral("ORDEN_SERVICIO_ID");
const QString kProveedor = QStringLiteral("PROVEEDOR");
const QString kProveedorId = QStringLiteral("PROVEEDOR_ID");
const QString kNombre = QStringLiteral("NOMBRE");

// Trimmed, so a flag stored with trailing blanks such as "S " still compares equal to "S".
QString flag(const DataSet& ds, const char* column) { return ds.value(QString::fromLatin1(column)).toString().trimmed(); }

} // namespace

PartsLines::PartsLines(data::Transaction& tr) : tr_(tr)
{
    dsOC.setTransaction(&tr_);
    dsOC.setSelectSql(selectSql());
    dsOC.setUpdateSql(updateSql());
    dsOC.setDeleteSql(deleteSql());
    dsOC.setRefreshSql(refreshSql());
    // Another workstation may have stored this row since it was read.
    dsOC.setGuardStoredChanges(true);
    for (const char* amount : {"CANTIDAD_INI", "EXISTENCIA", "CANTIDAD", "IMPORTE_TOTAL"})
        dsOC.setDisplayFormat(QString::fromLatin1(amount), QStringLiteral("#,##0.00"));
    dsOC.setDisplayFormat(QStringLiteral("TIEMPO_ENTREGA"), QStringLiteral("#0.0"));
    dsOC.setDisplayFormat(QStringLiteral("DIFERENCIA"), QStringLiteral("###0"));
    for (const char* ts : {"FECHA_HORA_ENVIO", "FECHA_HORA_RECEPCION", "DEBE_ENTREGAR"})
        dsOC.setDisplayFormat(QString::fromLatin1(ts), QStringLiteral("dd.mm.yyyy hh:mm AMPM"));
    dsOC.setDefault(QStringLiteral("GEN_CM"), QStringLiteral("N"));
    dsOC.setDefault(QStringLiteral("ES_ALMACENABLE"), QStringLiteral("S"));
    dsOC.setDefault(QStringLiteral("MARGEN"), 0.0);
    dsOC.setDefault(QStringLiteral("REVISION"), QStringLiteral("N"));
    // Every store of a line first passes the supplier rules, and their answer decides whether the
    // post goes on.
    dsOC.beforePost = [this](DataSet& ds) { return beforePost(ds); };
}

PartsLines::~PartsLines() = default;

QString PartsLines::selectSql()
{
    // DEBE_ENTREGAR turns the supplier's lead time from minutes into days (/60/24) and adds it to
    // the time the purchase order was sent. DIFERENCIA is the receipt time less that due time,
    // turned back into minutes (*60*24), so it is positive when the receipt came after the due
    // time. Stock is the article's stock in the warehouse named by configuration row -1, as of
    // now. Only sent purchase orders (TIPO_DOCTO 'O', ENVIADO 'S') give delivery times.
    return QStringLiteral(
        "SELECT S.*, A.NOMBRE, P.NOMBRE PROVEEDOR, EX.EXISTENCIA, A.ES_ALMACENABLE, LP.TIEMPO_ENTREGA,\n"
        "CM.FECHA_HORA_ENVIO, REC.FECHA_HORA_CREACION FECHA_HORA_RECEPCION,\n"
        "(CM.FECHA_HORA_ENVIO + ((LP.TIEMPO_ENTREGA / 60)/24)) DEBE_ENTREGAR,\n"
        "((REC.FECHA_HORA_CREACION - (CM.FECHA_HORA_ENVIO + ((LP.TIEMPO_ENTREGA / 60)/24)) ) * 60 * 24) DIFERENCIA\n"
        "FROM DORVA_SERVICIOS S\n"
        "LEFT JOIN ARTICULOS A ON (S.ARTICULO_ID = A.ARTICULO_ID)\n"
        "LEFT JOIN PROVEEDORES P ON (S.PROVEEDOR_ID=P.PROVEEDOR_ID)\n"
        "LEFT JOIN LIBRES_PROVEEDOR LP ON (P.PROVEEDOR_ID = LP.PROVEEDOR_ID)\n"
        "LEFT JOIN DORVA_CONFIGURACION CONF ON (CONF.CONFIGURACION_ID = -1)\n"
        "LEFT JOIN EXIVAL_ART(S.ARTICULO_ID, CONF.ALMACEN_OC,'NOW', 'S') EX ON (EX.ARTICULO_ID=S.ARTICULO_ID)\n"
        "LEFT JOIN DOCTOS_CM CM ON (S.FOLIO_OC = CM.FOLIO AND CM.TIPO_DOCTO = 'O' AND CM.ENVIADO = 'S')\n"
        "LEFT JOIN DOCTOS_CM_LIGAS LIGAS ON (CM.DOCTO_CM_ID = LIGAS.DOCTO_CM_FTE_ID)\n"
        "LEFT JOIN DOCTOS_CM REC ON (LIGAS.DOCTO_CM_DEST_ID = REC.DOCTO_CM_ID)\n"
        "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID\n"
        "ORDER BY S.SERVICIO_ID");
}

// The stored line again, without the delivery columns: they keep what the
// list showed until the whole list is read again.
QString PartsLines::refreshSql()
{
    return QStringLiteral(
        "SELECT S.*, A.NOMBRE, P.NOMBRE PROVEEDOR, EX.EXISTENCIA, LP.TIEMPO_ENTREGA\n"
        "FROM DORVA_SERVICIOS S\n"
        "LEFT JOIN ARTICULOS A ON (S.ARTICULO_ID = A.ARTICULO_ID)\n"
        "LEFT JOIN PROVEEDORES P ON (S.PROVEEDOR_ID=P.PROVEEDOR_ID)\n"
        "LEFT JOIN LIBRES_PROVEEDOR LP ON (P.PROVEEDOR_ID = LP.PROVEEDOR_ID)\n"
        "LEFT JOIN DORVA_CONFIGURACION CONF ON (CONF.CONFIGURACION_ID = -1)\n"
        "LEFT JOIN EXIVAL_ART(S.ARTICULO_ID, CONF.ALMACEN_OC,'NOW', 'S') EX ON (EX.ARTICULO_ID=S.ARTICULO_ID)\n"
        "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID AND S.SERVICIO_ID = :OLD_SERVICIO_ID");
}

QString PartsLines::updateSql()
{
    // Every editable column is written, keyed by the row's old SERVICIO_ID; the joined display
    // columns are not.
    return QStringLiteral(
        "UPDATE DORVA_SERVICIOS SET\n"
        "  ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID, ARTICULO_ID = :ARTICULO_ID, MECANICO_ID = :MECANICO_ID,\n"
        "  CANTIDAD = :CANTIDAD, COSTO = :COSTO, MARGEN = :MARGEN, IMPORTE_TOTAL = :IMPORTE_TOTAL,\n"
        "  PROVEEDOR_ID = :PROVEEDOR_ID, TIEMPO_ESTIMADO = :TIEMPO_ESTIMADO, REVISION = :REVISION,\n"
        "  GEN_COT = :GEN_COT, GEN_CM = :GEN_CM, CANTIDAD_INI = :CANTIDAD_INI\n"
        "WHERE\n"
        "  SERVICIO_ID = :OLD_SERVICIO_ID");
}

QString PartsLines::deleteSql()
{
    return QStringLiteral(
        "DELETE FROM\n"
        "DORVA_SERVICIOS\n"
        "WHERE\n"
        "SERVICIO_ID = :OLD_SERVICIO_ID");
}

QString PartsLines::totalsSql()
{
    return QStringLiteral(
        "SELECT SUM(S.CANTIDAD) CANTIDAD, SUM(S.COSTO) COSTO, SUM(S.IMPORTE_TOTAL) IMPORTE_TOTAL\n"
        "FROM DORVA_SERVICIOS S\n"
        "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID");
}

QString PartsLines::linkedDocumentsSql()
{
    // The folios of the documents that a purchase order ('O') of the given folio links to as their
    // source.
    return QStringLiteral(
        "SELECT  D.FOLIO FROM DOCTOS_CM C\n"
        "INNER JOIN DOCTOS_CM_LIGAS L ON ( L.DOCTO_CM_FTE_ID = C.DOCTO_CM_ID)\n"
        "INNER JOIN DOCTOS_CM D ON (D.DOCTO_CM_ID = L.DOCTO_CM_DEST_ID)\n"
        "WHERE C.FOLIO = :FOLIO AND C.TIPO_DOCTO = 'O' ");
}

void PartsLines::setUpGrid(grid::DataGrid& grid, DataSet& suppliers)
{
    using grid::GridColumn;
    // Kept so that beforePost can find the id of the supplier whose name the picker left in the
    // line.
    suppliers_ = &suppliers;
    grid::Lookup picker;  // dblPROVEEDOR
    picker.title = QStringLiteral("Buscar Proveedor");
    picker.list = &suppliers;
    picker.columns = {{kNombre, QStringLiteral("Nombre"), 50}};
    picker.resultField = kNombre;
    picker.unmatchedClears = true;
    grid.setDataSet(&dsOC);
    // Widths in this grid's characters: amounts, folios and titles whole.
    // Only the supplier is edited; leaving its picker stores the line at once.
    grid.setColumns({
        GridColumn::checkBox(QStringLiteral("GEN_CM"), QStringLiteral("Cm"), 1).readOnly(),
        GridColumn::text(kNombre, QStringLiteral("Artículo"), 25).readOnly(),
        GridColumn::checkBox(QStringLiteral("ES_ALMACENABLE"), QStringLiteral("Alm"), 3).readOnly(),
        GridColumn::text(QStringLiteral("CANTIDAD_INI"), QStringLiteral("Cantidad~Inicial"), 9).readOnly(),
        GridColumn::text(QStringLiteral("EXISTENCIA"), QStringLiteral("Existencia"), 10).readOnly(),
        GridColumn::text(QStringLiteral("CANTIDAD"), QStringLiteral("Cantidad"), 9).readOnly(),
        GridColumn::text(QStringLiteral("IMPORTE_TOTAL"), QStringLiteral("Importe~Total"), 11).readOnly(),
        GridColumn::lookupIn(kProveedor, QStringLiteral("Proveedor"), 25, picker).postingAtOnce(),
        GridColumn::text(QStringLiteral("FOLIO_OC"), QStringLiteral("Orden~Compra"), 13).readOnly(),
        GridColumn::text(QStringLiteral("TIEMPO_ENTREGA"), QStringLiteral("Tiempo~Entrega(min)"), 12).readOnly(),
        GridColumn::text(QStringLiteral("FECHA_HORA_ENVIO"), QStringLiteral("Fecha Hora~Envio"), 20).readOnly(),
        GridColumn::text(QStringLiteral("FECHA_HORA_RECEPCION"), QStringLiteral("Fecha Hora~Recepción"), 20).readOnly(),
        GridColumn::text(QStringLiteral("DEBE_ENTREGAR"), QStringLiteral("Debe entregar"), 20).readOnly(),
        GridColumn::text(QStringLiteral("DIFERENCIA"), QStringLiteral("Diferencia~(min)"), 10).readOnly(),
    });
    // No rows are added or removed from the keyboard here.
    grid.setOptions(grid::DataGrid::Editing | grid::DataGrid::EnterMovesNext | grid::DataGrid::EscapeCancels
                    | grid::DataGrid::RowIndicator | grid::DataGrid::Footer);
    grid.setTitleLines(2);
    grid.setTitleAlignment(Qt::AlignCenter);
}

void PartsLines::reread(const QVariant& orderId)
{
    dsOC.setParam(kId, orderId);
    dsOC.close();
    dsOC.open();
    // The sum query is built on first use and kept for later rereads.
    if (!totals_)
        totals_ = std::make_unique<data::Query>(tr_, totalsSql());
    totals_->setParam(kId, orderId);
    totals_->execute();
    const bool row = totals_->next();
    // With no row, both sums become null QVariants.
    totalCantidad_ = row ? totals_->value(QStringLiteral("CANTIDAD")) : QVariant();
    totalImporte_ = row ? totals_->value(QStringLiteral("IMPORTE_TOTAL")) : QVariant();
    // Closed once read; the next reread executes it again.
    totals_->close();
}

bool PartsLines::beforePost(DataSet& ds)
{
    const QString picked = ds.value(kProveedor).toString();
    const QString genCm = flag(ds, "GEN_CM");
    const QString almacenable = flag(ds, "ES_ALMACENABLE");
    // The rules run in order, and later ones win. A picked name with GEN_CM "N" on a storable
    // article takes that supplier's id. A non-storable article never keeps a supplier. An empty
    // pick with GEN_CM "N" clears the id. With GEN_CM "S" and a name picked, PROVEEDOR_ID keeps
    // what it held. For example, GEN_CM "N", ES_ALMACENABLE "S" and an empty picker: the first
    // rule is skipped and the third clears the id.
    if (!picked.isEmpty() && genCm == QLatin1String("N") && almacenable == QLatin1String("S"))
        ds.setValue(kProveedorId, supplierOfPicker(picked));
    if (almacenable == QLatin1String("N"))
        ds.setValue(kProveedorId, QVariant());
    if (picked.isEmpty() && genCm == QLatin1String("N"))
        ds.setValue(kProveedorId, QVariant());
    // The post is never refused here.
    return true;
}

// The supplier current in the picker's list, as long as it is the one whose
// name the line shows; else the first supplier of that name; else none.
QVariant PartsLines::supplierOfPicker(const QString& name) const
{
    // No list, a closed list or an empty list gives a null id.
    if (!suppliers_ || !suppliers_->isOpen() || suppliers_->isEmpty())
        return {};
    // The current row answers only when its name is the one shown, which tells apart two suppliers
    // of the same name.
    if (suppliers_->currentRow() >= 0 && suppliers_->value(kNombre).toString() == name)
        return suppliers_->value(kProveedorId);
    const int row = suppliers_->findRow(kNombre, name);
    // findRow gives the first row of that name, or a negative index when there is none, which
    // yields a null id.
    return row < 0 ? QVariant() : suppliers_->value(row, suppliers_->columnIndex(kProveedorId));
}

bool PartsLines::hasReceivedDocument(const QString& folioOc)
{
    if (!linked_)
        linked_ = std::make_unique<data::Query>(tr_, linkedDocumentsSql());
    // An empty folio is bound as NULL, which equals no folio, so the answer is false.
    linked_->setParam(QStringLiteral("FOLIO"), folioOc.isEmpty() ? QVariant() : QVariant(folioOc));
    linked_->execute();
    bool found = false;
    // Stops at the first linked document with a non-empty folio; linked documents without a folio
    // do not count.
    while (!found && linked_->next())
        found = !linked_->value(0).toString().isEmpty();
    linked_->close();
    return found;
}

} // namespace vx::orders
