#pragma once

#include "data/dataset.h"

#include <functional>
#include <memory>

class QWidget;

namespace vx::data {
class Query;
class Transaction;
}

namespace vx::grid {
class DataGrid;
}

namespace vx::orders {

// The lines of the quotation tab: dsServiciosCot with its statements and the
// rules run before a line is stored or deleted, the footer sums
// (dsServiciosCotFoot) and the grid's nine columns with the two article lookups.
class QuotationLines {
public:
    // orderId: the editor's current order id; mechanic: the MECANICO_ID of the
    // loaded order record; messages go over `parent`.
    QuotationLines(data::Transaction& tr, std::function<int()> orderId, std::function<QVariant()> mechanic,
                   QWidget* parent);
    ~QuotationLines();

    data::DataSet dsServiciosCot{QStringLiteral("dsServiciosCot")};
    data::DataSet dsServiciosCotFoot{QStringLiteral("dsServiciosCotFoot")};

    // The grid over dsServiciosCot, its article lookups over these two lists.
    void setUpGrid(grid::DataGrid& grid, data::DataSet& articlesByName, data::DataSet& articleKeys);
    // Footer of "Costo" and "Importe Total" from the sums of the last read.
    void updateFooter(grid::DataGrid& grid) const;

    // Reads the order's lines and their sums again.
    void reread(const QVariant& orderId);

    // dsServiciosCotBeforePost / dsServiciosCotBeforeDelete.
    bool beforePost(data::DataSet& ds);
    bool beforeDelete(data::DataSet& ds);

    // A new line nothing was typed or picked into: dropped rather than refused.
    static bool isBlank(const data::DataSet& ds);

    // ((margin / 100) + 1) x cost x quantity in floating point, in that order,
    // an empty value counting as 0; kept to two decimals as the money column.
    static double amount(const QVariant& margen, const QVariant& costo, const QVariant& cantidadIni);

private:
    static void fitColumns(grid::DataGrid& grid);

    data::Transaction& tr_;
    std::function<int()> orderId_;
    std::function<QVariant()> mechanic_;
    QWidget* parent_;
    std::unique_ptr<data::Query> spGenCatId_;
};

} // namespace vx::orders
