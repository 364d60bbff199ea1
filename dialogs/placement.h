#pragma once

class QWidget;

namespace vx::dialogs {

// Puts a window, title bar included, in the middle of `over` (the desktop when
// null or hidden), kept inside the screen. Called before every showing: a
// window shown again otherwise keeps, or drifts from, where it was.
void centre(QWidget* window, const QWidget* over = nullptr);

} // namespace vx::dialogs
