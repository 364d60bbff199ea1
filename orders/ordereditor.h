#pragma once

#include "data/dataset.h"
#include "data/transaction.h"

#include <QDialog>

namespace vx::data {
struct Session;
}

namespace vx::orders {

// TfmOrdenDeServicio: one service order from reception to closing, in one
// modal window created at start and reused for every order.
class TfmOrdenDeServicio : public QDialog {
    Q_OBJECT
public:
    explicit TfmOrdenDeServicio(vx::data::Session& session, QWidget* parent = nullptr);

    // The order statement: one row for ORDEN_SERVICIO_ID, none when it is NULL.
    vx::data::DataSet dsOrdenesServicios{QStringLiteral("dsOrdenesServicios")};
    vx::data::Transaction trWriteOrden;

    // Sets the order statement's parameter (NULL for a new order) and reads it.
    void prepareOrder(const QVariant& orderId);

    // The order worked on during the last showing; 0 when none.
    int currentOrderId() const { return currentOrderId_; }

protected:
    int currentOrderId_ = 0;
    vx::data::Session& session_;
};

} // namespace vx::orders
