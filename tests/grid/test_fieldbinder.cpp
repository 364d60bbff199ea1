// Boxes bound to the current row: what a person types or picks is in the row
// at once, and the row is what every box shows.
#include "gridfixture.h"

#include "dialogs/messagebox.h"
#include "grid/fieldbinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <functional>

using vx::grid::FieldBinder;

namespace {

using FieldBinderTest = GridTest;

// Key by key, accented letters as the key that carries them.
void typeKeys(QWidget* w, const QString& text)
{
    // Characters below 128 go through keyClicks. Any other character is sent as one click whose
    // text is the character and whose key is its uppercase code.
    for (const QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClicks(w, QString(ch));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
    }
}

TEST_F(FieldBinderTest, WhatIsTypedOrPickedGoesIntoTheCurrentRowAtOnce)
{
    vx::dialogs::Capture messages;
    // The binder ties the four widgets to the current row of lines, and each widget shows row 0's
    // value as soon as it is bound.
    FieldBinder binder(*lines, window.get());
    auto* nombre = new QLineEdit(window.get());
    auto* importe = new QLineEdit(window.get());
    auto* revision = new QCheckBox(window.get());
    auto* clave = new QComboBox(window.get());
    clave->addItems({QStringLiteral("A-1"), QStringLiteral("Z-9")});
    binder.bindText(nombre, QStringLiteral("NOMBRE"));
    binder.bindNumber(importe, QStringLiteral("IMPORTE"), true, 15);
    binder.bindFlag(revision, QStringLiteral("REVISION"));
    binder.bindPick(clave, QStringLiteral("CLAVE"));
    window->show();
    // The first row as read.
    EXPECT_EQ(nombre->text(), "Aceite");
    EXPECT_EQ(importe->text(), "1,234.50");
    EXPECT_FALSE(revision->isChecked());
    EXPECT_EQ(clave->currentText(), "A-1");

    struct Case {
        const char* what;
        std::function<void()> act;
        const char* column;
        QVariant stored;
    };
    // Each case acts on one widget, then checks that lines is editing and already holds the value,
    // before any commit.
    const Case cases[] = {
        {"texto con acentos", [&] { nombre->clear(); typeKeys(nombre, QStringLiteral("Bujía nueva")); },
         "NOMBRE", QStringLiteral("Bujía nueva")},
        {"número con miles", [&] { importe->clear(); typeKeys(importe, QStringLiteral("2,500.75")); },
         "IMPORTE", 2500.75},
        {"casilla marcada", [&] { QTest::keyClick(revision, Qt::Key_Space); }, "REVISION",
         QStringLiteral("S")},
        {"lista vaciada con Supr", [&] { QTest::keyClick(clave, Qt::Key_Delete); }, "CLAVE", QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_TRUE(lines->isEditing());
        const QVariant v = lines->value(QString::fromLatin1(c.column));
        // An invalid expected value means the field must be null.
        if (c.stored.isValid())
            EXPECT_EQ(v.toString(), c.stored.toString());
        else
            EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
    }
    // commit then post store the row. The widgets still show it afterwards, with IMPORTE shown
    // with its thousands separator and the pick list selecting no item.
    EXPECT_TRUE(binder.commit());
    ASSERT_TRUE(lines->post());
    EXPECT_EQ(nombre->text(), "Bujía nueva");
    EXPECT_EQ(importe->text(), "2,500.75");
    EXPECT_TRUE(revision->isChecked());
    EXPECT_EQ(clave->currentIndex(), -1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(FieldBinderTest, TheFirstLetterTypedIntoAnEmptyListStartsItsRowAndIsKept)
{
    // A DataSet with no rows whose REVISION defaults to N.
    vx::data::DataSet empty(QStringLiteral("dsVacio"));
    empty.setTransaction(tr.get());
    empty.setSelectSql(QStringLiteral("SELECT * FROM LINEAS WHERE LINEA_ID = 0"));
    empty.setDefault(QStringLiteral("REVISION"), QStringLiteral("N"));
    empty.open();
    ASSERT_EQ(empty.rowCount(), 0);
    FieldBinder binder(empty, window.get());
    auto* nombre = new QLineEdit(window.get());
    auto* revision = new QCheckBox(window.get());
    binder.bindText(nombre, QStringLiteral("NOMBRE"));
    binder.bindFlag(revision, QStringLiteral("REVISION"));
    window->show();
    revision->setChecked(true);  // stale: the started row shows its default
    // The first key starts a new row and is kept there, and the rest of the word follows into the
    // same row.
    typeKeys(nombre, QStringLiteral("Ánfora"));
    EXPECT_EQ(nombre->text(), "Ánfora");
    EXPECT_EQ(empty.rowCount(), 1);
    EXPECT_EQ(empty.value(QStringLiteral("NOMBRE")).toString(), "Ánfora");
    // The started row's default N unchecks the box that was set before.
    EXPECT_FALSE(revision->isChecked());
}

} // namespace
