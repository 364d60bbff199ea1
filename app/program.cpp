/*
 * Holds the replaceable end-of-program action, which by default closes all windows and leaves the
 * event loop with code 0.
 */
#include "program.h"

#include <QApplication>

namespace vx::app {

namespace {
std::function<void()>& handler()
{
    static std::function<void()> h = [] {
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    };
    return h;
}
} // namespace

void endProgram() { handler()(); }
void setEndProgramHandler(std::function<void()> h) { handler() = std::move(h); }

} // namespace vx::app
