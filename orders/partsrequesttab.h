#pragma once

#include "ordertab.h"
#include "partslines.h"

#include "data/dataset.h"

#include <QDateTime>

class QLineEdit;
class QToolBar;
class QToolButton;

namespace vx::grid {
class DataGrid;
class FieldBinder;
}

namespace vx::orders {

// "Solicitud de piezas": the parts bought from suppliers; shown only once the
// quotation became a sales order. The user picks a supplier per storable
// part, generates the Kordalis purchase orders with the status change and,
// as administrator, removes a line whose purchase order was received.
class PartsRequestTab : public OrderTab {
    Q_OBJECT
public:
    explicit PartsRequestTab(EditorContext& editor);
    ~PartsRequestTab() override;

    void reread(const QVariant& orderId) override;
    bool postEdited() override;
    void cancelEdits() override;

    // The supplier picker's list (dblPROVEEDOR).
    vx::data::DataSet dsProveedores{QStringLiteral("dsProveedores")};
    PartsLines parts;

    // The status change: purchase orders (or straight to work), "SOLICITUD"
    // or "TRABAJO" stored and committed. `now` dates what it writes.
    void ToolButton4Click();
    void statusChange(const QDateTime& now);
    // "Eliminar servicio" on the current line.
    void btnServicioClick();

    QToolBar* tbSolicitudPiezas = nullptr;
    QToolButton* ToolButton4 = nullptr;  // "Generar Orden de compra Kordalis"
    QToolButton* btnServicio = nullptr;  // "Eliminar servicio"
    QToolButton* ToolButton7 = nullptr;  // "Salir"
    QLineEdit* dtpFechaCreaPed = nullptr;
    QLineEdit* dtpFechaOC = nullptr;
    vx::grid::DataGrid* dbgOrdenCompra = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void dbgOrdenCompraUpdateFooter();
    // What a successful generation leaves in the order; false when the order
    // could not be stored (the user was told).
    bool storeStatus(const QString& estatus, const QDateTime& now);
    void showError(const QString& text);
    void showInformation(const QString& text);

    vx::grid::FieldBinder* binder_;
};

} // namespace vx::orders
