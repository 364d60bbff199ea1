/*
 * Draws a borderless, fixed-size modal window: a vertical gradient from dark to lighter blue, the
 * program name, a tagline, the application version and the web address. A left click anywhere
 * accepts it.
 */
#include "aboutwindow.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace vx::app {

TForm2::TForm2(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QString::fromLatin1(kWebAddress));
    setModal(true);
    // The text rectangles in paintEvent use fixed y offsets from 40 to 219, laid out for this
    // 243-pixel height.
    setFixedSize(371, 243);
    setCursor(Qt::PointingHandCursor);
}

void TForm2::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(0, 0, 128));
    sky.setColorAt(1, QColor(70, 110, 180));
    p.fillRect(rect(), sky);
    p.setPen(Qt::white);
    QFont title = font();
    title.setPointSize(28);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 40, width(), 60), Qt::AlignCenter, QStringLiteral("Vexaro"));
    QFont small = font();
    small.setPointSize(10);
    p.setFont(small);
    p.drawText(QRect(0, 110, width(), 24), Qt::AlignCenter, QStringLiteral("Órdenes de servicio para talleres"));
    // applicationVersion() returns whatever the application object was given, so this line reads
    // just "Versión " if none was set.
    p.drawText(QRect(0, 134, width(), 24), Qt::AlignCenter,
               QStringLiteral("Versión ") + QCoreApplication::applicationVersion());
    p.drawText(QRect(0, 195, width(), 24), Qt::AlignCenter, QString::fromLatin1(kWebAddress));
}

void TForm2::mousePressEvent(QMouseEvent* event)
{
    // Only the left button closes the window; accept() ends exec() with Accepted.
    if (event->button() == Qt::LeftButton)
        accept();
}

} // namespace vx::app
