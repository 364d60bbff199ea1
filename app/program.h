#pragma once

#include <functional>

namespace vx::app {

// Ends the program (the version check and "Cancelar" of the login do).
// Tests replace the handler to observe it without leaving.
void endProgram();
void setEndProgramHandler(std::function<void()> handler);

} // namespace vx::app
