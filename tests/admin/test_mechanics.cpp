/*
 * Tests of the mechanics window as an advisor opens it, each on a fresh test company whose
 * catalogue holds four mechanics. The fixture drives the grid through a GridProbe, reads committed
 * rows through a separate connection as another workstation would, reads pending rows through the
 * window's own transaction, and watches the catalogue generator. Together the tests pin down when
 * a new row draws its key, that a cleared name becomes NULL, that only "Guardar y salir" commits,
 * what closing through the title bar leaves pending, and how server errors, duplicate names and
 * rows deleted elsewhere keep the row as typed. The last test checks that a typed name never
 * appears in any SQL text.
 */
#include "adminfixture.h"

#include "dialogs/messagebox.h"
#include "grid/datagrid.h"
#include "grid/gridprobe.h"
#include "sqlrecorder.h"

#include <QAction>

using vx::data::DataSet;
using vx::dialogs::Capture;
using vx::dialogs::Icon;
using vx::grid::GridProbe;

namespace {
const QString kNombre = QStringLiteral("NOMBRE");
}

// The mechanics window as an advisor (not the administrator) opens it.
class MechanicsTest : public AdminTest {
protected:
    void open()
    {
        // Logs in as the advisor user rather than SYSDBA, then shows the window and builds the
        // probe on its grid.
        start(QStringLiteral("ASESOR"), QStringLiteral("asesor"));
        fmMecanicos->show();
        probe = std::make_unique<GridProbe>(*fmMecanicos->grid);
    }
    void TearDown() override
    {
        // The probe is destroyed before the base class destroys the window, since it is built on
        // the window's grid.
        probe.reset();
        AdminTest::TearDown();
    }

    DataSet& ds() { return fmMecanicos->dsMecanicos; }
    int rowOf(const QString& name)
    {
        // Linear scan by exact name; -1 when no row matches, which callers check with ASSERT_GE
        // where a row must exist.
        for (int r = 0; r < ds().rowCount(); ++r)
            if (ds().value(r, ds().columnIndex(kNombre)).toString() == name)
                return r;
        return -1;
    }
    // Moves to a neighbouring row, which stores the one being left.
    void leaveRow(int row) { probe->press(row > 0 ? Qt::Key_Up : Qt::Key_Down); }
    void appendRow()
    {
        // Clicking the last row's name cell and pressing Down opens an insert row below it.
        probe->click(ds().rowCount() - 1, kNombre);
        probe->press(Qt::Key_Down);
    }
    // GEN_ID with an increment of 0 reads the generator without advancing it, so reading it never
    // changes what is being counted.
    int catalogIds() { return committed(QStringLiteral("SELECT GEN_ID(ID_CATALOGOS, 0) FROM RDB$DATABASE")).toInt(); }
    int committedCount(const QString& where)
    {
        // where is appended raw, so callers write complete SQL conditions with quoted literals.
        return committed(QStringLiteral("SELECT COUNT(*) FROM DORVA_MECANICOS WHERE ") + where).toInt();
    }
    // What the window's own transaction holds.
    QVariant pending(const QString& sql) { return vx::data::selectValue(fmMecanicos->trMecanicos, sql); }

    std::unique_ptr<GridProbe> probe;
};

TEST_F(MechanicsTest, ShowsTheMechanicsInOneNameColumnInItsOwnTransaction)
{
    open();
    EXPECT_EQ(fmMecanicos->windowTitle(), QStringLiteral("Mecánicos"));
    EXPECT_EQ(fmMecanicos->tbGuardarSalir->text(), QStringLiteral("Guardar y salir"));
    EXPECT_EQ(probe->titles(), QStringList{QStringLiteral("Nombre Mecánico")});
    // The single column is exactly as wide as 50 characters of the grid's font.
    EXPECT_EQ(probe->width(kNombre), fmMecanicos->grid->pixelsForChars(50));
    ASSERT_EQ(probe->rowCount(), 4);
    EXPECT_GE(rowOf(QStringLiteral("Óscar Ibarra Muñiz")), 0);
    // The transaction is already active right after showing, before any edit.
    EXPECT_TRUE(fmMecanicos->trMecanicos.isActive());
}

TEST_F(MechanicsTest, ANewMechanicDrawsItsKeyFromTheCatalogGeneratorWhenStoredAndNotBefore)
{
    open();
    const int before = catalogIds();
    appendRow();
    ASSERT_EQ(ds().state(), DataSet::State::Insert);
    probe->type(QStringLiteral("Luis Ortega Rios"));
    // commitEdit only moves the typed text into the row: the key stays invalid and the generator
    // unchanged, so no number is spent on a row that may never be stored.
    ASSERT_TRUE(fmMecanicos->grid->commitEdit());
    EXPECT_EQ(ds().value(kNombre).toString(), QStringLiteral("Luis Ortega Rios"));
    EXPECT_FALSE(ds().value(QStringLiteral("MECANICO_ID")).isValid());
    EXPECT_EQ(catalogIds(), before);

    leaveRow(ds().currentRow());
    // Posting the row draws exactly one key; the transaction and the dataset both see before + 1
    // as its MECANICO_ID.
    EXPECT_EQ(catalogIds(), before + 1);
    EXPECT_EQ(pending(QStringLiteral("SELECT MECANICO_ID FROM DORVA_MECANICOS WHERE NOMBRE = 'Luis Ortega Rios'")).toInt(),
              before + 1);
    const int row = rowOf(QStringLiteral("Luis Ortega Rios"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(ds().value(row, ds().columnIndex(QStringLiteral("MECANICO_ID"))).toInt(), before + 1);
}

TEST_F(MechanicsTest, AClearedNameIsStoredAsNull)
{
    open();
    const int row = rowOf(QStringLiteral("Ricardo Peña Lozano"));
    ASSERT_GE(row, 0);
    const int id = ds().value(row, ds().columnIndex(QStringLiteral("MECANICO_ID"))).toInt();
    probe->click(row, kNombre);
    probe->type(QStringLiteral("x"));
    // Typing and then erasing leaves an empty editor, which must become NULL and not an empty
    // string.
    probe->press(Qt::Key_Backspace);
    // Still in the row: "Guardar y salir" stores it.
    fmMecanicos->tbGuardarSalir->trigger();
    EXPECT_FALSE(fmMecanicos->isVisible());
    EXPECT_EQ(committedCount(QStringLiteral("MECANICO_ID = %1 AND NOMBRE IS NULL").arg(id)), 1);
}

TEST_F(MechanicsTest, GuardarYSalirCommitsEveryChangeOfTheVisitTogether)
{
    open();
    Capture box;  // answers the delete question with its first button, "Sí"
    probe->enter(rowOf(QStringLiteral("Juan Pérez Ochoa")), kNombre, QStringLiteral("Juan Perez O."));
    probe->click(rowOf(QStringLiteral("Ismael Núñez Garza")), kNombre);
    probe->press(Qt::Key_Delete, Qt::ControlModifier);
    appendRow();
    probe->type(QStringLiteral("Luis Ortega Rios"));
    probe->press(Qt::Key_Return);  // stores it and opens a blank row, which is not a mechanic

    ASSERT_EQ(box.messages().size(), 1u);
    EXPECT_EQ(box.last().icon, Icon::Question);
    EXPECT_EQ(box.last().text, QStringLiteral("¿Desea eliminar el mecánico?"));
    // Nothing reached the other workstations yet.
    EXPECT_EQ(committedCount(QStringLiteral("NOMBRE IN ('Juan Pérez Ochoa', 'Ismael Núñez Garza')")), 2);
    EXPECT_EQ(committedCount(QStringLiteral("NOMBRE IN ('Juan Perez O.', 'Luis Ortega Rios')")), 0);

    fmMecanicos->tbGuardarSalir->trigger();
    EXPECT_FALSE(fmMecanicos->isVisible());
    EXPECT_FALSE(fmMecanicos->trMecanicos.isActive());
    // Four at start, one deleted and one added give four; the blank row opened by Return is not
    // stored.
    EXPECT_EQ(committedCount(QStringLiteral("1 = 1")), 4);
    EXPECT_EQ(committedCount(QStringLiteral("NOMBRE IN ('Juan Perez O.', 'Luis Ortega Rios')")), 2);
    EXPECT_EQ(committedCount(QStringLiteral("NOMBRE IN ('Juan Pérez Ochoa', 'Ismael Núñez Garza')")), 0);
    EXPECT_EQ(box.messages().size(), 1u);
}

TEST_F(MechanicsTest, TheTitleBarLeavesStoredRowsPendingAndTheNextShowingDropsTheRowInEdit)
{
    open();
    const int stored = rowOf(QStringLiteral("Juan Pérez Ochoa"));
    probe->enter(stored, kNombre, QStringLiteral("Juan Perez O."));
    const int typed = rowOf(QStringLiteral("Ricardo Peña Lozano"));
    probe->click(typed, kNombre);
    probe->type(QStringLiteral("Borrador"));
    ASSERT_TRUE(fmMecanicos->grid->commitEdit());
    // The "Borrador" row has its text in the dataset but is still in Edit, not posted.
    ASSERT_EQ(ds().state(), DataSet::State::Edit);

    fmMecanicos->close();
    // Closing through the title bar neither commits nor rolls back: the transaction stays active
    // and the posted rename is still invisible to other workstations.
    EXPECT_TRUE(fmMecanicos->trMecanicos.isActive());
    EXPECT_EQ(committedCount(QStringLiteral("NOMBRE = 'Juan Perez O.'")), 0);

    // Shown again as the main window shows it.
    QStringList names;
    DataSet::State state = DataSet::State::Inactive;
    onNextModal([&](QWidget* w) {
        ASSERT_EQ(w, fmMecanicos.get());
        for (int r = 0; r < ds().rowCount(); ++r)
            names << ds().value(r, ds().columnIndex(kNombre)).toString();
        state = ds().state();
        fmMecanicos->tbGuardarSalir->trigger();
    });
    // exec blocks until the watcher's "Guardar y salir" closes the window; the names and state
    // were taken while it showed.
    fmMecanicos->exec();
    EXPECT_TRUE(names.contains(QStringLiteral("Juan Perez O.")));
    EXPECT_TRUE(names.contains(QStringLiteral("Ricardo Peña Lozano")));
    // The row left in Edit was dropped on showing, so the dataset is back to Browse with the name
    // it had.
    EXPECT_FALSE(names.contains(QStringLiteral("Borrador")));
    EXPECT_EQ(state, DataSet::State::Browse);
    EXPECT_EQ(committedCount(QStringLiteral("NOMBRE IN ('Juan Perez O.', 'Ricardo Peña Lozano')")), 2);
}

TEST_F(MechanicsTest, AServerErrorIsShownAndTheRowStaysAsTyped)
{
    execute(QStringLiteral("ALTER TABLE DORVA_MECANICOS ADD CONSTRAINT CHK_MECANICO_NOMBRE "
                           "CHECK (NOMBRE IS DISTINCT FROM 'Rechazado')"));
    open();
    Capture box;
    const int row = rowOf(QStringLiteral("Óscar Ibarra Muñiz"));
    probe->click(row, kNombre);
    probe->type(QStringLiteral("Rechazado"));
    leaveRow(row);
    ASSERT_EQ(box.messages().size(), 1u);
    EXPECT_EQ(box.last().icon, Icon::Error);
    EXPECT_TRUE(box.last().text.contains(QStringLiteral("CHK_MECANICO_NOMBRE"))) << box.last().text.toStdString();
    EXPECT_EQ(ds().currentRow(), row);
    EXPECT_EQ(ds().state(), DataSet::State::Edit);
    EXPECT_EQ(probe->text(row, kNombre), QStringLiteral("Rechazado"));

    // "Guardar y salir" meets the same error and keeps the window.
    fmMecanicos->tbGuardarSalir->trigger();
    // The second box comes from the same constraint; the window stays open and the transaction
    // active.
    EXPECT_EQ(box.messages().size(), 2u);
    EXPECT_TRUE(fmMecanicos->isVisible());
    EXPECT_TRUE(fmMecanicos->trMecanicos.isActive());
    EXPECT_EQ(probe->text(row, kNombre), QStringLiteral("Rechazado"));

    probe->click(row, kNombre);
    probe->type(QStringLiteral("Oscar Ibarra M."));
    fmMecanicos->tbGuardarSalir->trigger();
    EXPECT_FALSE(fmMecanicos->isVisible());
    EXPECT_EQ(committedCount(QStringLiteral("NOMBRE = 'Oscar Ibarra M.'")), 1);
}

TEST_F(MechanicsTest, ANameAnotherMechanicHasIsRefusedWithAMessage)
{
    // Committed before opening with key 900, so the dataset already holds this name.
    execute(QStringLiteral("INSERT INTO DORVA_MECANICOS (MECANICO_ID, NOMBRE) VALUES (900, 'Pedro Salas')"));
    open();
    const int before = catalogIds();
    struct Case {
        const char* what;
        QString row;   // empty: a new row
        QString name;
        bool stored;
    };
    const Case cases[] = {
        {"new row, same name", {}, QStringLiteral("Pedro Salas"), false},
        {"renamed to another's name", QStringLiteral("Ismael Núñez Garza"), QStringLiteral("Pedro Salas"), false},
        {"same letters, other case", {}, QStringLiteral("pedro salas"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Capture box;
        if (c.row.isEmpty())
            appendRow();
        else
            probe->click(rowOf(c.row), kNombre);
        const int row = ds().currentRow();
        probe->type(c.name);
        leaveRow(row);
        if (c.stored) {
            EXPECT_TRUE(box.empty());
            EXPECT_EQ(ds().state(), DataSet::State::Browse);
            continue;
        }
        // An exact duplicate brings one information box; the row stays current and in editing with
        // the name as typed, and Escape then cancels it before the next case.
        ASSERT_EQ(box.messages().size(), 1u);
        EXPECT_EQ(box.last().icon, Icon::Information);
        EXPECT_EQ(box.last().text, QStringLiteral("Ya existe un mecánico con el nombre \"%1\".").arg(c.name));
        EXPECT_EQ(ds().currentRow(), row);
        EXPECT_TRUE(ds().isEditing());
        EXPECT_EQ(probe->text(row, kNombre), c.name);
        probe->press(Qt::Key_Escape);
    }
    // Only the stored row drew a key.
    EXPECT_EQ(catalogIds(), before + 1);
    EXPECT_EQ(pending(QStringLiteral("SELECT COUNT(*) FROM DORVA_MECANICOS WHERE NOMBRE = 'Pedro Salas'")).toInt(), 1);
    // The refused rename left Ismael Núñez Garza in place, so Pedro Salas appears only once in the
    // pending rows.
    EXPECT_EQ(pending(QStringLiteral("SELECT COUNT(*) FROM DORVA_MECANICOS WHERE NOMBRE = 'Ismael Núñez Garza'")).toInt(),
              1);
}

TEST_F(MechanicsTest, ARenameOfAMechanicAnotherWorkstationDeletedIsRefusedAndKeptAsTyped)
{
    open();
    Capture box;
    const int row = rowOf(QStringLiteral("Óscar Ibarra Muñiz"));
    ASSERT_GE(row, 0);
    const int id = ds().value(row, ds().columnIndex(QStringLiteral("MECANICO_ID"))).toInt();
    probe->click(row, kNombre);
    probe->type(QStringLiteral("Óscar Ibarra"));
    // Deleted and committed through another connection after the rename was typed but before it is
    // stored.
    execute(QStringLiteral("DELETE FROM DORVA_MECANICOS WHERE MECANICO_ID = %1").arg(id));
    fmMecanicos->tbGuardarSalir->trigger();
    ASSERT_EQ(box.messages().size(), 1u);
    EXPECT_EQ(box.last().icon, Icon::Error);
    EXPECT_TRUE(box.last().text.contains(QStringLiteral("otra estación de trabajo"))) << box.last().text.toStdString();
    EXPECT_TRUE(fmMecanicos->isVisible());
    EXPECT_EQ(ds().state(), DataSet::State::Edit);
    EXPECT_EQ(probe->text(row, kNombre), QStringLiteral("Óscar Ibarra"));
    // The refused rename is kept in the grid in Edit and nothing reaches the database.
    EXPECT_EQ(committedCount(QStringLiteral("NOMBRE = 'Óscar Ibarra'")), 0);
}

TEST_F(MechanicsTest, QuotesAndSqlWordsTypedIntoANameAreStoredAsTypedAndNeverBecomeSql)
{
    open();
    const QString marker = QStringLiteral("O'Q\"Z'); DROP TABLE DORVA_MECANICOS; --");
    // The recorder is created before the name is typed, so it holds every SQL text the window
    // issues from then on, including the insert and the commit.
    vx::test::SqlRecorder recorder;
    appendRow();
    probe->type(marker);
    fmMecanicos->tbGuardarSalir->trigger();
    EXPECT_FALSE(fmMecanicos->isVisible());
    EXPECT_FALSE(recorder.texts().isEmpty());
    // No recorded SQL text contains the typed name or its DROP TABLE words, so the name reached
    // the server only as a parameter value.
    EXPECT_EQ(recorder.containing(marker), QStringList());
    EXPECT_EQ(recorder.containing(QStringLiteral("DROP TABLE")), QStringList());
    // The check's own query quotes the marker as a literal, after the recording is read.
    EXPECT_EQ(committed(QStringLiteral("SELECT COUNT(*) FROM DORVA_MECANICOS WHERE NOMBRE = '%1'")
                            .arg(QString(marker).replace(QLatin1Char('\''), QStringLiteral("''"))))
                  .toInt(),
              1);
}
