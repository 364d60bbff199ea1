#pragma once

#include "ordertab.h"

#include "data/dataset.h"

class QToolBar;
class QToolButton;

namespace vx::orders {

// "Solicitud de piezas": the parts bought from suppliers; shown only once the quotation became a sales order.
class PartsRequestTab : public OrderTab {
    Q_OBJECT
public:
    explicit PartsRequestTab(EditorContext& editor);

    void reread(const QVariant& orderId) override;

    vx::data::DataSet dsProveedores{QStringLiteral("dsProveedores")};

    QToolBar* tbSolicitudPiezas = nullptr;
    QToolButton* ToolButton7 = nullptr;  // "Salir"
};

} // namespace vx::orders
