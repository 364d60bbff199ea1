/*
 * Turns a RowFilter into a DataSet row predicate: each field is read by column name, and a missing
 * column reads as an invalid QVariant.
 */
#include "datasetfilter.h"

#include "data/dataset.h"

namespace vx::filter {

std::function<bool(const vx::data::DataSet&, int)> rowPredicate(RowFilter filter)
{
    return [filter = std::move(filter)](const vx::data::DataSet& ds, int row) {
        return filter.accepts([&](const QString& name) {
            const int col = ds.columnIndex(name);
            return col < 0 ? QVariant() : ds.value(row, col);
        });
    };
}

} // namespace vx::filter
