#pragma once

#include <QString>

namespace vx::app {

// The message shown for a failed connect. The server's or client library's
// text is searched case-sensitively for known phrases, in a fixed order; the
// first one found decides.
QString connectErrorMessage(const QString& errorText);

} // namespace vx::app
