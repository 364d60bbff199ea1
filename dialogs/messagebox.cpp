/*
 * Shows modal message boxes with Spanish button labels, or hands each message to the innermost
 * live Capture instead of showing it. show() builds a Message, cuts the text down to its
 * connection-loss part, and drops later losses unanswered. It then passes the Message to the
 * capture or to showBox(). Captures form a stack through g_capture and outer_, so they must end in
 * reverse order of creation.
 */
#include "messagebox.h"

#include "data/dberror.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace vx::dialogs {

namespace {

// The innermost live Capture, or null when none is alive.
Capture* g_capture = nullptr;

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

Answer escapeAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::OkCancel: return Answer::Cancel;
    case Buttons::YesNo: return Answer::No;
    case Buttons::Ok: break;
    }
    return Answer::Ok;
}

// Messages are written with "\r" as the line break; a label wants "\n".
QString displayText(QString text)
{
    // Pairs are replaced first so "\r\n" becomes a single break; replacing lone "\r" first would
    // turn "a\r\nb" into "a\n\nb".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

struct Choice {
    QMessageBox::StandardButton button;
    const char* text;
    Answer answer;
};

std::vector<Choice> choicesFor(Buttons buttons)
{
    switch (buttons) {
    case Buttons::OkCancel:
        return {{QMessageBox::Ok, "Aceptar", Answer::Ok}, {QMessageBox::Cancel, "Cancelar", Answer::Cancel}};
    case Buttons::YesNo:
        return {{QMessageBox::Yes, "Sí", Answer::Yes}, {QMessageBox::No, "No", Answer::No}};
    case Buttons::Ok:
        break;
    }
    return {{QMessageBox::Ok, "Aceptar", Answer::Ok}};
}

Answer showBox(const Message& m, QWidget* parent)
{
    QMessageBox box(boxIcon(m.icon), m.title, displayText(m.text), QMessageBox::NoButton,
                    parent ? parent : QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    const std::vector<Choice> choices = choicesFor(m.buttons);
    for (const Choice& c : choices)
        box.addButton(c.button)->setText(QString::fromUtf8(c.text));
    // The first choice is the default and the last is the escape button; with Ok alone both are
    // the same button.
    box.setDefaultButton(choices.front().button);
    box.setEscapeButton(choices.back().button);
    box.exec();
    // A close that leaves none of the offered buttons as the clicked one falls back to the answer
    // Escape gives.
    for (const Choice& c : choices) {
        if (box.clickedButton() == box.button(c.button))
            return c.answer;
    }
    return escapeAnswer(m.buttons);
}

} // namespace

Answer affirmative(Buttons buttons)
{
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
}

Answer show(Icon icon, Buttons buttons, const QString& text, QWidget* parent, const QString& title)
{
    Message m;
    m.icon = icon;
    m.buttons = buttons;
    m.text = text;
    m.title = title.isEmpty() ? QCoreApplication::applicationName() : title;
    // A window that wraps the lost connection in its own words ("No se pudo
    // preparar el reporte...") would bury it: the loss is told on its own.
    int lost = data::isConnectionLostText(text) ? 0 : -1;
    // lost is 0 when the whole text is a connection loss. Otherwise each line start is tried in
    // turn, and the first one whose remaining text is a loss is kept. For "No se pudo...\n<loss>"
    // only the part after the newline stays.
    for (int nl = int(text.indexOf(QLatin1Char('\n'))); lost < 0 && nl >= 0; nl = int(text.indexOf(QLatin1Char('\n'), nl + 1)))
        if (data::isConnectionLostText(text.mid(nl + 1)))
            lost = nl + 1;
    if (lost > 0)
        m.text = text.mid(lost);
    // A lost connection fails every action that follows: it is told once.
    if (lost >= 0 && !data::connectionLoss::firstTelling())
        return escapeAnswer(buttons);
    // A captured message is recorded and answered without a box, with the trimmed text and the
    // resolved title.
    if (g_capture)
        return g_capture->respond(m);
    return showBox(m, parent);
}

void plain(const QString& text, QWidget* parent) { show(Icon::None, Buttons::Ok, text, parent); }
void information(const QString& text, QWidget* parent) { show(Icon::Information, Buttons::Ok, text, parent); }
void error(const QString& text, QWidget* parent) { show(Icon::Error, Buttons::Ok, text, parent); }
void warning(const QString& text, QWidget* parent) { show(Icon::Warning, Buttons::Ok, text, parent); }

Answer confirm(const QString& text, QWidget* parent)
{
    return show(Icon::Question, Buttons::YesNo, text, parent);
}

// An empty Responder makes respond() fall back to affirmative().
Capture::Capture() : Capture(Responder()) {}

Capture::Capture(Responder responder) : outer_(g_capture), responder_(std::move(responder))
{
    g_capture = this;
}

Capture::~Capture()
{
    g_capture = outer_;
}

// Every message is recorded, even one answered from the queue; queued answers are used oldest
// first.
Answer Capture::respond(const Message& m)
{
    messages_.push_back(m);
    if (!queued_.empty()) {
        Answer a = queued_.front();
        queued_.pop_front();
        return a;
    }
    return responder_ ? responder_(m) : affirmative(m.buttons);
}

} // namespace vx::dialogs
