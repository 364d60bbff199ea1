// The assignment tab: the stamp, the mechanic, the assignment save with its
// refusal, and the printed forms of the reception and assignment tabs.
#include "workfixture.h"

#include "grid/gridprobe.h"
#include "grid/lookupedit.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using vx::grid::SearchCapture;
using vx::grid::SearchDialog;
using vx::grid::SearchProbe;

namespace {

// This adds mechanic picking and the refusal check to the work-tab fixture.
class AssignmentTest : public WorkTabsTest {
protected:
    // Types into the "Mecánico" field: the first letter opens "Buscar Mecánico",
    // the rest is searched there and the row under the cursor is chosen.
    void pickMechanic(const QString& name)
    {
        // The capture is installed before typing so it handles the dialog the first letter opens.
        // The first letter is already used up, so only the rest is typed: for "Ricardo", "R" opens
        // "Buscar Mecánico" and "icardo" is searched; returning true accepts the pick.
        SearchCapture pick([&](SearchDialog& d) {
            SearchProbe(d).type(name.mid(1));
            return true;
        });
        assignment().dblMecanico->lineEdit()->setFocus();
        typeKeys(assignment().dblMecanico->lineEdit(), name.left(1));
        ASSERT_EQ(pick.shown().size(), 1u);
        EXPECT_EQ(pick.shown()[0].title, "Buscar Mecánico");
    }

    // A refusal is exactly one error box with only Ok, and the editor stays open so the user can
    // complete the data.
    void expectRefused()
    {
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.last().text, "Falta datos por asignar.");
        EXPECT_EQ(messages.last().icon, vx::dialogs::Icon::Error);
        EXPECT_EQ(messages.last().buttons, vx::dialogs::Buttons::Ok);
        EXPECT_TRUE(editor().isVisible());
    }
};

struct SaveCase {
    const char* name;
    const char* estatus;
    bool stamp;     // "Modificar asignación" pressed
    bool mechanic;  // a mechanic picked
    // A null value here means the save must be refused, and the test checks that the stored status
    // is unchanged instead.
    const char* stored;  // ESTATUS after the save; NULL when refused
};

class AssignmentSave : public AssignmentTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(AssignmentSave, NeedsTheStampAndAMechanicAndMovesOnlyAReceptionToAssignment)
{
    const SaveCase c = GetParam();
    addOrder(900001, c.estatus, "5");
    open(900001);
    showTab(&assignment());
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    if (c.stamp)
        assignment().tbModificarAsignacion->click();
    if (c.mechanic)
        pickMechanic(QStringLiteral("Ricardo"));
    // Observations are typed in every case, so the refused cases can show that they stay on screen
    // but are not stored.
    typeKeys(assignment().memObservacionesMecanico, QStringLiteral("Revisar balatas, está pendiente."));
    assignment().tbGuardarSalirAsignacion->click();
    if (!c.stored) {
        expectRefused();
        // Nothing saved; what was typed is still there.
        EXPECT_EQ(assignment().memObservacionesMecanico->toPlainText(), "Revisar balatas, está pendiente.");
        // IIF appends " sin observaciones" only while the column is still NULL. One string thus
        // checks both the unchanged status and the unsaved text, for example "RECEPCION sin
        // observaciones".
        EXPECT_EQ(stored("SELECT ESTATUS || IIF(OBSERVACIONES_MECANICO IS NULL, ' sin observaciones', '') "
                         "FROM DORVA_ORDENES_SERVICIOS").toString(),
                  QString::fromLatin1(c.estatus) + " sin observaciones");
        return;
    }
    EXPECT_TRUE(messages.empty()) << messages.last().text.toStdString();
    EXPECT_FALSE(editor().isVisible());
    // This concatenation needs every column set, because in SQL a single NULL makes the whole
    // result NULL. Here 403 is the MECANICO_ID that picking "Ricardo" stores, and 5 is the folio
    // given to addOrder.
    EXPECT_EQ(stored("SELECT ESTATUS || ' ' || MECANICO_ID || ' ' || FOLIO || ' ' || OBSERVACIONES_MECANICO "
                     "FROM DORVA_ORDENES_SERVICIOS").toString(),
              QString::fromLatin1(c.stored) + " 403 5 Revisar balatas, está pendiente.");
    const QDateTime at = stored("SELECT FECHA_HORA_ASIGNACION FROM DORVA_ORDENES_SERVICIOS").toDateTime();
    EXPECT_TRUE(at >= before && at <= QDateTime::currentDateTime()) << at.toString().toStdString();
}

// Both the stamp and a mechanic are required. Only RECEPCION advances to ASIGNACION, while
// COTIZACION and TRABAJO keep their status.
INSTANTIATE_TEST_SUITE_P(
    Assignment, AssignmentSave,
    ::testing::Values(SaveCase{"sin_sello_ni_mecanico", "RECEPCION", false, false, nullptr},
                      SaveCase{"sin_sello", "RECEPCION", false, true, nullptr},
                      SaveCase{"sin_mecanico", "RECEPCION", true, false, nullptr},
                      SaveCase{"recepcion_pasa_a_asignacion", "RECEPCION", true, true, "ASIGNACION"},
                      SaveCase{"cotizacion_se_queda", "COTIZACION", true, true, "COTIZACION"},
                      SaveCase{"trabajo_se_queda", "TRABAJO", true, true, "TRABAJO"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AssignmentTest, ANewOrderAssignedAtOnceGetsItsFolioWithTheSave)
{
    openNew();
    showTab(&assignment());
    assignment().tbModificarAsignacion->click();
    // The stamp is posted in the editor's transaction, not committed.
    EXPECT_FALSE(record().isEditing());
    EXPECT_FALSE(assignment().dtpFechaAsignacion->text().isEmpty());
    // pending() sees the uncommitted stamp in the editor's transaction, while stored() on the next
    // line still finds no order committed.
    EXPECT_EQ(pending("SELECT COUNT(*) FROM DORVA_ORDENES_SERVICIOS WHERE FECHA_HORA_ASIGNACION IS NOT NULL").toInt(), 1);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DORVA_ORDENES_SERVICIOS").toInt(), 0);
    pickMechanic(QStringLiteral("Óscar"));
    EXPECT_EQ(assignment().dblMecanico->text(), "Óscar Ibarra Muñiz");
    assignment().tbGuardarSalirAsignacion->click();
    EXPECT_TRUE(messages.empty()) << messages.last().text.toStdString();
    EXPECT_FALSE(editor().isVisible());
    EXPECT_EQ(stored("SELECT FOLIO || ' ' || ESTATUS || ' ' || MECANICO_ID FROM DORVA_ORDENES_SERVICIOS").toString(),
              "1 ASIGNACION 404");
}

TEST_F(AssignmentTest, TheStampGoesWithSalir)
{
    addOrder(900001, "RECEPCION", "5");
    open(900001);
    showTab(&assignment());
    assignment().tbModificarAsignacion->click();
    pickMechanic(QStringLiteral("Juan"));
    // Salir leaves without saving, so the stamp and the mechanic are both discarded, and the IIF
    // reports " sin asignar" only when both columns are still NULL.
    assignment().tbSalirAsignacion->click();
    EXPECT_FALSE(editor().isVisible());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(stored("SELECT ESTATUS || IIF(FECHA_HORA_ASIGNACION IS NULL AND MECANICO_ID IS NULL, ' sin asignar', '') "
                     "FROM DORVA_ORDENES_SERVICIOS").toString(),
              "RECEPCION sin asignar");
}

TEST_F(AssignmentTest, AStoredAssignmentShowsItsTimeAndMechanicAndSavesAgainAsItIs)
{
    addOrder(900001, "ASIGNACION", "5");
    run("UPDATE DORVA_ORDENES_SERVICIOS SET FECHA_HORA_ASIGNACION = '2022-07-01 16:05:00', MECANICO_ID = 402");
    open(900001);
    showTab(&assignment());
    // The stored 16:05 is shown as dd.MM.yyyy with a 12-hour clock and a "p.m." suffix.
    EXPECT_EQ(assignment().dtpFechaAsignacion->text(), "01.07.2022 04:05 p.m.");
    EXPECT_EQ(assignment().dblMecanico->text(), "Ismael Núñez Garza");
    assignment().tbGuardarSalirAsignacion->click();
    EXPECT_TRUE(messages.empty());
    // The save writes the time back unchanged, and Firebird renders the timestamp with four
    // fractional digits.
    EXPECT_EQ(stored("SELECT ESTATUS || ' ' || MECANICO_ID || ' ' || FECHA_HORA_ASIGNACION FROM DORVA_ORDENES_SERVICIOS")
                  .toString(),
              "ASIGNACION 402 2022-07-01 16:05:00.0000");
}

TEST_F(AssignmentTest, AMechanicDeletedMeanwhileShowsNoNameAndTheSaveAsksForOne)
{
    addOrder(900001, "ASIGNACION", "5");
    run("UPDATE DORVA_ORDENES_SERVICIOS SET FECHA_HORA_ASIGNACION = '2022-07-01 16:05:00', MECANICO_ID = 402");
    run("DELETE FROM DORVA_MECANICOS WHERE MECANICO_ID = 402");
    open(900001);
    showTab(&assignment());
    // MECANICO_ID 402 is still stored, but with no matching mechanic the name shows blank, and the
    // save is refused as if no mechanic had been picked.
    EXPECT_EQ(assignment().dblMecanico->text(), "");
    assignment().tbGuardarSalirAsignacion->click();
    expectRefused();
}

// Only "Modificar asignación" sets the time: the field takes neither focus nor keys.
TEST_F(AssignmentTest, TheAssignmentTimeCannotBeTypedIntoOnANewOrStoredOrder)
{
    addOrder(900001, "RECEPCION", "5");
    // An id of 0 stands for a new order. Each pass ends with Salir, so the next pass reopens the
    // same editor.
    for (int id : {0, 900001}) {
        SCOPED_TRACE(id);
        if (id)
            open(id);
        else
            openNew();
        showTab(&assignment());
        QLineEdit* picker = assignment().dtpFechaAsignacion;
        EXPECT_TRUE(picker->isReadOnly());
        EXPECT_EQ(picker->focusPolicy(), Qt::NoFocus);
        // The keys are sent straight to the widget despite NoFocus, and the read-only field must
        // still ignore them, leaving both the text and the record's column empty.
        QTest::keyClicks(picker, "01.01.2020 10:00");
        EXPECT_EQ(picker->text(), "");
        EXPECT_TRUE(field("FECHA_HORA_ASIGNACION").isNull());
        assignment().tbSalirAsignacion->click();
    }
}

// "Imprimir forma" hands the form and the order to the report engine; what
// the editor holds and has not committed is not saved for it.
struct PrintCase {
    const char* name;
    bool assignmentTab;
    const char* form;
};

class PrintForm : public AssignmentTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintForm, PrintsTheTabsFormForTheOrderWithoutSavingIt)
{
    const PrintCase c = GetParam();
    std::vector<std::pair<QString, int>> printed;
    // The form printer is replaced by a recorder, so the test sees which form and which order id
    // the editor hands over.
    editor().setFormPrinter([&](const QString& form, int orderId) { printed.emplace_back(form, orderId); });
    addOrder(900001, "RECEPCION", "5");
    open(900001);
    QToolButton* imprimir = c.assignmentTab ? assignment().tbImprimirAsignacion : reception().tbImprimirRecepcion;
    EXPECT_EQ(imprimir->text(), "Imprimir forma");
    if (c.assignmentTab) {
        showTab(&assignment());
        QTest::keyClicks(assignment().memObservacionesMecanico, "Sin prisa");
    } else {
        QTest::keyClicks(reception().edColor, "Rojo");
    }
    imprimir->click();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].first, QString::fromLatin1(c.form));
    EXPECT_EQ(printed[0].second, 900001);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(editor().isVisible());
    // The typed edit leaves the record in edit mode, so printing must not post or commit it, which
    // the stored check below confirms.
    EXPECT_TRUE(record().isEditing());
    EXPECT_EQ(stored("SELECT IIF(COLOR IS NULL AND OBSERVACIONES_MECANICO IS NULL, 'sin cambios', 'guardado') "
                     "FROM DORVA_ORDENES_SERVICIOS").toString(),
              "sin cambios");
}

INSTANTIATE_TEST_SUITE_P(Assignment, PrintForm,
                         ::testing::Values(PrintCase{"recepcion", false, "Recepcion.fr3"},
                                           PrintCase{"asignacion", true, "Asignacion.fr3"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
