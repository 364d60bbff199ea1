#pragma once

#include <QtGlobal>

namespace vx::data {
class Query;
}

namespace vx::orders::host {

// Runs a counter's "advance and return the raised value" statement (its
// parameters already set) and gives the number the new document receives:
// the value before the raise, 0 when the series has no counter row (no row
// is created). Another workstation holding the row makes it wait, as the
// transaction's lock timeout allows, and then draw the next number; a wait
// that runs out passes the database's error on.
qint64 drawConsecutive(data::Query& advance);

} // namespace vx::orders::host
