#include "placement.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace vx::dialogs {

void centre(QWidget* window, const QWidget* over)
{
    if (!window)
        return;
    const QWidget* host = over && over->isVisible() ? over->window() : nullptr;
    QScreen* screen = host ? host->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desk = screen->availableGeometry();
    const QRect area = host ? host->frameGeometry() : desk;
    // Measured as showing will size it: laid out, and at its preferred size
    // unless someone gave it one.
    window->ensurePolished();
    if (QLayout* layout = window->layout())
        layout->activate();
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    // The native window knows its frame: without it the first showing would
    // sit a frame's width off from the later ones.
    window->winId();
    QRect frame(QPoint(), window->frameGeometry().size());
    frame.moveCenter(area.center());
    if (frame.right() > desk.right())
        frame.moveRight(desk.right());
    if (frame.bottom() > desk.bottom())
        frame.moveBottom(desk.bottom());
    if (frame.left() < desk.left())
        frame.moveLeft(desk.left());
    if (frame.top() < desk.top())
        frame.moveTop(desk.top());
    window->move(frame.topLeft());
}

} // namespace vx::dialogs
