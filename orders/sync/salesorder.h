#pragma once

#include <QString>
#include <QVariant>

namespace vx::orders {

// The host sales order made from the order's quotation, as the opening found
// it (first row of the sales-order lookup); folio empty when there is none.
struct SalesOrder {
    QString folio;
    QVariant fecha;
    int doctoVeId = 0;
    int idCot = 0;
    bool found() const { return !folio.isEmpty(); }
};

} // namespace vx::orders
