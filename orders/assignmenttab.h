#pragma once

#include "ordertab.h"

#include "data/dataset.h"

class QToolBar;
class QToolButton;

namespace vx::orders {

// "Asignación": the order stamped and given to a mechanic.
class AssignmentTab : public OrderTab {
    Q_OBJECT
public:
    explicit AssignmentTab(EditorContext& editor);

    void reread(const QVariant& orderId) override;

    vx::data::DataSet dsMecanicos{QStringLiteral("dsMecanicos")};

    QToolBar* tbAsignacion = nullptr;
    QToolButton* tbSalirAsignacion = nullptr;
};

} // namespace vx::orders
