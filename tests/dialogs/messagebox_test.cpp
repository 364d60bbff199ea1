/*
 * Tests the message box helpers in two modes. While a Capture exists, each call is recorded as a
 * Message and answered without showing anything: first from answers queued with answerNext, then
 * from the responder given to Capture, else with the box's first button. Without a Capture a real
 * QMessageBox appears, and a zero-delay timer inspects it and presses a button or Escape. Captures
 * nest: an inner one takes the calls while it lives and the outer one resumes after it.
 */
#include "dialogs/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

using namespace vx::dialogs;

namespace {

// call wraps each helper to one signature; byDefault is the answer expected when the capture has
// no responder.
struct ConvenienceCase {
    const char* name;
    std::function<Answer(const QString&)> call;
    Icon icon;
    Buttons buttons;
    Answer byDefault;
};

class Convenience : public ::testing::TestWithParam<ConvenienceCase> {};

TEST_P(Convenience, RecordsTheBoxAndAnswersItsFirstButton)
{
    const ConvenienceCase& c = GetParam();
    Capture capture;
    const QString text = QStringLiteral("¿Desea salir completamente de la aplicación?");
    // With no responder the answer is the first button, Yes for a YesNo box.
    EXPECT_EQ(c.call(text), c.byDefault);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.last().icon, c.icon);
    EXPECT_EQ(capture.last().buttons, c.buttons);
    EXPECT_EQ(capture.last().text, text);
    // No title was passed, so the default title is recorded.
    EXPECT_EQ(capture.last().title, QStringLiteral("Vexaro"));
}

// Adapts the helpers that return nothing to the call signature; the Ok returned matches byDefault
// for those cases.
Answer shown(void (*f)(const QString&, QWidget*), const QString& t)
{
    f(t, nullptr);
    return Answer::Ok;
}

// The last argument names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(
    Calls, Convenience,
    ::testing::Values(
        ConvenienceCase{"plain", [](const QString& t) { return shown(plain, t); },
                        Icon::None, Buttons::Ok, Answer::Ok},
        ConvenienceCase{"information", [](const QString& t) { return shown(information, t); },
                        Icon::Information, Buttons::Ok, Answer::Ok},
        ConvenienceCase{"error", [](const QString& t) { return shown(error, t); },
                        Icon::Error, Buttons::Ok, Answer::Ok},
        ConvenienceCase{"warning", [](const QString& t) { return shown(warning, t); },
                        Icon::Warning, Buttons::Ok, Answer::Ok},
        ConvenienceCase{"confirm", [](const QString& t) { return confirm(t); },
                        Icon::Question, Buttons::YesNo, Answer::Yes},
        ConvenienceCase{"okCancel",
                        [](const QString& t) { return show(Icon::Question, Buttons::OkCancel, t); },
                        Icon::Question, Buttons::OkCancel, Answer::Ok}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Capture, QueuedAnswersComeFirstThenTheResponder)
{
    Capture capture([](const Message& m) {
        // Answers No to YesNo boxes and Cancel to any other.
        return m.buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    });
    // The queued Yes answers only "uno"; "dos" falls to the responder's No, and "tres", an
    // OkCancel box, gets Cancel.
    capture.answerNext(Answer::Yes);
    EXPECT_EQ(confirm(QStringLiteral("uno")), Answer::Yes);
    EXPECT_EQ(confirm(QStringLiteral("dos")), Answer::No);
    EXPECT_EQ(show(Icon::Warning, Buttons::OkCancel, QStringLiteral("tres"), nullptr,
                   QStringLiteral("Reportes")),
              Answer::Cancel);
    ASSERT_EQ(capture.messages().size(), 3u);
    EXPECT_EQ(capture.messages()[0].text, QStringLiteral("uno"));
    // A title passed explicitly is recorded in place of the default.
    EXPECT_EQ(capture.last().title, QStringLiteral("Reportes"));
}

TEST(Capture, InnerCaptureAnswersAndTheOuterOneResumesAfterIt)
{
    Capture outer;
    {
        Capture inner([](const Message&) { return Answer::No; });
        EXPECT_EQ(confirm(QStringLiteral("interior")), Answer::No);
        EXPECT_EQ(inner.messages().size(), 1u);
    }
    EXPECT_EQ(confirm(QStringLiteral("exterior")), Answer::Yes);
    // The inner capture took "interior", so the outer one holds only "exterior", answered Yes by
    // default.
    ASSERT_EQ(outer.messages().size(), 1u);
    EXPECT_EQ(outer.last().text, QStringLiteral("exterior"));
}

// Without a capture a real box appears; these drive it from a timer.
struct RealBoxCase {
    const char* name;
    Buttons buttons;
    QStringList captions;  // every button the box must offer
    // Escape is also the expected answer source for the Escape cases below.
    int press;             // index into captions, -1 = Escape
    Answer expected;
};

class RealBox : public ::testing::TestWithParam<RealBoxCase> {};

TEST_P(RealBox, OffersSpanishButtonsAndReturnsThePressedOne)
{
    const RealBoxCase& c = GetParam();
    QStringList seen;
    QString title, label;
    Qt::TextFormat format = Qt::AutoText;
    // show blocks in the box's own event loop, so this zero-delay timer fires while the box is the
    // active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no message box active the timer returns without pressing anything.
        if (!box)
            return;
        title = box->windowTitle();
        label = box->text();
        format = box->textFormat();
        QAbstractButton* target = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            seen << b->text();
            // Buttons are matched by caption, so the Spanish texts themselves are what the test
            // checks.
            if (c.press >= 0 && b->text() == c.captions[c.press])
                target = b;
        }
        if (target)
            target->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    // The text has HTML tags and a carriage return to show how it is displayed.
    const Answer a = show(Icon::Error, c.buttons, QStringLiteral("<b>Línea uno</b>\rLínea dos"));
    EXPECT_EQ(a, c.expected);
    seen.sort();
    QStringList want = c.captions;
    want.sort();
    EXPECT_EQ(seen, want);
    EXPECT_EQ(title, QStringLiteral("Vexaro"));
    // The carriage return became a newline and the tags stay as literal text, since the box shows
    // plain text.
    EXPECT_EQ(label, QStringLiteral("<b>Línea uno</b>\nLínea dos"));
    EXPECT_EQ(format, Qt::PlainText);
}

// Escape answers Ok on an Ok box, Cancel on OkCancel and No on YesNo.
INSTANTIATE_TEST_SUITE_P(
    Buttons, RealBox,
    ::testing::Values(
        RealBoxCase{"okPressed", Buttons::Ok, {"Aceptar"}, 0, Answer::Ok},
        RealBoxCase{"okEscape", Buttons::Ok, {"Aceptar"}, -1, Answer::Ok},
        RealBoxCase{"cancelPressed", Buttons::OkCancel, {"Aceptar", "Cancelar"}, 1, Answer::Cancel},
        RealBoxCase{"okCancelEscape", Buttons::OkCancel, {"Aceptar", "Cancelar"}, -1, Answer::Cancel},
        RealBoxCase{"yesPressed", Buttons::YesNo, {"Sí", "No"}, 0, Answer::Yes},
        RealBoxCase{"noPressed", Buttons::YesNo, {"Sí", "No"}, 1, Answer::No},
        RealBoxCase{"yesNoEscape", Buttons::YesNo, {"Sí", "No"}, -1, Answer::No}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
