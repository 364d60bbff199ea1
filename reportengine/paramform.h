#pragma once

class QWidget;

namespace vx::reportengine {

struct Report;

// Asks for the report variables that carry a prompt (a date range, for
// example) before the report runs. False when the user cancels.
bool askVariables(Report& report, QWidget* parent);
bool hasPrompts(const Report& report);

} // namespace vx::reportengine
