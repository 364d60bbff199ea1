#pragma once

#include "data/dataset.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace vx::data {
class Query;
class Transaction;
}

namespace vx::grid {
class DataGrid;
}

namespace vx::orders {

// The lines of the parts-request tab (dsOC): every line of the order with
// its article's stock in the purchasing warehouse, its supplier, and how the
// purchase order holding it was delivered; the supplier rules run before a
// line is stored, the footer's sums and the received-document check of
// "Eliminar servicio".
class PartsLines {
public:
    explicit PartsLines(data::Transaction& tr);
    ~PartsLines();

    data::DataSet dsOC{QStringLiteral("dsOC")};

    // The statements, as the tab runs them.
    static QString selectSql();
    static QString refreshSql();
    static QString updateSql();
    static QString deleteSql();
    static QString totalsSql();
    static QString linkedDocumentsSql();

    // The grid dbgOrdenCompra over dsOC; the supplier picker lists `suppliers`.
    void setUpGrid(grid::DataGrid& grid, data::DataSet& suppliers);

    // The lines and the footer's sums, read again for the order.
    void reread(const QVariant& orderId);
    // SUM(CANTIDAD) and SUM(IMPORTE_TOTAL) of the order's lines as last read.
    QVariant totalCantidad() const { return totalCantidad_; }
    QVariant totalImporte() const { return totalImporte_; }

    // dsOCBeforePost: the supplier rules, in their order.
    bool beforePost(data::DataSet& ds);

    // Whether the purchase order of that folio was received or turned into a
    // purchase in Kordalis (a linked document with a folio).
    bool hasReceivedDocument(const QString& folioOc);

private:
    QVariant supplierOfPicker(const QString& name) const;

    data::Transaction& tr_;
    data::DataSet* suppliers_ = nullptr;
    std::unique_ptr<data::Query> totals_, linked_;
    QVariant totalCantidad_, totalImporte_;
};

} // namespace vx::orders
