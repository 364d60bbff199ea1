/*
 * Builds the read-only "Seguimiento" tab. It has a data set on the editor's transaction, a toolbar
 * whose "Salir" keeps that transaction, and a grid with four columns over the data set. reread()
 * binds the order id and refreshes the list through the base class.
 */
#include "followuptab.h"

#include "orderstatements.h"

#include "grid/datagrid.h"

#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::orders {

FollowUpTab::FollowUpTab(EditorContext& editor)
    : OrderTab(editor, QStringLiteral("tsSeguimiento"), QStringLiteral("Seguimiento"))
{
    // The list reads through the editor's write transaction, so it sees what that transaction
    // sees, including the editor's uncommitted changes.
    dsSeguimiento.setTransaction(&editor.transaction());
    dsSeguimiento.setSelectSql(sql::followUp());
    dsSeguimiento.setDisplayFormat(QStringLiteral("FECHA"), QStringLiteral("dd.mm.yyyy"));

    tbSeguimiento = newToolBar(this);
    tbSalirSeguimiento = addSalir(tbSeguimiento, QStringLiteral("tbSalirSeguimiento"), EditorExit::KeepTransaction);

    using grid::GridColumn;
    dbgSeguimiento = new grid::DataGrid(this);
    dbgSeguimiento->setObjectName(QStringLiteral("dbgSeguimiento"));
    dbgSeguimiento->setDataSet(&dsSeguimiento);
    // A folio of nine digits and a date whole, the titles without a word cut.
    dbgSeguimiento->setColumns({
        GridColumn::text(QStringLiteral("FOLIO_PEDIDO"), QStringLiteral("Pedido Kordalis"), 12),
        GridColumn::text(QStringLiteral("FOLIO_OC"), QStringLiteral("Orden de Compra Kordalis"), 12),
        GridColumn::text(QStringLiteral("FECHA"), QStringLiteral("Fecha OC"), 12),
        GridColumn::text(QStringLiteral("ESTATUS"), QStringLiteral("Estatus OC"), 8),
    });
    // Both options are kept: RowSelect and RowIndicator are combined, not chosen between.
    dbgSeguimiento->setOptions(grid::DataGrid::Options(grid::DataGrid::RowSelect) | grid::DataGrid::RowIndicator);
    dbgSeguimiento->setTitleLines(3);

    // The toolbar takes its own height and the grid, with stretch 1, takes all the height left
    // below it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbSeguimiento);
    layout->addWidget(dbgSeguimiento, 1);
}

// The grid goes before the data set it shows.
FollowUpTab::~FollowUpTab() { delete dbgSeguimiento; }

void FollowUpTab::reread(const QVariant& orderId)
{
    // The parameter must be bound before rereadList, or the list would be reread for the previous
    // order.
    dsSeguimiento.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), orderId);
    rereadList(dsSeguimiento);
}

} // namespace vx::orders
