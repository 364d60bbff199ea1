#pragma once

#include "ordertab.h"

#include "data/dataset.h"

class QToolBar;
class QToolButton;

namespace vx::orders {

// "Estatus de Trabajo": mechanics per line, finished lines, the remaining time and the closing.
class WorkStatusTab : public OrderTab {
    Q_OBJECT
public:
    explicit WorkStatusTab(EditorContext& editor);

    void reread(const QVariant& orderId) override;

    vx::data::DataSet dsMecanicos2{QStringLiteral("dsMecanicos2")};

    QToolBar* tbEstatusTrabajo = nullptr;
    QToolButton* tbSalirEstatus = nullptr;
};

} // namespace vx::orders
