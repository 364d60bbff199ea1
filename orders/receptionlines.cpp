/*
 * Keeps the reception tab's service lines: one data set over DORVA_SERVICIOS with its statements,
 * formats and defaults, the grid columns with an article lookup by key and one by name, and the
 * two hooks run before a line is stored or deleted. Before a line is stored it gets an id from
 * GEN_CATALOGO_ID when it has none, the editor's order id, and the article found by name first,
 * then by key. Picking a key clears the line's name so that the key decides the article. The
 * lookup queries are built on first use and reused.
 */
#include "receptionlines.h"

#include "data/dberror.h"
#include "data/query.h"
#include "data/transaction.h"
#include "dialogs/messagebox.h"
#include "grid/datagrid.h"

namespace vx::orders {

namespace {

const QString kNombre = QStringLiteral("NOMBRE");
const QString kClave = QStringLiteral("CLAVE_ARTICULO");

// Invalid, null and empty text all count as empty; a value of spaces counts as typed text.
bool isEmptyText(const QVariant& v) { return !v.isValid() || v.isNull() || v.toString().isEmpty(); }

// The text is trimmed, so "N " matches "N"; an invalid or null value gives empty text and matches
// no flag.
bool flagIs(const QVariant& v, const char* flag) { return v.toString().trimmed() == QLatin1String(flag); }

} // namespace

ReceptionLines::ReceptionLines(data::Transaction& tr, std::function<int()> orderId, QWidget* parent)
    : tr_(tr), orderId_(std::move(orderId)), parent_(parent)
{
    dsServicios.setTransaction(&tr_);
    // The LEFT JOINs keep a line whose article has no name or no key, with NOMBRE or
    // CLAVE_ARTICULO left null.
    dsServicios.setSelectSql(QStringLiteral(
        "SELECT S.*, A.NOMBRE, G.CLAVE_ARTICULO\n"
        "FROM DORVA_SERVICIOS S\n"
        "LEFT JOIN ARTICULOS A ON (S.ARTICULO_ID = A.ARTICULO_ID)\n"
        "LEFT JOIN GET_CLAVE_ART(S.ARTICULO_ID) G ON (G.ARTICULO_ID = S.ARTICULO_ID)\n"
        "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID\n"
        "ORDER BY S.SERVICIO_ID"));
    // NOMBRE and CLAVE_ARTICULO are only read: the article is stored as ARTICULO_ID, which
    // beforePost sets from them.
    dsServicios.setInsertSql(QStringLiteral(
        "INSERT INTO DORVA_SERVICIOS(\n"
        "  SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, MECANICO_ID, CANTIDAD, COSTO, MARGEN,\n"
        "  IMPORTE_TOTAL, PROVEEDOR_ID, TIEMPO_ESTIMADO, REVISION)\n"
        "VALUES(\n"
        "  :SERVICIO_ID, :ORDEN_SERVICIO_ID, :ARTICULO_ID, :MECANICO_ID, :CANTIDAD, :COSTO, :MARGEN,\n"
        "  :IMPORTE_TOTAL, :PROVEEDOR_ID, :TIEMPO_ESTIMADO, :REVISION)"));
    dsServicios.setUpdateSql(QStringLiteral(
        "UPDATE DORVA_SERVICIOS SET\n"
        "  ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID, ARTICULO_ID = :ARTICULO_ID, MECANICO_ID = :MECANICO_ID,\n"
        "  CANTIDAD = :CANTIDAD, COSTO = :COSTO, MARGEN = :MARGEN, IMPORTE_TOTAL = :IMPORTE_TOTAL,\n"
        "  PROVEEDOR_ID = :PROVEEDOR_ID, TIEMPO_ESTIMADO = :TIEMPO_ESTIMADO, REVISION = :REVISION\n"
        "WHERE\n"
        "  SERVICIO_ID = :OLD_SERVICIO_ID"));
    dsServicios.setDeleteSql(QStringLiteral(
        "DELETE FROM DORVA_SERVICIOS\n"
        "WHERE\n"
        "  SERVICIO_ID = :OLD_SERVICIO_ID"));
    // Reads one line by its id with the same joins as the select, so a stored line shows its name
    // and key again.
    dsServicios.setRefreshSql(QStringLiteral(
        "SELECT S.*, A.NOMBRE, G.CLAVE_ARTICULO\n"
        "FROM DORVA_SERVICIOS S\n"
        "LEFT JOIN ARTICULOS A ON (S.ARTICULO_ID = A.ARTICULO_ID)\n"
        "LEFT JOIN GET_CLAVE_ART(S.ARTICULO_ID) G ON (G.ARTICULO_ID = S.ARTICULO_ID)\n"
        "WHERE S.SERVICIO_ID = :SERVICIO_ID"));
    // Another workstation may have stored this row since it was read.
    dsServicios.setGuardStoredChanges(true);
    // Shown with grouping and two decimals, edited without grouping: 1234.5 shows as 1,234.50 and
    // edits as 1234.50.
    for (const char* money : {"CANTIDAD", "CANTIDAD_INI", "COSTO", "IMPORTE_TOTAL"}) {
        dsServicios.setDisplayFormat(QString::fromLatin1(money), QStringLiteral("#,##0.00"));
        dsServicios.setEditFormat(QString::fromLatin1(money), QStringLiteral("0.00"));
    }
    dsServicios.setDisplayFormat(QStringLiteral("MARGEN"), QStringLiteral("#,##0.000000"));
    dsServicios.setEditFormat(QStringLiteral("MARGEN"), QStringLiteral("0.000000"));
    dsServicios.setDisplayFormat(QStringLiteral("TIEMPO_ESTIMADO"), QStringLiteral("hh:mm"));
    // The rules below look at these the moment a line exists.
    dsServicios.setDefault(QStringLiteral("GEN_COT"), QStringLiteral("N"));
    // beforePost refuses any flag other than "N", empty included, so a new line needs these
    // defaults to be stored at all.
    dsServicios.setDefault(QStringLiteral("GEN_CM"), QStringLiteral("N"));
    dsServicios.setDefault(QStringLiteral("REVISION"), QStringLiteral("N"));
    dsServicios.setDefault(QStringLiteral("MARGEN"), 0.0);
    // The hooks capture this; dsServicios is a member, so it goes with the object that holds them.
    dsServicios.beforePost = [this](data::DataSet& ds) { return beforePost(ds); };
    dsServicios.beforeDelete = [this](data::DataSet& ds) { return beforeDelete(ds); };
}

ReceptionLines::~ReceptionLines() = default;

void ReceptionLines::setUpGrid(grid::DataGrid& grid, data::DataSet& articlesByName, data::DataSet& articleKeys)
{
    using grid::GridColumn;
    grid::Lookup byKey;  // dblClaveArt
    byKey.title = QStringLiteral("Buscar artículo Kordalis");
    byKey.list = &articleKeys;
    byKey.columns = {{kClave, QStringLiteral("Clave"), 20}};
    byKey.resultField = kClave;
    grid::Lookup byName;  // dblArticulos
    byName.title = QStringLiteral("Buscar artículo Kordalis");
    byName.list = &articlesByName;
    byName.columns = {{kNombre, QStringLiteral("Nombre"), 50}};
    byName.resultField = kNombre;
    grid.setDataSet(&dsServicios);
    // Leaving either lookup stores the line at once.
    grid.setColumns({
        GridColumn::lookupIn(kClave, QStringLiteral("Clave"), 20, byKey).postingAtOnce(),
        GridColumn::lookupIn(kNombre, QStringLiteral("Artículo"), 100, byName).postingAtOnce(),
        GridColumn::text(QStringLiteral("TIEMPO_ESTIMADO"), QStringLiteral("Tiempo Estimado"), 10),
    });
    grid.setOptions(grid::DataGrid::lineGrid() | grid::DataGrid::RowIndicator);
    grid.setTitleLines(2);
    // A key picked for a line names its article: the name still in the line
    // is the old article's and would otherwise win over the new key.
    QObject::connect(&grid, &grid::DataGrid::lookupClosed, &grid, [this](const QString& field, bool chosen) {
        // Only after a choice in the key lookup on a line being edited; a cancelled lookup leaves
        // the name.
        if (chosen && field == kClave && dsServicios.isEditing())
            dsServicios.setValue(kNombre, QVariant());
    });
}

void ReceptionLines::reread(const QVariant& orderId)
{
    // The parameter is set before the reopen; closing first makes open run the select again even
    // on an open set.
    dsServicios.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), orderId);
    dsServicios.close();
    dsServicios.open();
}

bool ReceptionLines::beforePost(data::DataSet& ds)
{
    // A line with neither name nor key is refused without a message; the tab drops such a new line
    // before it gets here.
    const QString name = ds.value(kNombre).toString();
    const QString key = ds.value(kClave).toString();
    if (isEmptyText(name) && isEmptyText(key))
        return false;
    const QVariant id = ds.value(QStringLiteral("SERVICIO_ID"));
    // The id is drawn before the later checks, so a line refused below keeps it and a second try
    // does not run the procedure again.
    if (!id.isValid() || id.isNull() || id.toInt() == 0) {
        if (!spGenCatId_)
            spGenCatId_ = std::make_unique<data::Query>(tr_, QStringLiteral("EXECUTE PROCEDURE GEN_CATALOGO_ID"));
        spGenCatId_->execute();
        ds.setValue(QStringLiteral("SERVICIO_ID"), spGenCatId_->value(QStringLiteral("CATALOGO_ID")));
    }
    ds.setValue(QStringLiteral("ORDEN_SERVICIO_ID"), orderId_());
    // Written into a host quotation or purchase order: no longer changed here.
    if (!flagIs(ds.value(QStringLiteral("GEN_COT")), "N") || !flagIs(ds.value(QStringLiteral("GEN_CM")), "N"))
        return false;
    // The name wins over the key, which is why picking a key clears the old name in setUpGrid.
    const int article = findArticle(name, key);
    if (article <= 0) {
        dialogs::information(QStringLiteral("Seleccione un artículo."), parent_);
        return false;
    }
    ds.setValue(QStringLiteral("ARTICULO_ID"), article);
    // Every line stored from this tab gets a margin of 0, whatever it held.
    ds.setValue(QStringLiteral("MARGEN"), 0.0);
    return true;
}

bool ReceptionLines::isBlank(const data::DataSet& ds)
{
    // Only a new line can be blank; an existing line being edited never is.
    if (!ds.isOpen() || ds.state() != data::DataSet::State::Insert)
        return false;
    // A new line with only TIEMPO_ESTIMADO typed is not blank, reaches beforePost and is refused
    // there without a message.
    for (const QString& f : {kNombre, kClave, QStringLiteral("TIEMPO_ESTIMADO")})
        if (ds.hasColumn(f) && !isEmptyText(ds.value(f)))
            return false;
    return true;
}

bool ReceptionLines::beforeDelete(data::DataSet& ds)
{
    // Refuses only when a flag is "S"; a null flag allows the delete, unlike beforePost, which
    // needs "N".
    return !flagIs(ds.value(QStringLiteral("GEN_COT")), "S") && !flagIs(ds.value(QStringLiteral("GEN_CM")), "S");
}

int ReceptionLines::findArticle(const QString& name, const QString& key)
{
    // Both queries are built together, so checking byName_ alone covers byKey_.
    if (!byName_) {
        byName_ = std::make_unique<data::Query>(
            tr_, QStringLiteral("SELECT ARTICULO_ID FROM ARTICULOS WHERE NOMBRE = :NOMBRE"));
        byKey_ = std::make_unique<data::Query>(
            tr_, QStringLiteral("SELECT ARTICULO_ID FROM CLAVES_ARTICULOS WHERE CLAVE_ARTICULO = :CLAVE_ARTICULO"));
    }
    const int byName = firstId(*byName_, kNombre, name);
    // With a name matching no article and key K1 matching article 7, the result is 7; with no
    // match for either, 0.
    return byName > 0 ? byName : firstId(*byKey_, kClave, key);
}

int ReceptionLines::firstId(data::Query& q, const QString& param, const QString& value)
{
    // Empty text is bound as null; an equality with null matches no row in SQL, so empty input
    // yields 0.
    q.setParam(param, value.isEmpty() ? QVariant() : QVariant(value));
    q.execute();
    // Only the first row's id is taken; closing the query lets the next call execute it again.
    const int id = q.next() ? q.value(0).toInt() : 0;
    q.close();
    return id;
}

} // namespace vx::orders
