#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QWidget>

#include <functional>

namespace vx::test {

// Types text key by key, each key into the widget target() names at that
// moment (a grid's cell editor opens with the first key); characters no
// keyboard key stands for (beyond ASCII) arrive as an input method sends
// them: a key event with the text.
inline void typeKeys(const std::function<QWidget*()>& target, const QString& text)
{
    for (const uint cp : text.toUcs4()) {
        QWidget* w = target();
        const char32_t c = cp;
        const QString ch = QString::fromUcs4(&c, 1);
        if (cp >= 0x20 && cp < 0x7F) {
            QTest::keyClicks(w, ch);
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, ch);
        QApplication::sendEvent(w, &release);
    }
}

inline void typeKeys(QWidget* target, const QString& text)
{
    typeKeys([target] { return target; }, text);
}

} // namespace vx::test
