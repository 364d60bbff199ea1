#pragma once

#include "ordertab.h"

#include "data/dataset.h"

class QToolBar;
class QToolButton;

namespace vx::grid {
class DataGrid;
}

namespace vx::orders {

// "Seguimiento": the purchase orders made for the order, with their date and
// status in Kordalis, read only; its "Salir" keeps the transaction for the
// next showing.
class FollowUpTab : public OrderTab {
    Q_OBJECT
public:
    explicit FollowUpTab(EditorContext& editor);
    ~FollowUpTab() override;

    void reread(const QVariant& orderId) override;

    vx::data::DataSet dsSeguimiento{QStringLiteral("dsSeguimiento")};

    QToolBar* tbSeguimiento;
    QToolButton* tbSalirSeguimiento;
    vx::grid::DataGrid* dbgSeguimiento;
};

} // namespace vx::orders
