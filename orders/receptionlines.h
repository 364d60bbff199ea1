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

// The lines of the reception tab ("Servicio:"): dsServicios with its
// statements and the rules run before a line is stored or deleted, and the
// grid's columns with the two article lookups.
class ReceptionLines {
public:
    // orderId: the editor's current order id; messages go over `parent`.
    ReceptionLines(data::Transaction& tr, std::function<int()> orderId, QWidget* parent);
    ~ReceptionLines();

    data::DataSet dsServicios{QStringLiteral("dsServicios")};

    // The grid over dsServicios, its article lookups over these two lists.
    void setUpGrid(grid::DataGrid& grid, data::DataSet& articlesByName, data::DataSet& articleKeys);

    // Reads the order's lines again.
    void reread(const QVariant& orderId);

    // dsServiciosBeforePost / dsServiciosBeforeDelete.
    bool beforePost(data::DataSet& ds);
    bool beforeDelete(data::DataSet& ds);

    // A new line nothing was typed into: dropped rather than refused by a save.
    static bool isBlank(const data::DataSet& ds);

    // The article whose name is `name`, else whose key is `key`; 0 when none.
    int findArticle(const QString& name, const QString& key);

private:
    int firstId(data::Query& q, const QString& param, const QString& value);

    data::Transaction& tr_;
    std::function<int()> orderId_;
    QWidget* parent_;
    std::unique_ptr<data::Query> spGenCatId_, byName_, byKey_;
};

} // namespace vx::orders
