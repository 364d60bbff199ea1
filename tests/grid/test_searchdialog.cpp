/*
 * Tests SearchDialog on its own. fill gives it two columns and five rows, SearchProbe types into
 * it and reads its cursor, and SearchCapture answers choose() by running a callback on the shown
 * dialog. Typed text moves the cursor to the first row whose name starts with it, ignoring case
 * and accents, and a search with no match leaves the cursor where it was.
 */
#include "grid/gridprobe.h"
#include "grid/searchdialog.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace vx::grid;

namespace {

// Ordered as a server sorts them byte by byte: the accented name comes last.
void fill(SearchDialog& d)
{
    d.setWindowTitle(QStringLiteral("Buscar Cliente"));
    d.setColumns({{"NOMBRE", "Nombre", 50}, {"CLAVE", "Cliente", 20}});
    d.setRows({{"Aceite", "C-1"}, {"Balata", "C-2"}, {"Bujía", "C-3"}, {"Filtro de aire", "C-4"}, {"Ánfora", "C-5"}});
}

struct SearchCase {
    const char* typed;
    const char* found;
};

class IncrementalSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(IncrementalSearch, MovesToTheFirstRowStartingWithTheTypedText)
{
    SearchDialog d;
    fill(d);
    SearchProbe probe(d);
    probe.type(QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(probe.currentText(), QString::fromUtf8(GetParam().found));
    EXPECT_EQ(probe.searchText(), QString::fromUtf8(GetParam().typed));
}

INSTANTIATE_TEST_SUITE_P(Cases, IncrementalSearch,
                         ::testing::Values(SearchCase{"b", "Balata"}, SearchCase{"BU", "Bujía"},
                                           SearchCase{"buji", "Bujía"}, SearchCase{"anf", "Ánfora"},
                                           SearchCase{"filtro d", "Filtro de aire"},
                                           // Nothing starts so: the cursor stays where it was.
                                           SearchCase{"x", "Aceite"}, SearchCase{"bx", "Balata"}));

TEST(SearchDialog, ShowsItsColumnsWithTheirTitlesAndWidths)
{
    SearchDialog d;
    fill(d);
    SearchProbe probe(d);
    EXPECT_EQ(probe.title(), "Buscar Cliente");
    EXPECT_EQ(probe.titles(), (QStringList{"Nombre", "Cliente"}));
    // The width ratio follows the lengths of 50 and 20, with 16 pixels of slack.
    EXPECT_GT(probe.width(0), 2 * probe.width(1) - 16);
    EXPECT_EQ(probe.rowCount(), 5);
    EXPECT_EQ(d.acceptButton()->text(), "Aceptar");
    EXPECT_EQ(d.cancelButton()->text(), "Cancelar");
}

TEST(SearchDialog, ArrowsInTheSearchFieldWalkTheListAndBackspaceSearchesAgain)
{
    SearchDialog d;
    fill(d);
    SearchProbe probe(d);
    probe.type("bu");
    // Down from Bujía moves to the next row, Filtro de aire. Backspace leaves "b" and searches
    // again, landing on Balata.
    probe.press(Qt::Key_Down);
    EXPECT_EQ(probe.currentText(), "Filtro de aire");
    probe.press(Qt::Key_Backspace);
    EXPECT_EQ(probe.currentText(), "Balata");
}

TEST(SearchDialog, AcceptGivesTheRowUnderTheCursorAndCancelGivesNone)
{
    SearchDialog d;
    fill(d);
    {
        SearchCapture capture([](SearchDialog& dlg) {
            SearchProbe p(dlg);
            p.type("fil");
            p.accept();
            return false;  // the button already answered
        });
        ASSERT_TRUE(d.choose());
        // Row 3 is the fourth row, and its values come in column order.
        EXPECT_EQ(d.chosenRow(), 3);
        EXPECT_EQ(d.chosenValues(), (QVariantList{"Filtro de aire", "C-4"}));
        EXPECT_EQ(d.chosenValue("CLAVE").toString(), "C-4");
    }
    {
        SearchCapture capture([](SearchDialog& dlg) {
            SearchProbe(dlg).cancel();
            return true;
        });
        EXPECT_FALSE(d.choose());
        // A cancel clears the earlier choice.
        EXPECT_EQ(d.chosenRow(), -1);
        EXPECT_TRUE(d.chosenValues().isEmpty());
        ASSERT_EQ(capture.shown().size(), 1u);
        EXPECT_EQ(capture.shown()[0].title, "Buscar Cliente");
    }
}

TEST(SearchDialog, AnEmptyListChoosesNothing)
{
    SearchDialog d;
    d.setColumns({{"NOMBRE", "Nombre", 50}});
    SearchCapture capture([](SearchDialog& dlg) {
        SearchProbe(dlg).type("a");
        return true;
    });
    // With no rows, even an accepted search chooses nothing, and there is no current row.
    EXPECT_FALSE(d.choose());
    EXPECT_EQ(d.currentRow(), -1);
}

} // namespace
