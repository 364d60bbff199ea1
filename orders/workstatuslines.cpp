/*
 * Backs the work-status grid with the dsServiciosEst data set and three queries that are prepared
 * on first use and then kept. reread() stores the order id, reads the amount total and reopens the
 * lines with that id. remainingTime() sums the open times of the id stored by the last reread(),
 * so it reflects a new order only after reread() has run for it. Before each line post, the
 * beforePost hook turns the mechanic name shown into MECANICO_ID.
 */
#include "workstatuslines.h"

#include "orderstatements.h"

#include "data/query.h"
#include "data/transaction.h"
#include "grid/datagrid.h"

#include <QTime>

namespace vx::orders {

namespace {

const QString kOrderId = QStringLiteral("ORDEN_SERVICIO_ID");
const QString kMecanico = QStringLiteral("MECANICO");

} // namespace

WorkStatusLines::WorkStatusLines(data::Transaction& tr) : tr_(tr)
{
    // The select, update and refresh statements all run in the transaction given to the
    // constructor.
    dsServiciosEst.setTransaction(&tr_);
    dsServiciosEst.setSelectSql(sql::workStatusLines());
    dsServiciosEst.setUpdateSql(sql::workStatusLineUpdate());
    dsServiciosEst.setRefreshSql(sql::workStatusLineRefresh());
    // Another workstation may have stored this row since it was read.
    dsServiciosEst.setGuardStoredChanges(true);
    // The three amount columns share one thousands-separated, two-decimal format.
    for (const char* amount : {"CANTIDAD_INI", "CANTIDAD", "IMPORTE_TOTAL"})
        dsServiciosEst.setDisplayFormat(QString::fromLatin1(amount), QStringLiteral("#,##0.00"));
    dsServiciosEst.setDisplayFormat(QStringLiteral("TIEMPO_ESTIMADO"), QStringLiteral("hh:mm"));
    // Runs before every line post; returning true lets the post go on.
    dsServiciosEst.beforePost = [this](data::DataSet& ds) { return beforePost(ds); };
}

WorkStatusLines::~WorkStatusLines() = default;

void WorkStatusLines::setUpGrid(grid::DataGrid& grid, data::DataSet& mechanics)
{
    using grid::GridColumn;
    // The lookup lists NOMBRE from the mechanics data set, and the name picked is written into the
    // MECANICO column.
    grid::Lookup mecanicos;  // dblMecanicos
    mecanicos.title = QStringLiteral("Mecanicos");
    mecanicos.list = &mechanics;
    mecanicos.columns = {{QStringLiteral("NOMBRE"), QStringLiteral("Nombre"), 50}};
    mecanicos.resultField = QStringLiteral("NOMBRE");
    mecanicos.openOnTyping = false;
    grid.setDataSet(&dsServiciosEst);
    grid.setColumns({
        GridColumn::text(QStringLiteral("CLAVE_ARTICULO"), QStringLiteral("Clave"), 20).readOnly(),
        // Wider than the key: the description is what tells the lines apart.
        GridColumn::text(QStringLiteral("NOMBRE"), QStringLiteral("Descripción"), 40).readOnly(),
        GridColumn::lookupIn(kMecanico, QStringLiteral("Mecanico Asignado"), 20, mecanicos),
        // A character more than the word "Cantidad" needs.
        GridColumn::text(QStringLiteral("CANTIDAD_INI"), QStringLiteral("Cantidad Ini"), 9).readOnly(),
        GridColumn::text(QStringLiteral("CANTIDAD"), QStringLiteral("Cantidad"), 9).readOnly(),
        GridColumn::text(QStringLiteral("IMPORTE_TOTAL"), QStringLiteral("Importe Total"), 10).readOnly(),
        GridColumn::text(QStringLiteral("PROVEEDOR"), QStringLiteral("Proveedor"), 30).readOnly(),
        GridColumn::text(QStringLiteral("TIEMPO_ESTIMADO"), QStringLiteral("Tiempo Estimado"), 10),
        // As wide as its title.
        GridColumn::checkBox(QStringLiteral("REVISION"), QStringLiteral("Revisión"), 8).postingAtOnce(),
    });
    // Lines come from the reception and the quotation: none is added or deleted here.
    grid.setOptions(grid::DataGrid::Options(grid::DataGrid::Editing) | grid::DataGrid::EnterMovesNext
                    | grid::DataGrid::EscapeCancels | grid::DataGrid::RowIndicator | grid::DataGrid::Footer);
    grid.setTitleLines(2);
}

void WorkStatusLines::reread(const QVariant& orderId)
{
    orderId_ = orderId;
    // The query is created on the first call and reused for later orders.
    if (!total_)
        total_ = std::make_unique<data::Query>(tr_, sql::amountTotal());
    total_->setParam(kOrderId, orderId);
    total_->execute();
    // An order with no total row gets 0.
    amountTotal_ = total_->next() ? total_->value(0).toDouble() : 0.0;
    total_->close();
    dsServiciosEst.setParam(kOrderId, orderId);
    // Closing before opening makes the new parameter take effect even when the lines are already
    // open.
    dsServiciosEst.close();
    dsServiciosEst.open();
}

bool WorkStatusLines::beforePost(data::DataSet& ds)
{
    // Runs on every post, so a changed name also changes the stored id; an empty or unknown name
    // stores 0.
    ds.setValue(QStringLiteral("MECANICO_ID"), mechanicId(ds.value(kMecanico).toString()));
    return true;
}

int WorkStatusLines::mechanicId(const QString& name)
{
    // An empty name returns 0 without running the query.
    if (name.isEmpty())
        return 0;
    if (!byName_)
        byName_ = std::make_unique<data::Query>(tr_, sql::mechanicByName());
    byName_->setParam(QStringLiteral("NOMBRE"), name);
    byName_->execute();
    // Only the first matching row is read, so of two mechanics with the same name, the one the
    // query returns first wins.
    const int id = byName_->next() ? byName_->value(0).toInt() : 0;
    byName_->close();
    return id;
}

QString WorkStatusLines::remainingTime()
{
    if (!openTimes_)
        openTimes_ = std::make_unique<data::Query>(tr_, sql::openTimes());
    // Uses the id of the last reread(); before any reread() this is a null QVariant.
    openTimes_->setParam(kOrderId, orderId_);
    openTimes_->execute();
    // Whole minutes, not fractions of a day: 24 lines of an hour make one day, not 23:59.
    qint64 minutes = 0;
    while (openTimes_->next())
        minutes += minutesOf(openTimes_->value(0));
    return formatRemaining(minutes);
}

int WorkStatusLines::minutesOf(const QVariant& time)
{
    const QTime t = time.toTime();
    // A null or invalid time counts as 0; for example, 01:30:45 gives 90 minutes.
    return t.isValid() ? t.hour() * 60 + t.minute() : 0;
}

QString WorkStatusLines::formatRemaining(qint64 minutes)
{
    // For example, 1500 minutes gives 1 day and 60 minutes over, so "1 01:00"; 90 minutes gives
    // "01:30" and 1440 gives "1 00:00".
    const qint64 days = minutes / 1440;
    const qint64 rest = minutes % 1440;
    // The parts are cast to int because %02d reads an int.
    const QString hhmm = QString::asprintf("%02d:%02d", int(rest / 60), int(rest % 60));
    return days == 0 ? hhmm : QString::number(days) + QLatin1Char(' ') + hhmm;
}

} // namespace vx::orders
