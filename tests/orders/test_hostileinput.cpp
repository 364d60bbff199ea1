// Hostile and broken text typed into the order header: quotes, semicolons,
// SQL words and parameter marks are stored exactly as typed; characters the
// company database (WIN1252) cannot hold are refused with a message naming
// the field, and nothing of that save reaches the database.
#include "editorfixture.h"
#include "typing.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <functional>

namespace {

using HostileInputTest = EditorTest;

// How the text reaches the widget: Keys sends it one key at a time through typeKeys, while Paste
// puts it on the clipboard and sends Ctrl+V. Both the typing path and the pasting path of each
// field are exercised.
enum class Typing { Keys, Paste };

// One row of the table: the widget to fill, whether it is the memo (read back as a QPlainTextEdit
// instead of a QLineEdit), the column read back, and either the text expected in the database or,
// when storedText is null, the field name the refusal must contain.
struct Case {
    const char* what;
    // A getter, not a pointer, because the widget is looked up on the reception tab only after
    // openNew has prepared the order for that case.
    std::function<QWidget*(vx::orders::ReceptionTab&)> widget;
    bool memo;
    const char* column;
    Typing typing;
    QString text;
    QString storedText;  // null: refused
    QString messageNames;
};

TEST_F(HostileInputTest, HeaderTextIsStoredExactlyOrRefusedNamingTheFieldWithNothingStored)
{
    using R = vx::orders::ReceptionTab;
    auto marca = [](R& t) -> QWidget* { return t.edMarca; };
    auto color = [](R& t) -> QWidget* { return t.edColor; };
    auto memo = [](R& t) -> QWidget* { return t.memObservaciones; };
    // A single quote, a double quote, a semicolon and a DROP statement. Getting them back
    // unchanged shows the text went in as a value, not as part of the statement.
    const QString sqlWords = QStringLiteral("O'Brien\"; DROP TABLE DORVA_MECANICOS; --");
    // A named parameter mark, a question mark, a %1 placeholder and a backslash. A string-building
    // or parameter-binding step could rewrite any of them.
    const QString params = QStringLiteral("' OR 1=1 -- :MARCA ? %1 \\");
    const QString win1252 = QStringLiteral("Ñandú €‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ¡¿«»");
    // Twenty characters, the last one outside ASCII. The over-width case appends "XYZ" and expects
    // only these twenty back, so the field itself stops at the column's width.
    const QString twenty = QStringLiteral("ABCDEFGHIJKLMNOPQRSÑ");
    // Cases with storedText set must save. The emoji, Chinese, control-character and memo-emoji
    // cases must be refused.
    const std::vector<Case> cases = {
        {"quotes, semicolon and SQL words", marca, false, "MARCA", Typing::Keys, sqlWords, sqlWords, {}},
        {"parameter marks", marca, false, "MARCA", Typing::Keys, params, params, {}},
        {"every WIN1252 sign", marca, false, "MARCA", Typing::Keys, win1252, win1252, {}},
        {"exactly the column's width", color, false, "COLOR", Typing::Keys, twenty, twenty, {}},
        {"over the width: the field stops at it", color, false, "COLOR", Typing::Keys, twenty + "XYZ", twenty, {}},
        {"an emoji", marca, false, "MARCA", Typing::Paste, QStringLiteral("Auto 🚗"), {}, QStringLiteral("Marca")},
        {"Chinese", marca, false, "MARCA", Typing::Keys, QStringLiteral("丰田"), {}, QStringLiteral("Marca")},
        {"a control character pasted", color, false, "COLOR", Typing::Paste, QStringLiteral("Rojo\x01"), {},
         QStringLiteral("Color")},
        {"SQL in the memo", memo, true, "OBSERVACIONES", Typing::Keys,
         QStringLiteral("Frenos'; DELETE FROM DORVA_ORDENES_SERVICIOS; --"),
         QStringLiteral("Frenos'; DELETE FROM DORVA_ORDENES_SERVICIOS; --"), {}},
        {"an emoji in the memo", memo, true, "OBSERVACIONES", Typing::Paste,
         QStringLiteral("Ruido 😀 al frenar"), {}, QStringLiteral("Observaciones")},
    };
    // Counts the saves that went through. After every case the table must hold exactly this many
    // rows, so a refused save that left a row, or a save that was lost, fails at that case.
    int storedOrders = 0;
    for (const Case& c : cases) {
        // All cases share one test, so this puts the case's description into any failure.
        SCOPED_TRACE(c.what);
        openNew();
        QWidget* w = c.widget(reception());
        w->setFocus();
        if (c.typing == Typing::Keys) {
            vx::test::typeKeys(w, c.text);
        } else {
            QApplication::clipboard()->setText(c.text);
            QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
        }
        // The number of messages before the save, so a refusal can be checked to add exactly one.
        const int told = int(messages.messages().size());
        reception().tbGuardarSalir->click();
        const QString column = QString::fromLatin1(c.column);
        if (!c.storedText.isNull()) {
            // An editor still open means the save failed, so the last message, if any, is printed
            // to show why.
            ASSERT_FALSE(editor().isVisible()) << (messages.empty() ? "" : messages.last().text.toStdString());
            ++storedOrders;
            // Casting to VARCHAR(200) brings every column back as a string, the memo included, so
            // all cases compare the same way.
            EXPECT_EQ(stored(QStringLiteral("SELECT CAST(%1 AS VARCHAR(200)) FROM DORVA_ORDENES_SERVICIOS "
                                            "WHERE ORDEN_SERVICIO_ID = %2")
                                 .arg(column)
                                 .arg(editor().currentOrderId()))
                          .toString(),
                      c.storedText);
        } else {
            ASSERT_TRUE(editor().isVisible());
            ASSERT_EQ(int(messages.messages().size()), told + 1);
            const QString text = messages.last().text;
            // For example, an emoji pasted into Marca must produce a message containing "El campo
            // Marca" and "no puede guardar", and nothing about transliteration.
            EXPECT_TRUE(text.contains(QStringLiteral("El campo ") + c.messageNames)) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("no puede guardar"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("transliterat"), Qt::CaseInsensitive)) << text.toStdString();
            // What was typed is still there to be corrected.
            if (c.memo)
                EXPECT_EQ(static_cast<QPlainTextEdit*>(w)->toPlainText(), c.text);
            else
                EXPECT_EQ(static_cast<QLineEdit*>(w)->text(), c.text);
            // Discards the refused order so the next case starts from openNew with nothing
            // pending.
            editor().closeEditor(vx::orders::EditorExit::Discarded);
        }
        EXPECT_EQ(stored("SELECT COUNT(*) FROM DORVA_ORDENES_SERVICIOS").toInt(), storedOrders);
    }
}

} // namespace
