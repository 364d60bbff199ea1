#pragma once

#include "rules.h"

#include <functional>

namespace vx::data {
class DataSet;
}

namespace vx::filter {

// A row predicate for DataSet::setRowFilter(): fields are looked up by
// column name; a column the data set lacks reads as NULL.
std::function<bool(const vx::data::DataSet&, int)> rowPredicate(RowFilter filter);

} // namespace vx::filter
