#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QWidget>

namespace vx::test {

// Types text key by key into a widget; characters no keyboard key stands for
// (beyond ASCII) arrive as an input method sends them: a key event with the text.
inline void typeKeys(QWidget* target, const QString& text)
{
    for (const uint cp : text.toUcs4()) {
        const char32_t c = cp;
        const QString ch = QString::fromUcs4(&c, 1);
        if (cp >= 0x20 && cp < 0x7F) {
            QTest::keyClicks(target, ch);
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, ch);
        QApplication::sendEvent(target, &release);
    }
}

} // namespace vx::test
