// Hostile text typed into the mechanics grid: quotes, semicolons and SQL
// words are stored exactly; characters the company database (WIN1252)
// cannot hold are refused with a message naming the field and the row stays
// open for correction; what the field cannot hold is never stored cut.
#include "adminfixture.h"

#include "data/dataset.h"
#include "dialogs/messagebox.h"
#include "grid/datagrid.h"
#include "grid/gridprobe.h"
#include "typing.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

using HostileNamesTest = AdminTest;

struct NameCase {
    const char* what;
    QString typed;
    QString stored;  // null: refused
};

TEST_F(HostileNamesTest, AMechanicsNameIsStoredExactlyOrRefusedNamingTheField)
{
    const QString fifty = QStringLiteral("Ñ").repeated(10) + QStringLiteral("abcdefghij").repeated(4);
    const std::vector<NameCase> cases = {
        {"quotes, semicolon and SQL words", QStringLiteral("O'Neil\"; DROP TABLE DORVA_MECANICOS; --"),
         QStringLiteral("O'Neil\"; DROP TABLE DORVA_MECANICOS; --")},
        {"parameter marks", QStringLiteral(":NOMBRE ? %s ' OR ''='"), QStringLiteral(":NOMBRE ? %s ' OR ''='")},
        {"the euro sign and accents", QStringLiteral("José Müller €"), QStringLiteral("José Müller €")},
        {"exactly the width", fifty, fifty},
        {"over the width: the cell stops at it", QStringLiteral("Z") + fifty.mid(1) + QStringLiteral("XYZ"),
         QStringLiteral("Z") + fifty.mid(1)},
        {"Chinese", QStringLiteral("李明"), {}},
        {"Cyrillic", QStringLiteral("Иван"), {}},
    };
    start();
    fmMecanicos->show();
    vx::grid::GridProbe probe(*fmMecanicos->grid);
    vx::data::DataSet& ds = fmMecanicos->dsMecanicos;
    vx::dialogs::Capture box;
    QStringList expected;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        probe.click(ds.rowCount() - 1, QStringLiteral("NOMBRE"));
        probe.press(Qt::Key_Down);  // a new row below the last
        ASSERT_EQ(ds.state(), vx::data::DataSet::State::Insert);
        const size_t told = box.messages().size();
        vx::grid::DataGrid& grid = *fmMecanicos->grid;
        vx::test::typeKeys([&grid] { return grid.cellEditor() ? grid.cellEditor() : static_cast<QWidget*>(grid.view()); },
                           c.typed);
        probe.press(Qt::Key_Return);
        if (c.stored.isNull()) {
            ASSERT_EQ(box.messages().size(), told + 1);
            const QString text = box.last().text;
            EXPECT_TRUE(text.contains(QStringLiteral("El campo Nombre"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("no puede guardar"))) << text.toStdString();
            // The cell still holds what was typed, for the user to correct.
            auto* editor = qobject_cast<QLineEdit*>(fmMecanicos->grid->cellEditor());
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->text(), c.typed);
            probe.press(Qt::Key_Escape);
            probe.press(Qt::Key_Escape);
            EXPECT_NE(ds.state(), vx::data::DataSet::State::Insert);
        } else {
            EXPECT_EQ(box.messages().size(), told) << box.last().text.toStdString();
            expected << c.stored;
        }
    }
    fmMecanicos->tbGuardarSalir->trigger();
    ASSERT_FALSE(fmMecanicos->isVisible()) << (box.messages().empty() ? "" : box.last().text.toStdString());
    // The four mechanics of the company and exactly the names stored above.
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM DORVA_MECANICOS")).toInt(), 4 + expected.size());
    for (const QString& name : expected) {
        auto db = company->connect();
        vx::data::Transaction tr(*db, QStringLiteral("t"));
        tr.start();
        EXPECT_EQ(vx::data::selectValue(tr, QStringLiteral("SELECT COUNT(*) FROM DORVA_MECANICOS WHERE NOMBRE = :N"),
                                        {{QStringLiteral("N"), name}})
                      .toInt(),
                  1)
            << name.toStdString();
        tr.commit();
    }
}

} // namespace
