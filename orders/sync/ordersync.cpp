#include "ordersync.h"

namespace vx::orders {

// Out of line: one home for the interface's vtable.
OrderSynchronisation::~OrderSynchronisation() = default;

} // namespace vx::orders
