/*
 * Drives the data grid through a GridProbe with clicks, key presses, typing and box toggles, and
 * checks the result in three places: what the grid shows, the state and values of the bound
 * DataSet `lines`, and what `stored` reads back from the LINEAS table. Most tests start from three
 * lines and check that changes stay in the DataSet, in Edit or Insert state, until the row is
 * left, when they are posted. Capture catches message boxes and SearchCapture catches search
 * dialogs, so a test can answer them or check that nothing was said. Parameterized suites cover
 * delete answers and refused typed text.
 */
#include "gridfixture.h"

#include "data/dataset.h"
#include "data/dberror.h"
#include "dialogs/messagebox.h"
#include "grid/searchdialog.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace vx::grid;
using vx::data::DataSet;
using vx::dialogs::Answer;
using vx::dialogs::Capture;
using vx::dialogs::Icon;

namespace {

// Field names of the line columns, used to address cells and DataSet values by name.
const QString kClave = QStringLiteral("CLAVE");
const QString kNombre = QStringLiteral("NOMBRE");
const QString kCantidad = QStringLiteral("CANTIDAD");
const QString kImporte = QStringLiteral("IMPORTE");
const QString kRevision = QStringLiteral("REVISION");

} // namespace

TEST_F(GridTest, TitlesBreakAtTheTildeAndWidthsFollowTheCharacters)
{
    GridProbe probe(*grid);
    // A "~" in a column title becomes a line break, so the second title spans two lines.
    EXPECT_EQ(probe.titles(), (QStringList{"Clave", "Nombre del\nArtículo", "Cantidad", "Importe", "Fecha",
                                           "Tiempo Estimado", "Revisión", "Gen"}));
    // Widths are checked against the view's own font metrics, so the bounds hold for whatever font
    // the platform supplies.
    const QFontMetrics fm = grid->view()->fontMetrics();
    // A column of n characters holds n average characters, and grows with n.
    for (const auto& [field, chars] : {std::pair{kClave, 20}, {kNombre, 30}, {kCantidad, 8}}) {
        EXPECT_GE(probe.width(field), chars * fm.averageCharWidth()) << field.toStdString();
        // The upper bound leaves two characters of slack. For example, the 20-character CLAVE
        // column must be at least 20 and below 22 average character widths.
        EXPECT_LT(probe.width(field), (chars + 2) * fm.averageCharWidth()) << field.toStdString();
    }
    EXPECT_GT(probe.width(kNombre), probe.width(kClave));
    // A one-character flag column still fits its box.
    EXPECT_GE(probe.width(kRevision),
              grid->view()->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, grid->view()));
    // The title row is two lines tall for the "~" title.
    QHeaderView* h = grid->view()->horizontalHeader();
    EXPECT_GE(h->height(), 2 * QFontMetrics(h->font()).lineSpacing());
}

TEST_F(GridTest, CellsShowTheDataSetsDisplayFormats)
{
    GridProbe probe(*grid);
    ASSERT_EQ(probe.rowCount(), 3);
    // The expected strings are the DataSet's display formats, not the stored values: row 0's
    // IMPORTE is stored as 1234.5 and shown with a thousands separator and two decimals.
    EXPECT_EQ(probe.text(0, kImporte), "1,234.50");
    EXPECT_EQ(probe.text(0, kCantidad), "2.00");
    // FECHA shows a day.month.year date with a 12-hour clock, and TIEMPO shows hours and minutes.
    EXPECT_EQ(probe.text(0, "FECHA"), "05.07.2022 03:30 p.m.");
    EXPECT_EQ(probe.text(0, "TIEMPO"), "01:30");
    EXPECT_EQ(probe.text(2, kImporte), "");  // NULL
    EXPECT_EQ(probe.text(1, kNombre), "Balata");
    // Flags show as boxes, never as letters.
    EXPECT_EQ(probe.text(1, kRevision), "");
    // Row 1's flag is set and row 0's is not; GEN_COT also shows as a box.
    EXPECT_TRUE(probe.isChecked(1, kRevision));
    EXPECT_FALSE(probe.isChecked(0, kRevision));
    EXPECT_TRUE(probe.isChecked(2, "GEN_COT"));
}

TEST_F(GridTest, TogglingABoxWritesSOrNThroughTheDataSet)
{
    GridProbe probe(*grid);
    // Toggling row 0's unset box puts the DataSet into Edit with "S" in the field, but nothing is
    // stored yet.
    probe.toggle(0, kRevision);
    EXPECT_TRUE(probe.isChecked(0, kRevision));
    EXPECT_EQ(lines->value(kRevision).toString(), "S");
    EXPECT_EQ(lines->state(), DataSet::State::Edit);
    // Space on the current cell toggles the same box again, so the value goes S, N, then S before
    // the row is left.
    probe.press(Qt::Key_Space);
    EXPECT_EQ(lines->value(kRevision).toString(), "N");
    probe.press(Qt::Key_Space);
    probe.click(1, kClave);  // leaving the row stores it
    // Only the last of the three values reaches the table.
    EXPECT_EQ(stored("SELECT REVISION FROM LINEAS WHERE LINEA_ID = 1").toString(), "S");

    // A read-only box does not move.
    probe.toggle(2, "GEN_COT");
    EXPECT_TRUE(probe.isChecked(2, "GEN_COT"));
    // Toggling a read-only box does not even start an edit.
    EXPECT_EQ(lines->state(), DataSet::State::Browse);
}

TEST_F(GridTest, ABoxThatPostsAtOnceStoresTheLineWithTheTick)
{
    auto cols = columns();
    // Index 6 follows the title order checked in the first test (Clave, Nombre, Cantidad, Importe,
    // Fecha, Tiempo, Revisión, Gen), which makes it REVISION.
    cols[6].postingAtOnce();
    grid->setColumns(cols);
    GridProbe probe(*grid);
    QSignalSpy toggled(grid, &DataGrid::cellToggled);
    probe.toggle(1, kRevision);
    // Row 1 started checked, so one toggle stores N in the table and leaves the DataSet back in
    // Browse without the row being left.
    EXPECT_EQ(lines->state(), DataSet::State::Browse);
    EXPECT_EQ(stored("SELECT REVISION FROM LINEAS WHERE LINEA_ID = 2").toString(), "N");
    // cellToggled fires once, and its first argument is the field name.
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_EQ(toggled.at(0).at(0).toString(), kRevision);
}

TEST_F(GridTest, EnterWalksTheEditableCellsThenTheNextRowThenAppends)
{
    GridProbe probe(*grid);
    // Starting on row 1's first column lets the six presses cross into row 2.
    probe.click(1, kClave);
    QStringList walked;
    for (int i = 0; i < 6; ++i) {
        probe.press(Qt::Key_Return);
        walked << QString::number(probe.currentRow()) + ":" + probe.currentField();
    }
    // Fecha and Gen are read-only and skipped.
    EXPECT_EQ(walked, (QStringList{"1:NOMBRE", "1:CANTIDAD", "1:IMPORTE", "1:TIEMPO", "1:REVISION", "2:CLAVE"}));

    // Six more presses pass row 2's five editable cells after CLAVE and then go off its end. That
    // appends a fourth line with the cursor on its CLAVE.
    for (int i = 0; i < 6; ++i)
        probe.press(Qt::Key_Return);
    EXPECT_EQ(probe.rowCount(), 4);
    EXPECT_EQ(probe.currentRow(), 3);
    EXPECT_EQ(probe.currentField(), kClave);
    EXPECT_EQ(lines->state(), DataSet::State::Insert);
}

TEST_F(GridTest, AnEditorStartsWithTheEditTextAndKeepsToTheColumnsLength)
{
    GridProbe probe(*grid);
    probe.click(0, kImporte);
    probe.press(Qt::Key_F2);
    ASSERT_TRUE(probe.isEditing());
    // The editor holds the plain edit text, without the thousands separator that the cell shows.
    EXPECT_EQ(probe.editorText(), "1234.50");
    probe.press(Qt::Key_Escape);
    EXPECT_FALSE(probe.isEditing());
    // Passing through a cell without changing it leaves the line alone.
    probe.press(Qt::Key_F2);
    probe.press(Qt::Key_Return);
    EXPECT_FALSE(probe.isEditing());
    // F2 then Return with nothing changed leaves the DataSet in Browse.
    EXPECT_EQ(lines->state(), DataSet::State::Browse);

    probe.click(0, kClave);
    probe.press(Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(grid->cellEditor());
    ASSERT_NE(editor, nullptr);
    // The line editor's length limit follows the column's length, which is 20 for CLAVE.
    EXPECT_EQ(editor->maxLength(), 20);
}

TEST_F(GridTest, TypedTextGoesThroughTheDataSetAndLeavingTheRowPostsIt)
{
    GridProbe probe(*grid);
    // enter confirms the text, and the cursor moves on to the next editable cell, TIEMPO.
    probe.enter(0, kImporte, "99.5");
    // The display format applies at once, so 99.5 shows as 99.50.
    EXPECT_EQ(probe.text(0, kImporte), "99.50");
    EXPECT_EQ(probe.currentField(), "TIEMPO");
    EXPECT_EQ(lines->state(), DataSet::State::Edit);
    // The table keeps 1234.5 until the row is left.
    EXPECT_DOUBLE_EQ(stored("SELECT IMPORTE FROM LINEAS WHERE LINEA_ID = 1").toDouble(), 1234.5);

    probe.press(Qt::Key_Down);
    EXPECT_EQ(lines->currentRow(), 1);
    EXPECT_EQ(lines->state(), DataSet::State::Browse);
    EXPECT_DOUBLE_EQ(stored("SELECT IMPORTE FROM LINEAS WHERE LINEA_ID = 1").toDouble(), 99.5);
}

TEST_F(GridTest, CurrentRowsFollowEachOther)
{
    GridProbe probe(*grid);
    // Setting the DataSet's current row moves the grid's current row, and a click moves the
    // DataSet's.
    lines->setCurrentRow(2);
    EXPECT_EQ(probe.currentRow(), 2);
    probe.click(1, kNombre);
    EXPECT_EQ(lines->currentRow(), 1);
    // After reopen the two still agree, whatever row the DataSet lands on.
    lines->reopen();
    EXPECT_EQ(probe.currentRow(), lines->currentRow());
}

TEST_F(GridTest, InsertAppendsALineWithTheDefaultsAndItIsStoredWhenLeft)
{
    GridProbe probe(*grid);
    // Insert works from any column, and the new line always starts on CLAVE.
    probe.click(0, kImporte);
    probe.press(Qt::Key_Insert);
    ASSERT_EQ(probe.rowCount(), 4);
    EXPECT_EQ(probe.currentRow(), 3);
    EXPECT_EQ(probe.currentField(), kClave);
    EXPECT_EQ(lines->state(), DataSet::State::Insert);
    // The new line shows the DataSet's defaults: CANTIDAD 1 and REVISION unset.
    EXPECT_EQ(probe.text(3, kCantidad), "1.00");
    EXPECT_FALSE(probe.isChecked(3, kRevision));

    // Typing starts an editor on CLAVE; Return confirms it, and Up leaves the line, which posts
    // it.
    probe.type("X-9");
    probe.press(Qt::Key_Return);
    probe.press(Qt::Key_Up);
    EXPECT_EQ(lines->currentRow(), 2);
    // The stored line carries the typed CLAVE together with both defaults.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM LINEAS WHERE CLAVE = 'X-9' AND CANTIDAD = 1 AND REVISION = 'N'")
                  .toInt(),
              1);
}

TEST_F(GridTest, DownPastTheLastRowAppendsButNeverStacksBlankLines)
{
    // Defaults alone would pass the post rule: only the grid keeps the line out.
    lines->setDefault(kClave, QStringLiteral("NUEVA"));
    // Capture records every message box, so the test can prove that none was shown.
    Capture capture;
    GridProbe probe(*grid);
    probe.click(2, kClave);
    // Down from the last row appends one blank line.
    probe.press(Qt::Key_Down);
    EXPECT_EQ(probe.rowCount(), 4);
    // Down on that blank line and Insert both leave it as the only appended line, so there are
    // still four rows.
    probe.press(Qt::Key_Down);
    probe.press(Qt::Key_Insert);
    EXPECT_EQ(probe.rowCount(), 4);
    // Leaving the blank line drops it: nothing is refused, stored or said.
    probe.press(Qt::Key_Up);
    EXPECT_EQ(probe.rowCount(), 3);
    EXPECT_EQ(probe.currentRow(), 2);
    EXPECT_EQ(lines->state(), DataSet::State::Browse);
    // The table still holds only the three original lines.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM LINEAS").toInt(), 3);
    EXPECT_TRUE(capture.empty());
}

TEST_F(GridTest, ARefusedPostKeepsTheLineInEditingWithoutAWord)
{
    Capture capture;
    GridProbe probe(*grid);
    probe.click(2, kCantidad);
    probe.press(Qt::Key_Insert);
    probe.click(3, kCantidad);
    probe.type("5");
    probe.press(Qt::Key_Return);
    probe.press(Qt::Key_Up);  // no article: the post rule refuses
    // After the refusal, both cursors stay on the new line in Insert, the typed 5 is kept, and no
    // message is shown.
    EXPECT_EQ(probe.currentRow(), 3);
    EXPECT_EQ(lines->currentRow(), 3);
    EXPECT_EQ(lines->state(), DataSet::State::Insert);
    EXPECT_EQ(probe.text(3, kCantidad), "5.00");
    EXPECT_TRUE(capture.empty());
    // A click on another row is refused as well; the grid stays on row 3 and keeps its current
    // cell selected.
    probe.click(0, kClave);
    EXPECT_EQ(lines->currentRow(), 3);
    EXPECT_EQ(probe.currentRow(), 3);
    EXPECT_TRUE(grid->view()->selectionModel()->isSelected(grid->view()->currentIndex()));

    // Escape cancels the insert and removes the line altogether.
    probe.press(Qt::Key_Escape);
    EXPECT_EQ(probe.rowCount(), 3);
    EXPECT_EQ(lines->state(), DataSet::State::Browse);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM LINEAS").toInt(), 3);
}

TEST_F(GridTest, AServerErrorIsShownAndTheTypedValuesStay)
{
    Capture capture;
    GridProbe probe(*grid);
    // The DataSet accepts -5 as typed; the refusal comes only when the row is posted.
    probe.enter(0, kImporte, "-5");
    probe.click(1, kClave);
    // Exactly one error box is shown, and its text contains the server's message.
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.last().icon, Icon::Error);
    EXPECT_TRUE(capture.last().text.contains("El importe no puede ser negativo")) << capture.last().text.toStdString();
    // The grid stays on row 0, still in Edit with -5 kept, while the table still holds 1234.5.
    EXPECT_EQ(probe.currentRow(), 0);
    EXPECT_EQ(lines->state(), DataSet::State::Edit);
    EXPECT_EQ(probe.text(0, kImporte), "-5.00");
    EXPECT_DOUBLE_EQ(stored("SELECT IMPORTE FROM LINEAS WHERE LINEA_ID = 1").toDouble(), 1234.5);

    // Corrected, the line goes through.
    probe.enter(0, kImporte, "5");
    probe.click(1, kClave);
    EXPECT_EQ(lines->currentRow(), 1);
    EXPECT_DOUBLE_EQ(stored("SELECT IMPORTE FROM LINEAS WHERE LINEA_ID = 1").toDouble(), 5.0);
}

TEST_F(GridTest, TextTheColumnCannotTakeStaysInTheCellBehindAnErrorBox)
{
    Capture capture;
    GridProbe probe(*grid);
    probe.click(0, kCantidad);
    // Typing opens an editor with "abc"; Return hands it on, and it is refused as not a number.
    probe.type("abc");
    probe.press(Qt::Key_Return);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.last().icon, Icon::Error);
    EXPECT_EQ(capture.last().text, "\"abc\" no es un número válido.");
    EXPECT_TRUE(probe.isEditing());
    EXPECT_EQ(probe.editorText(), "abc");
    EXPECT_EQ(probe.currentField(), kCantidad);
    // Neither a click elsewhere nor the arrows leave the refused text behind.
    probe.click(2, kClave);
    probe.press(Qt::Key_Down);
    EXPECT_EQ(probe.currentRow(), 0);
    EXPECT_EQ(probe.editorText(), "abc");

    probe.press(Qt::Key_Escape);  // drops the cell's text only
    EXPECT_FALSE(probe.isEditing());
    // The row's value was never changed, so the cell shows 2.00 again.
    EXPECT_EQ(probe.text(0, kCantidad), "2.00");
}

TEST_F(GridTest, EscapeCancelsTheChangesOfTheLine)
{
    GridProbe probe(*grid);
    // Z is confirmed into the DataSet but not posted.
    probe.enter(0, kClave, "Z");
    EXPECT_EQ(probe.text(0, kClave), "Z");
    // Escape outside an editor cancels the whole line's changes and restores A-1.
    probe.press(Qt::Key_Escape);
    EXPECT_EQ(probe.text(0, kClave), "A-1");
    EXPECT_EQ(lines->state(), DataSet::State::Browse);
}

// One delete scenario: the row to start on, the answer to the question, and how many lines the
// grid and the table must hold afterwards.
struct DeleteCase {
    const char* name;
    int row;
    Answer answer;
    int rowsLeft;
};

class GridDelete : public GridTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(GridDelete, CtrlDeleteAsksTheWindowsQuestionFirst)
{
    const DeleteCase& c = GetParam();
    Capture capture;
    // The next message box gets the case's answer, and setDeleteQuestion sets the text it asks.
    capture.answerNext(c.answer);
    grid->setDeleteQuestion(QStringLiteral("¿Desea eliminar el servicio?"));
    GridProbe probe(*grid);
    probe.click(c.row, kClave);
    probe.press(Qt::Key_Delete, Qt::ControlModifier);
    // Only the question: a refusal is silent.
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.last().icon, Icon::Question);
    EXPECT_EQ(capture.last().text, "¿Desea eliminar el servicio?");
    // Grid and table must agree on the count after every answer.
    EXPECT_EQ(probe.rowCount(), c.rowsLeft);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM LINEAS").toInt(), c.rowsLeft);
}

// Row 0 answered Yes loses a line, and No keeps all three. Row 2 answered Yes also keeps all
// three, with no message beyond the question. The lambda names each case by its name field.
INSTANTIATE_TEST_SUITE_P(Cases, GridDelete,
                         ::testing::Values(DeleteCase{"yes", 0, Answer::Yes, 2}, DeleteCase{"no", 0, Answer::No, 3},
                                           DeleteCase{"yesButQuoted", 2, Answer::Yes, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridTest, TitlesActAsButtonsOnlyWhenAsked)
{
    GridProbe probe(*grid);
    QSignalSpy clicked(grid, &DataGrid::titleClicked);
    probe.clickTitle(kImporte);
    // Without the TitleButtons option, a title click emits nothing.
    EXPECT_EQ(clicked.count(), 0);
    grid->setOption(DataGrid::TitleButtons);
    probe.clickTitle(kImporte);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), kImporte);
}

TEST_F(GridTest, AListGridNeitherEditsNorAppendsNorDeletes)
{
    Capture capture;
    // RowSelect, with no other options beyond TitleButtons, turns the grid into a list.
    grid->setOptions(DataGrid::RowSelect | DataGrid::TitleButtons);
    GridProbe probe(*grid);
    QSignalSpy opened(grid, &DataGrid::doubleClicked);
    probe.click(1, kClave);
    // Every way to type, append, delete, confirm or toggle is tried, and none has an effect or
    // shows a message.
    probe.type("x");
    probe.press(Qt::Key_Insert);
    probe.press(Qt::Key_Delete, Qt::ControlModifier);
    probe.press(Qt::Key_Return);
    probe.toggle(1, kRevision);
    EXPECT_FALSE(probe.isEditing());
    EXPECT_EQ(probe.rowCount(), 3);
    EXPECT_EQ(lines->state(), DataSet::State::Browse);
    EXPECT_TRUE(capture.empty());
    // The whole row is selected.
    EXPECT_EQ(grid->view()->selectionModel()->selectedIndexes().size(), grid->columns().size());

    // A double click emits doubleClicked with the row and moves the DataSet there. ASSERT_GE
    // allows for more than one emission.
    probe.doubleClick(2, kNombre);
    ASSERT_GE(opened.count(), 1);
    EXPECT_EQ(opened.last().at(0).toInt(), 2);
    EXPECT_EQ(lines->currentRow(), 2);
}

TEST_F(GridTest, FooterShowsWhatTheWindowSetsAndAsksForItAfterAPost)
{
    GridProbe probe(*grid);
    // The footer stays hidden until the Footer option is set.
    EXPECT_FALSE(grid->isFooterVisible());
    grid->setOption(DataGrid::Footer);
    EXPECT_TRUE(grid->isFooterVisible());
    QSignalSpy refresh(grid, &DataGrid::updateFooter);
    // The footer shows only the text the window sets, so other columns stay empty.
    grid->setFooterText(kImporte, QStringLiteral("1,234.50"));
    EXPECT_EQ(probe.footer(kImporte), "1,234.50");
    EXPECT_EQ(probe.footer(kCantidad), "");

    probe.enter(0, kImporte, "10");
    EXPECT_EQ(refresh.count(), 0);  // typing is not storing
    probe.click(1, kClave);
    // Leaving the row posts it, and updateFooter is then emitted at least once.
    EXPECT_GE(refresh.count(), 1);
}

TEST_F(GridTest, TypingInALookupCellSearchesAndWritesTheChoice)
{
    QSignalSpy closed(grid, &DataGrid::lookupClosed);
    // The captured dialog types "u" after the grid's own "b" and answers true.
    SearchCapture search([](SearchDialog& d) {
        SearchProbe(d).type("u");
        return true;
    });
    GridProbe probe(*grid);
    probe.click(0, kNombre);
    // Typing in the lookup cell opens the search with the typed letter as its search text.
    probe.type("b");
    ASSERT_EQ(search.shown().size(), 1u);
    EXPECT_EQ(search.shown()[0].title, "Buscar artículo Kordalis");
    EXPECT_EQ(search.shown()[0].searchText, "b");
    // The choice writes the article's name into the cell and leaves the line in Edit, not posted.
    EXPECT_EQ(probe.text(0, kNombre), "Bujía");
    EXPECT_EQ(lines->state(), DataSet::State::Edit);
    // The list stays on the chosen article, whose other columns the window reads.
    EXPECT_EQ(articles->value(QStringLiteral("ARTICULO_ID")).toInt(), 4);
    // lookupClosed carries the field name and whether a choice was made.
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).toString(), kNombre);
    EXPECT_TRUE(closed.at(0).at(1).toBool());
}

TEST_F(GridTest, ACancelledLookupKeepsTheCellAndLeavesTheListUnderTheCursor)
{
    QSignalSpy closed(grid, &DataGrid::lookupClosed);
    SearchCapture search([](SearchDialog& d) {
        SearchProbe(d).type("fil");
        return false;
    });
    GridProbe probe(*grid);
    probe.click(1, kNombre);
    // Opened by its button, the search starts with empty text but on row 1, the cell's own
    // article.
    probe.clickLookupButton(1, kNombre);
    ASSERT_EQ(search.shown().size(), 1u);
    EXPECT_EQ(search.shown()[0].searchText, "");
    EXPECT_EQ(search.shown()[0].row, 1);  // opened on the cell's own article
    // When cancelled, the cell and the DataSet state are unchanged, yet the articles list stays
    // where the search cursor was left, on Filtro.
    EXPECT_EQ(probe.text(1, kNombre), "Balata");
    EXPECT_EQ(lines->state(), DataSet::State::Browse);
    EXPECT_EQ(articles->value(QStringLiteral("NOMBRE")).toString(), "Filtro");
    ASSERT_EQ(closed.count(), 1);
    EXPECT_FALSE(closed.at(0).at(1).toBool());
}

TEST_F(GridTest, ALookupThatPostsAtOnceStoresTheLine)
{
    auto cols = columns();
    // Index 1 is NOMBRE. It is set to post at once and to open its search only on request.
    cols[1].postingAtOnce();
    cols[1].lookup.openOnTyping = false;
    grid->setColumns(cols);
    SearchCapture search([](SearchDialog& d) {
        SearchProbe(d).type("an");
        return true;
    });
    GridProbe probe(*grid);
    probe.click(2, kNombre);
    probe.type("a");  // this lookup opens only by its button
    EXPECT_TRUE(search.shown().empty());
    // F4 opens the lookup.
    probe.press(Qt::Key_F4);
    ASSERT_EQ(search.shown().size(), 1u);
    // The choice posts the line at once: the DataSet is back in Browse and the table holds the
    // chosen name.
    EXPECT_EQ(lines->state(), DataSet::State::Browse);
    EXPECT_EQ(stored("SELECT NOMBRE FROM LINEAS WHERE LINEA_ID = 3").toString(), "Ánfora");
}

TEST_F(GridTest, APickListCellOffersItsItems)
{
    auto cols = columns();
    // CLAVE becomes a pick list of three items with a length of 20.
    cols[0] = GridColumn::pickList(kClave, QStringLiteral("Clave"), 20, {"A-1", "Azul", "Amarillo"});
    grid->setColumns(cols);
    GridProbe probe(*grid);
    probe.click(0, kClave);
    probe.press(Qt::Key_F2);
    EXPECT_EQ(probe.editorText(), "A-1");
    // Down in the open list moves to the next item, Azul; Return confirms it and moves on to
    // NOMBRE.
    probe.press(Qt::Key_Down);
    probe.press(Qt::Key_Return);
    EXPECT_EQ(probe.text(0, kClave), "Azul");
    EXPECT_EQ(probe.currentField(), kNombre);
}

TEST_F(GridTest, ABlankNewLineIsDroppedWhenTheFocusLeavesTheGrid)
{
    // A second focusable widget in the window gives the focus somewhere to go when it leaves the
    // grid.
    auto* other = new QLineEdit(window.get());
    window->layout()->addWidget(other);
    GridProbe probe(*grid);
    window->activateWindow();
    // Focus changes between widgets need an active window, so the test waits for one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    grid->setFocus(Qt::OtherFocusReason);
    probe.press(Qt::Key_Insert);
    ASSERT_EQ(probe.rowCount(), 4);
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(probe.rowCount(), 3);
    EXPECT_EQ(lines->state(), DataSet::State::Browse);

    // A line with something typed in it stays for its post rule to judge.
    grid->setFocus(Qt::OtherFocusReason);
    probe.press(Qt::Key_Insert);
    probe.type("Z");
    probe.press(Qt::Key_Return);
    other->setFocus(Qt::TabFocusReason);
    // The line with typed text stays, still in Insert, after the focus leaves.
    EXPECT_EQ(probe.rowCount(), 4);
    EXPECT_EQ(lines->state(), DataSet::State::Insert);
}

namespace {

// One refused entry: the field, the text typed, and the exact message expected.
struct BadText {
    const char* field;
    const char* typed;
    const char* message;
};

class TypedTextRefused : public GridTest, public ::testing::WithParamInterface<BadText> {};

TEST_P(TypedTextRefused, SaysWhatTheColumnTakesInAgreeingWords)
{
    // This test works on the DataSet directly, without the grid: setText in Edit must throw
    // DbError.
    lines->open();
    lines->edit();
    try {
        lines->setText(QString::fromLatin1(GetParam().field), QString::fromUtf8(GetParam().typed));
        FAIL() << "accepted " << GetParam().typed;
    } catch (const vx::data::DbError& e) {
        EXPECT_EQ(e.text(), QString::fromUtf8(GetParam().message));
    }
}

// Each column kind has its own wording: a time, a date and time, a number, and a whole number.
INSTANTIATE_TEST_SUITE_P(Kinds, TypedTextRefused,
                         ::testing::Values(BadText{"TIEMPO", "0130", "\"0130\" no es una hora válida."},
                                           BadText{"FECHA", "31.02.2026", "\"31.02.2026\" no es una fecha y hora válidas."},
                                           BadText{"CANTIDAD", "dos", "\"dos\" no es un número válido."},
                                           BadText{"LINEA_ID", "1.5", "\"1.5\" no es un número entero válido."}));

} // namespace

TEST_F(GridTest, AListReadOnDemandGrowsAsItIsScrolledToTheEnd)
{
    ddl("EXECUTE BLOCK AS DECLARE I INTEGER = 4; BEGIN WHILE (I <= 300) DO BEGIN "
        "INSERT INTO LINEAS (LINEA_ID, CLAVE, NOMBRE) VALUES (:I, 'K-' || :I, 'Línea'); I = I + 1; END END");
    lines->close();
    // Reopening with a fetch block of 50 makes open read only part of them, as the next check
    // shows.
    lines->setFetchBlock(50);
    lines->open();
    grid->setOptions(DataGrid::RowSelect | DataGrid::TitleButtons);
    window->show();
    QApplication::processEvents();
    GridProbe probe(*grid);
    EXPECT_LT(probe.rowCount(), 300);
    EXPECT_EQ(probe.rowCount(), lines->rowCount());
    QScrollBar* bar = grid->view()->verticalScrollBar();
    // Each scroll to the bottom, with events processed, should read another block. Twenty rounds
    // bound the loop, well above the six blocks of 50 that make 300 lines.
    for (int i = 0; i < 20 && lines->canFetchMore(); ++i) {
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
    EXPECT_FALSE(lines->canFetchMore());
    EXPECT_EQ(lines->rowCount(), 300);
    EXPECT_EQ(probe.rowCount(), 300);
}
