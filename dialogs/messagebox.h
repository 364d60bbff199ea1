#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <vector>

class QWidget;

namespace vx::dialogs {

enum class Icon { None, Information, Error, Question, Warning };
enum class Buttons { Ok, OkCancel, YesNo };
enum class Answer { Ok, Cancel, Yes, No };

// One message as it was (or would have been) shown.
struct Message {
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    QString text;
    QString title;  // the window title actually used
};

// Shows a modal box and returns the button pressed. Closing the box with
// Escape or its title bar answers Cancel, No or Ok by the buttons offered.
// The title defaults to the application's name. The text is shown as plain
// text, never as markup, because it often carries a server's message.
Answer show(Icon icon, Buttons buttons, const QString& text,
            QWidget* parent = nullptr, const QString& title = QString());

void plain(const QString& text, QWidget* parent = nullptr);
void information(const QString& text, QWidget* parent = nullptr);
void error(const QString& text, QWidget* parent = nullptr);
void warning(const QString& text, QWidget* parent = nullptr);
// Question icon with "Sí" / "No"; returns Answer::Yes or Answer::No.
Answer confirm(const QString& text, QWidget* parent = nullptr);

// The first button of a set: what pressing Enter on a fresh box chooses.
Answer affirmative(Buttons buttons);

using Responder = std::function<Answer(const Message&)>;

// While alive, no box is shown: every message is recorded and answered by
// the queued answers, in order, then by the responder (the first button
// unless replaced). Captures nest; the innermost one answers.
class Capture {
public:
    Capture();
    explicit Capture(Responder responder);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    void answerNext(Answer a) { queued_.push_back(a); }
    void setResponder(Responder responder) { responder_ = std::move(responder); }

    const std::vector<Message>& messages() const { return messages_; }
    const Message& last() const { return messages_.back(); }
    bool empty() const { return messages_.empty(); }
    void clear() { messages_.clear(); }

private:
    friend Answer show(Icon, Buttons, const QString&, QWidget*, const QString&);
    Answer respond(const Message& m);

    Capture* outer_;
    Responder responder_;
    std::deque<Answer> queued_;
    std::vector<Message> messages_;
};

} // namespace vx::dialogs
