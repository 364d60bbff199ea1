/*
 * Keeps the quotation tab's lines in dsServiciosCot and their sums in dsServiciosCotFoot, both on
 * the given transaction and both reread together for one order. Before each store a line gets a
 * generated SERVICIO_ID when it has none, plus the current order id and mechanic from the
 * constructor's callbacks. It also gets an amount computed from margin, cost and quantity. A new
 * line is refused without an article, and a line with GEN_COT "S" cannot be deleted. setUpGrid
 * binds a grid whose two article lookups set a new line's ARTICULO_ID, sizes its columns and fills
 * its footer.
 */
#include "quotationlines.h"

#include "data/formats.h"
#include "data/query.h"
#include "data/transaction.h"
#include "dialogs/messagebox.h"
#include "grid/datagrid.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <cmath>

namespace vx::orders {

namespace {

const QString kNombre = QStringLiteral("NOMBRE");
const QString kClave = QStringLiteral("CLAVE_ARTICULO");
const QString kArticulo = QStringLiteral("ARTICULO_ID");
const QString kCosto = QStringLiteral("COSTO");
const QString kImporte = QStringLiteral("IMPORTE_TOTAL");

// Empty means invalid, null or with empty text, so a zero still counts as a value.
bool isEmpty(const QVariant& v) { return !v.isValid() || v.isNull() || v.toString().isEmpty(); }

// Empty values count as zero in the checks and the amount below.
double number(const QVariant& v) { return isEmpty(v) ? 0.0 : v.toDouble(); }

} // namespace

QuotationLines::QuotationLines(data::Transaction& tr, std::function<int()> orderId,
                               std::function<QVariant()> mechanic, QWidget* parent)
    : tr_(tr), orderId_(std::move(orderId)), mechanic_(std::move(mechanic)), parent_(parent)
{
    dsServiciosCot.setTransaction(&tr_);
    dsServiciosCot.setSelectSql(QStringLiteral(
        "SELECT S.*, A.NOMBRE, CLA.CLAVE_ARTICULO CLAVE_ARTICULO\n"
        "FROM DORVA_SERVICIOS S\n"
        "LEFT JOIN ARTICULOS A ON (S.ARTICULO_ID = A.ARTICULO_ID)\n"
        "LEFT JOIN GET_CLAVE_ART(S.ARTICULO_ID) CLA ON (S.ARTICULO_ID = CLA.ARTICULO_ID)\n"
        "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID\n"
        "ORDER BY S.SERVICIO_ID"));
    // CANTIDAD always takes the quoted quantity.
    dsServiciosCot.setInsertSql(QStringLiteral(
        "INSERT INTO DORVA_SERVICIOS(\n"
        "  SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, MECANICO_ID, CANTIDAD, CANTIDAD_INI, COSTO, MARGEN,\n"
        "  IMPORTE_TOTAL, PROVEEDOR_ID, TIEMPO_ESTIMADO, GEN_COT, FOLIO_COT, ULT_MODIF_COT, POSICION_COT)\n"
        "VALUES(\n"
        "  :SERVICIO_ID, :ORDEN_SERVICIO_ID, :ARTICULO_ID, :MECANICO_ID, :CANTIDAD_INI, :CANTIDAD_INI, :COSTO, :MARGEN,\n"
        "  :IMPORTE_TOTAL, :PROVEEDOR_ID, :TIEMPO_ESTIMADO, :GEN_COT, :FOLIO_COT, :ULT_MODIF_COT, :POSICION_COT)"));
    // The article of a stored line never changes here.
    dsServiciosCot.setUpdateSql(QStringLiteral(
        "UPDATE DORVA_SERVICIOS SET\n"
        "  ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID, CANTIDAD = :CANTIDAD_INI, CANTIDAD_INI = :CANTIDAD_INI,\n"
        "  COSTO = :COSTO, MARGEN = :MARGEN, IMPORTE_TOTAL = :IMPORTE_TOTAL, MECANICO_ID = :MECANICO_ID,\n"
        "  GEN_COT = :GEN_COT, FOLIO_COT = :FOLIO_COT, ULT_MODIF_COT = :ULT_MODIF_COT, POSICION_COT = :POSICION_COT\n"
        "WHERE\n"
        "  SERVICIO_ID = :OLD_SERVICIO_ID"));
    dsServiciosCot.setDeleteSql(QStringLiteral(
        "DELETE FROM DORVA_SERVICIOS\n"
        "WHERE\n"
        "  SERVICIO_ID = :OLD_SERVICIO_ID"));
    // Read back after a store, so that the line shows the article it keeps.
    dsServiciosCot.setRefreshSql(QStringLiteral(
        "SELECT S.*, A.NOMBRE, CLA.CLAVE_ARTICULO CLAVE_ARTICULO\n"
        "FROM DORVA_SERVICIOS S\n"
        "LEFT JOIN ARTICULOS A ON (S.ARTICULO_ID = A.ARTICULO_ID)\n"
        "LEFT JOIN GET_CLAVE_ART(S.ARTICULO_ID) CLA ON (S.ARTICULO_ID = CLA.ARTICULO_ID)\n"
        "WHERE S.SERVICIO_ID = :SERVICIO_ID"));
    // Another workstation may have stored this row since it was read.
    dsServiciosCot.setGuardStoredChanges(true);
    for (const char* money : {"CANTIDAD", "CANTIDAD_INI", "COSTO", "IMPORTE_TOTAL"}) {
        dsServiciosCot.setDisplayFormat(QString::fromLatin1(money), QStringLiteral("#,##0.00"));
        // Edited without thousands separators and shown with them.
        dsServiciosCot.setEditFormat(QString::fromLatin1(money), QStringLiteral("0.00"));
    }
    dsServiciosCot.setDisplayFormat(QStringLiteral("MARGEN"), QStringLiteral("#,##0.000000"));
    dsServiciosCot.setEditFormat(QStringLiteral("MARGEN"), QStringLiteral("0.000000"));
    dsServiciosCot.setDisplayFormat(QStringLiteral("TIEMPO_ESTIMADO"), QStringLiteral("hh:mm"));
    dsServiciosCot.setDefault(QStringLiteral("GEN_COT"), QStringLiteral("N"));
    dsServiciosCot.setDefault(QStringLiteral("GEN_CM"), QStringLiteral("N"));
    dsServiciosCot.setDefault(QStringLiteral("REVISION"), QStringLiteral("N"));
    dsServiciosCot.setDefault(QStringLiteral("MARGEN"), 0.0);
    // The store checks and the delete guard run on every post and every delete of a line.
    dsServiciosCot.beforePost = [this](data::DataSet& ds) { return beforePost(ds); };
    dsServiciosCot.beforeDelete = [this](data::DataSet& ds) { return beforeDelete(ds); };

    dsServiciosCotFoot.setTransaction(&tr_);
    // Sums over every line of the order as stored, read again together with the lines.
    dsServiciosCotFoot.setSelectSql(QStringLiteral(
        "SELECT SUM(S.CANTIDAD) CANTIDAD, SUM(S.COSTO) COSTO, SUM(S.IMPORTE_TOTAL) IMPORTE_TOTAL\n"
        "FROM DORVA_SERVICIOS S\n"
        "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID"));
}

QuotationLines::~QuotationLines() = default;

void QuotationLines::setUpGrid(grid::DataGrid& grid, data::DataSet& articlesByName, data::DataSet& articleKeys)
{
    using grid::GridColumn;
    // Each lookup puts its result field, the key or the name, into the line's column of the same
    // name.
    grid::Lookup byKey;  // dblClaveArtCot
    byKey.title = QStringLiteral("Buscar artículo Kordalis");
    byKey.list = &articleKeys;
    byKey.columns = {{kClave, QStringLiteral("Clave"), 20}};
    byKey.resultField = kClave;
    grid::Lookup byName;  // dblArticulosCot
    byName.title = QStringLiteral("Buscar artículo Kordalis");
    byName.list = &articlesByName;
    byName.columns = {{kNombre, QStringLiteral("Nombre"), 50}};
    byName.resultField = kNombre;
    grid.setDataSet(&dsServiciosCot);
    // Leaving either lookup stores the line at once.
    grid.setColumns({
        GridColumn::lookupIn(kClave, QStringLiteral("Clave"), 20, byKey).postingAtOnce(),
        GridColumn::lookupIn(kNombre, QStringLiteral("Artículo"), 30, byName).postingAtOnce(),
        GridColumn::text(QStringLiteral("CANTIDAD_INI"), QStringLiteral("Cantidad"), 10),
        GridColumn::text(kCosto, QStringLiteral("Costo"), 10),
        GridColumn::text(QStringLiteral("MARGEN"), QStringLiteral("Margen"), 10),
        GridColumn::text(kImporte, QStringLiteral("Importe Total"), 10).readOnly(),
        GridColumn::checkBox(QStringLiteral("GEN_COT"), QStringLiteral("Gen"), 1).readOnly(),
        GridColumn::text(QStringLiteral("FOLIO_COT"), QStringLiteral("Folio Cotización"), 9).readOnly(),
        GridColumn::text(QStringLiteral("POSICION_COT"), QStringLiteral("POSICION_COT"), 10),
    });
    grid.setOptions(grid::DataGrid::lineGrid() | grid::DataGrid::RowIndicator | grid::DataGrid::Footer);
    grid.setTitleLines(2);
    grid.setTitleAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid.setTitleBold(true);
    // Runs after setColumns, since it walks the columns just set.
    fitColumns(grid);
    // The article picked is the new line's own, by name or by key: nothing
    // picked for another line or another order carries over.
    data::DataSet* lists[] = {&articleKeys, &articlesByName};
    QObject::connect(&grid, &grid::DataGrid::lookupClosed, &grid,
                     [this, lists](const QString& field, bool chosen) {
                         // Only a choice made on a new line counts; a stored line keeps its
                         // article, because the update never writes ARTICULO_ID.
                         if (!chosen || dsServiciosCot.state() != data::DataSet::State::Insert)
                             return;
                         // The key lookup reads from the key list and any other lookup from the
                         // name list, taking that list's current row.
                         data::DataSet* list = field == kClave ? lists[0] : lists[1];
                         dsServiciosCot.setValue(kArticulo, list->value(kArticulo));
                     });
    // A footer redraw shows the sums as last read into the sum set.
    QObject::connect(&grid, &grid::DataGrid::updateFooter, &grid, [this, &grid] { updateFooter(grid); });
}

void QuotationLines::fitColumns(grid::DataGrid& grid)
{
    // The widths are characters of average width: digits, the bold titles
    // (wrapped at their blanks) and a whole folio need a little more.
    const struct {
        const char* field;
        const char* widest;
    } samples[] = {{"CANTIDAD_INI", "99,999.99"}, {"COSTO", "999,999.99"},   {"MARGEN", "100.000000"},
                   {"IMPORTE_TOTAL", "9,999,999.99"}, {"FOLIO_COT", "MMM000000"}, {"POSICION_COT", "9999"}};
    QTableView* view = grid.view();
    QFont bold = view->horizontalHeader()->font();
    bold.setBold(true);
    const QFontMetrics titles(bold), cells(view->fontMetrics());
    // Header padding on both sides, plus a small fixed extra.
    const int margin = 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view) + 8;
    for (int i = 0; i < grid.columns().size(); ++i) {
        const grid::GridColumn& c = grid.columns()[i];
        int need = 0;
        // Titles wrap at blanks, so the widest word sets the need, not the whole title: "Importe
        // Total" needs the width of "Importe".
        for (const QString& word : c.title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            need = qMax(need, titles.horizontalAdvance(word));
        for (const auto& s : samples)
            if (c.field == QLatin1String(s.field))
                need = qMax(need, cells.horizontalAdvance(QString::fromLatin1(s.widest)));
        // Only widens: a column already wider than the need keeps its width.
        view->setColumnWidth(i, qMax(view->columnWidth(i), need + margin));
    }
}

void QuotationLines::updateFooter(grid::DataGrid& grid) const
{
    // With the sum set closed or without a row, the footer cells are blanked.
    const bool has = dsServiciosCotFoot.isOpen() && dsServiciosCotFoot.currentRow() >= 0;
    // Only COSTO and IMPORTE_TOTAL get footer text, although the set also sums CANTIDAD.
    for (const QString& f : {kCosto, kImporte})
        grid.setFooterText(f, has ? data::formatValue(dsServiciosCotFoot.value(f), QStringLiteral("#,#0.00"))
                                  : QString());
}

void QuotationLines::reread(const QVariant& orderId)
{
    // Both sets take the same order id; closing first makes an open set read again.
    for (data::DataSet* ds : {&dsServiciosCot, &dsServiciosCotFoot}) {
        ds->setParam(QStringLiteral("ORDEN_SERVICIO_ID"), orderId);
        ds->close();
        ds->open();
    }
}

bool QuotationLines::beforePost(data::DataSet& ds)
{
    const QVariant id = ds.value(QStringLiteral("SERVICIO_ID"));
    if (isEmpty(id) || id.toInt() == 0) {
        // The id procedure is prepared once and reused.
        if (!spGenCatId_)
            spGenCatId_ = std::make_unique<data::Query>(tr_, QStringLiteral("EXECUTE PROCEDURE GEN_CATALOGO_ID"));
        spGenCatId_->execute();
        // Runs before the article check, so a refused new line already holds its id, and a retry
        // keeps it because it is non-zero.
        ds.setValue(QStringLiteral("SERVICIO_ID"), spGenCatId_->value(QStringLiteral("CATALOGO_ID")));
    }
    // Every store stamps the current order id.
    ds.setValue(QStringLiteral("ORDEN_SERVICIO_ID"), orderId_());
    // Only a new line takes an article: the one picked for it.
    if (ds.state() == data::DataSet::State::Insert && number(ds.value(kArticulo)) <= 0) {
        // The user is told, and returning false stops the post.
        dialogs::information(QStringLiteral("Seleccione un artículo."), parent_);
        return false;
    }
    // Each store overwrites the mechanic with the callback's current value.
    ds.setValue(QStringLiteral("MECANICO_ID"), mechanic_());
    // The amount is never typed: every store recomputes it from margin, cost and the quoted
    // quantity.
    ds.setValue(kImporte, amount(ds.value(QStringLiteral("MARGEN")), ds.value(kCosto),
                                 ds.value(QStringLiteral("CANTIDAD_INI"))));
    return true;
}

bool QuotationLines::beforeDelete(data::DataSet& ds)
{
    // Written into a Kordalis quotation: it stays.
    return ds.value(QStringLiteral("GEN_COT")).toString().trimmed() != QLatin1String("S");
}

bool QuotationLines::isBlank(const data::DataSet& ds)
{
    // Only a row being inserted can be blank; a stored row never is.
    if (!ds.isOpen() || ds.state() != data::DataSet::State::Insert)
        return false;
    // A column the set lacks is skipped rather than counted as filled.
    for (const QString& f : {kNombre, kClave, kArticulo, QStringLiteral("CANTIDAD_INI"), kCosto,
                             QStringLiteral("POSICION_COT")})
        if (ds.hasColumn(f) && !isEmpty(ds.value(f)))
            return false;
    // A zero or empty margin still counts as blank, which matches the 0.0 default set for MARGEN.
    return number(ds.value(QStringLiteral("MARGEN"))) == 0;
}

double QuotationLines::amount(const QVariant& margen, const QVariant& costo, const QVariant& cantidadIni)
{
    // The margin is a percentage on cost. For example, margin 12.5, cost 10 and quantity 3 give
    // (0.125 + 1) * 10 * 3 = 33.75. Empty inputs count as 0, so an empty quantity gives 0.
    const double exact = ((number(margen) / 100) + 1) * number(costo) * number(cantidadIni);
    // Rounded to cents: 2.468 becomes round(246.8) / 100 = 2.47, and halves round away from zero.
    return std::round(exact * 100) / 100;
}

} // namespace vx::orders
