/*
 * Builds the order grid: nine read-only text columns bound by name to the list's columns, with
 * title clicks sorting through titleClick and double clicks opening the current order.
 */
#include "mainwindow.h"

#include "grid/datagrid.h"

#include <QVBoxLayout>

namespace vx::app {

void TForm1::buildGrid(QWidget* parent, QVBoxLayout* layout)
{
    using grid::GridColumn;
    grid = new grid::DataGrid(parent);
    grid->setObjectName(QStringLiteral("grdOrdenes"));
    grid->setOptions(grid::DataGrid::RowSelect | grid::DataGrid::TitleButtons);
    grid->setTitleLines(2);
    // Names must match the statement's columns, so the memo columns show the 100-character
    // OBSERVACIONES1 and OBSERVACIONES_MEC1, not the full memos.
    grid->setColumns({
        GridColumn::text(QStringLiteral("FOLIO"), QStringLiteral("Folio"), 10).readOnly(),
        GridColumn::text(QStringLiteral("CLIENTE"), QStringLiteral("Cliente"), 30).readOnly(),
        GridColumn::text(QStringLiteral("FECHA_HORA_RECEPCION"), QStringLiteral("Fecha"), 18).readOnly(),
        GridColumn::text(QStringLiteral("TIPO"), QStringLiteral("Tipo de Vehículo"), 10).readOnly(),
        GridColumn::text(QStringLiteral("COLOR"), QStringLiteral("Color"), 10).readOnly(),
        GridColumn::text(QStringLiteral("PLACAS"), QStringLiteral("Placas"), 10).readOnly(),
        GridColumn::text(QStringLiteral("ESTATUS"), QStringLiteral("Estatus"), 10).readOnly(),
        GridColumn::text(QStringLiteral("OBSERVACIONES1"), QStringLiteral("Observaciones"), 25).readOnly(),
        GridColumn::text(QStringLiteral("OBSERVACIONES_MEC1"), QStringLiteral("Observaciones del Mecanico"), 25).readOnly(),
    });
    grid->setDataSet(&dsOSPrincipal);
    connect(grid, &grid::DataGrid::titleClicked, this, &TForm1::titleClick);
    // The row number is ignored; AbrirRegistroClick opens the data set's current row.
    connect(grid, &grid::DataGrid::doubleClicked, this, [this](int) { AbrirRegistroClick(); });
    layout->addWidget(grid, 1);
}

} // namespace vx::app
