// The work-status tab: its lines and footers, the review ticks, the mechanic
// per line, the work-status save and the closing; and the follow-up list.
#include "sqlrecorder.h"
#include "workfixture.h"

#include "grid/datagrid.h"
#include "grid/gridprobe.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using vx::data::DataSet;
using vx::grid::GridProbe;
using vx::grid::SearchCapture;
using vx::grid::SearchDialog;
using vx::grid::SearchProbe;

namespace {

const QString kTiempo = QStringLiteral("TIEMPO_ESTIMADO");
const QString kRevision = QStringLiteral("REVISION");
const QString kMecanico = QStringLiteral("MECANICO");
const QString kImporte = QStringLiteral("IMPORTE_TOTAL");

// Helpers to reach the lines' dataset and grid, and to read one line as the editor's transaction
// sees it.
class WorkStatusTest : public WorkTabsTest {
protected:
    DataSet& lines() { return workStatus().lines.dsServiciosEst; }
    vx::grid::DataGrid& grid() { return *workStatus().dbgEstatus; }
    // What the editor's transaction holds for one line.
    QVariant line(int id, const char* column)
    {
        vx::test::OwnSql own;
        // Reading through the editor's transaction sees lines that are posted but not committed,
        // where stored() does not; the review-tick test relies on that difference.
        return vx::data::selectValue(editor().trWriteOrden,
                                     QStringLiteral("SELECT %1 FROM DORVA_SERVICIOS WHERE SERVICIO_ID = %2")
                                         .arg(QString::fromLatin1(column))
                                         .arg(id));
    }
};

TEST_F(WorkStatusTest, TheGridShowsEveryLineWithItsMechanicSupplierAndAmountsInNineColumns)
{
    addOrder(900001, "TRABAJO", "5");
    addLine(700001, 900001, "01:30", "N", "401", 212, "1234.5", "301", "2, 1");
    addLine(700002, 900001, "00:45", "S", "NULL", 201, "800", "NULL", "1, 1");
    // Belongs to order 900002, so it must appear in neither the rows nor the footers.
    addLine(700003, 900002, "05:00");  // another order's
    open(900001);
    showTab(&workStatus());
    GridProbe probe(grid());
    EXPECT_EQ(probe.titles(), QStringList({"Clave", "Descripción", "Mecanico Asignado", "Cantidad Ini", "Cantidad",
                                           "Importe Total", "Proveedor", "Tiempo Estimado", "Revisión"}));
    ASSERT_EQ(probe.rowCount(), 2);
    const QStringList first = {probe.text(0, "CLAVE_ARTICULO"), probe.text(0, "NOMBRE"), probe.text(0, kMecanico),
                               probe.text(0, "CANTIDAD_INI"), probe.text(0, "CANTIDAD"), probe.text(0, kImporte),
                               probe.text(0, "PROVEEDOR"), probe.text(0, kTiempo)};
    // Quantities show two decimals and amounts a thousands separator, so 1234.5 becomes 1,234.50.
    EXPECT_EQ(first, QStringList({"FIL-ACE", "Filtro de aceite", "Juan Pérez Ochoa", "2.00", "1.00", "1,234.50",
                                  "Refacciones Hernández e Hijos", "01:30"}));
    EXPECT_FALSE(probe.isChecked(0, kRevision));
    EXPECT_TRUE(probe.isChecked(1, kRevision));
    EXPECT_EQ(probe.text(1, kMecanico), "");
    // Footers: the open time, and the amount total read with the order.
    EXPECT_EQ(probe.footer(kTiempo), "01:30");
    // 1234.5 plus 800 gives 2,034.50: unlike the time, the amount total counts ticked lines too.
    EXPECT_EQ(probe.footer(kImporte), "2,034.50");
    // The supplier column gets more than twice the width of the quantity column.
    EXPECT_GT(probe.width("PROVEEDOR"), 2 * probe.width("CANTIDAD"));
    EXPECT_TRUE(messages.empty());
}

// The remaining time of the footer, and what the save stores of it.
struct FooterCase {
    const char* name;
    // Each pair is a line's TIEMPO_ESTIMADO and REVISION; "NULL" leaves the time empty.
    std::vector<std::pair<const char*, const char*>> lines;  // time, REVISION
    int repeat;          // the lines as many times over
    // Expected footer text: HH:MM under a day, D HH:MM from 24 hours on.
    const char* footer;
};

class Footer : public WorkStatusTest, public ::testing::WithParamInterface<FooterCase> {};

TEST_P(Footer, AddsUpTheOpenTimesInDaysAndHoursAndTheSaveStoresIt)
{
    const FooterCase c = GetParam();
    addOrder(900001, "TRABAJO", "5");
    // Ids keep counting up across every repeat, so each added line is distinct.
    int id = 700001;
    for (int r = 0; r < c.repeat; ++r)
        for (const auto& [tiempo, revision] : c.lines)
            addLine(id++, 900001, tiempo, revision);
    open(900001);
    showTab(&workStatus());
    GridProbe probe(grid());
    EXPECT_EQ(probe.footer(kTiempo), QString::fromLatin1(c.footer));
    // ToolButton8 is the work-status save; it must raise no message and leave the editor open.
    workStatus().ToolButton8->click();
    EXPECT_TRUE(messages.empty()) << messages.last().text.toStdString();
    EXPECT_TRUE(editor().isVisible());
    // The stored remaining time is the footer's text exactly, and the footer still reads the same
    // after the save.
    EXPECT_EQ(stored("SELECT TIEMPO_TOTAL_RESTA FROM DORVA_ORDENES_SERVICIOS").toString(), QString::fromLatin1(c.footer));
    EXPECT_EQ(probe.footer(kTiempo), QString::fromLatin1(c.footer));
}

// Worked: 23:00 and 04:30 open make 27:30, shown 1 03:30, since the ticked 02:00 is skipped; 08:00
// three times is 24:00, shown 1 00:00; 23:59 plus 00:02, twice, is 48:02, shown 2 00:02; an empty
// time adds nothing; 25 lines of 20 open hours are 500 hours, or 20 days and 20 hours.
INSTANTIATE_TEST_SUITE_P(
    WorkStatus, Footer,
    ::testing::Values(FooterCase{"sin_lineas", {}, 1, "00:00"},
                      FooterCase{"veintisiete_horas_y_media", {{"23:00", "N"}, {"04:30", "N"}, {"02:00", "S"}}, 1, "1 03:30"},
                      FooterCase{"todas_marcadas", {{"23:00", "S"}, {"04:30", "S"}}, 1, "00:00"},
                      FooterCase{"un_minuto_antes_del_dia", {{"23:00", "N"}, {"00:59", "N"}}, 1, "23:59"},
                      FooterCase{"tres_turnos_de_ocho_horas", {{"08:00", "N"}}, 3, "1 00:00"},
                      FooterCase{"dos_dias_y_un_minuto", {{"23:59", "N"}, {"00:02", "N"}}, 2, "2 00:02"},
                      FooterCase{"sin_tiempo", {{"NULL", "N"}, {"01:10", "N"}}, 1, "01:10"},
                      // 25 lines of 20 hours open, 25 of 10 ticked: 500 hours.
                      FooterCase{"quinientas_horas_abiertas", {{"20:00", "N"}, {"10:00", "S"}}, 25, "20 20:00"}),
    [](const auto& info) { return std::string(info.param.name); });

// The window is reused: the remaining time shown for the order before must
// not be what this order's save stores.
TEST_F(WorkStatusTest, TheSaveStoresTheRemainingTimeOfTheOrderItShows)
{
    addOrder(900001, "TRABAJO", "5");
    addLine(700001, 900001, "05:00");
    addOrder(900002, "TRABAJO", "6");
    addLine(700002, 900002, "01:00");
    open(900001);
    showTab(&workStatus());
    // Order 900001's 05:00 shows first; after Salir and opening 900002 in the same window, its
    // save must store 01:00 and leave 900001's remaining time empty.
    ASSERT_EQ(GridProbe(grid()).footer(kTiempo), "05:00");
    workStatus().tbSalirEstatus->click();
    open(900002);
    showTab(&workStatus());
    workStatus().ToolButton8->click();
    EXPECT_EQ(stored("SELECT COALESCE(TIEMPO_TOTAL_RESTA, '-') FROM DORVA_ORDENES_SERVICIOS "
                     "WHERE ORDEN_SERVICIO_ID = 900002").toString(),
              "01:00");
    EXPECT_TRUE(stored("SELECT TIEMPO_TOTAL_RESTA FROM DORVA_ORDENES_SERVICIOS WHERE ORDEN_SERVICIO_ID = 900001").isNull());
}

TEST_F(WorkStatusTest, TickingAReviewPostsTheLineAtOnceAndTheFooterFollows)
{
    addOrder(900001, "TRABAJO", "5");
    addLine(700001, 900001, "02:00");
    addLine(700002, 900001, "01:30");
    open(900001);
    showTab(&workStatus());
    GridProbe probe(grid());
    // 02:00 plus 01:30 are open, and each tick then drops its line: ticking row 0 leaves 01:30,
    // both ticked give 00:00, and unticking row 0 brings back 02:00.
    ASSERT_EQ(probe.footer(kTiempo), "03:30");
    probe.click(0, kRevision);
    EXPECT_TRUE(probe.isChecked(0, kRevision));
    // The tick posts at once: the dataset is out of edit and the transaction already holds S.
    EXPECT_FALSE(lines().isEditing());
    EXPECT_EQ(line(700001, "REVISION").toString(), "S");
    EXPECT_EQ(probe.footer(kTiempo), "01:30");
    probe.click(1, kRevision);
    EXPECT_EQ(probe.footer(kTiempo), "00:00");
    probe.click(0, kRevision);
    EXPECT_EQ(line(700001, "REVISION").toString(), "N");
    EXPECT_EQ(probe.footer(kTiempo), "02:00");
    // Posted, not committed: "Salir" takes it back.
    EXPECT_EQ(stored("SELECT LIST(REVISION, '') FROM DORVA_SERVICIOS").toString(), "NN");
    workStatus().tbSalirEstatus->click();
    EXPECT_EQ(stored("SELECT LIST(REVISION, '') FROM DORVA_SERVICIOS").toString(), "NN");
    EXPECT_TRUE(messages.empty());
}

TEST_F(WorkStatusTest, AMechanicIsPickedForALineOnlyThroughItsButton)
{
    addOrder(900001, "TRABAJO", "5");
    addLine(700001, 900001, "02:00");
    addLine(700002, 900001, "01:30");
    open(900001);
    showTab(&workStatus());
    GridProbe probe(grid());
    // When the search dialog shows, a partial name is typed into it and it is accepted, picking
    // that mechanic.
    SearchCapture pick([](SearchDialog& d) {
        SearchProbe(d).type("Ricardo");
        return true;
    });
    probe.click(0, kMecanico);
    // Typing into the mechanic cell itself opens no search.
    probe.type("R");
    EXPECT_TRUE(pick.shown().empty());
    probe.clickLookupButton(0, kMecanico);
    ASSERT_EQ(pick.shown().size(), 1u);
    EXPECT_EQ(pick.shown()[0].title, "Mecanicos");
    EXPECT_EQ(probe.text(0, kMecanico), "Ricardo Peña Lozano");
    // Stored when the line is left.
    EXPECT_TRUE(line(700001, "MECANICO_ID").isNull());
    // Clicking row 1's time cell is what leaves row 0.
    probe.click(1, kTiempo);
    EXPECT_EQ(line(700001, "MECANICO_ID").toInt(), 403);
    EXPECT_TRUE(messages.empty());
}

// The line post rule: the mechanic by the exact name shown, 0 otherwise.
struct MechanicCase {
    const char* name;
    const char* shown;
    int stored;
};

class LineMechanic : public WorkStatusTest, public ::testing::WithParamInterface<MechanicCase> {};

TEST_P(LineMechanic, IsFoundByItsExactNameOrStoredAsZero)
{
    const MechanicCase c = GetParam();
    addOrder(900001, "TRABAJO", "5");
    addLine(700001, 900001, "02:00", "N", "401");
    open(900001);
    // Sets the name straight on the dataset, bypassing the grid, so only the post rule decides the
    // stored id.
    lines().setValue(kMecanico, QString::fromUtf8(c.shown));
    EXPECT_TRUE(lines().post());
    EXPECT_EQ(line(700001, "MECANICO_ID").toInt(), c.stored);
    EXPECT_TRUE(messages.empty());
}

// The match is exact: a change of case or dropped accents stores 0, just like an unknown or empty
// name.
INSTANTIATE_TEST_SUITE_P(WorkStatus, LineMechanic,
                         ::testing::Values(MechanicCase{"nombre_exacto", "Ismael Núñez Garza", 402},
                                           MechanicCase{"otras_mayusculas", "ismael núñez garza", 0},
                                           MechanicCase{"sin_acentos", "Ismael Nunez Garza", 0},
                                           MechanicCase{"nadie_se_llama_asi", "Pedro Infante", 0},
                                           MechanicCase{"vacio", "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkStatusTest, ALineWhoseMechanicWasDeletedShowsNoNameAndStoresZeroWithoutAWord)
{
    addOrder(900001, "TRABAJO", "5");
    addLine(700001, 900001, "02:00", "N", "402");
    // Deleting the mechanic after the line names it leaves a MECANICO_ID that has no name to show.
    run("DELETE FROM DORVA_MECANICOS WHERE MECANICO_ID = 402");
    open(900001);
    showTab(&workStatus());
    GridProbe probe(grid());
    EXPECT_EQ(probe.text(0, kMecanico), "");
    probe.enter(0, kTiempo, "03:15");
    workStatus().ToolButton8->click();
    EXPECT_TRUE(messages.empty()) << messages.last().text.toStdString();
    // The empty name posts as 0 by the exact-name rule, and the time reads back as 03:15:00.0000
    // through the string concatenation.
    EXPECT_EQ(stored("SELECT MECANICO_ID || ' ' || TIEMPO_ESTIMADO FROM DORVA_SERVICIOS").toString(), "0 03:15:00.0000");
    EXPECT_EQ(stored("SELECT TIEMPO_TOTAL_RESTA FROM DORVA_ORDENES_SERVICIOS").toString(), "03:15");
}

TEST_F(WorkStatusTest, AnEstimatedTimeTypedAsLettersIsRefusedByItsCellAndNothingIsLost)
{
    addOrder(900001, "TRABAJO", "5");
    addLine(700001, 900001, "02:00");
    open(900001);
    showTab(&workStatus());
    GridProbe probe(grid());
    probe.enter(0, kTiempo, "dos horas");
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.last().text, "\"dos horas\" no es una hora válida.");
    EXPECT_EQ(messages.last().icon, vx::dialogs::Icon::Error);
    // The text stays in its cell until corrected.
    EXPECT_TRUE(probe.isEditing());
    EXPECT_EQ(probe.editorText(), "dos horas");
    // The stored time stays 02:00 while the rejected text sits in the cell.
    EXPECT_EQ(line(700001, "TIEMPO_ESTIMADO").toTime(), QTime(2, 0));
    // Nine backspaces erase the nine characters of "dos horas".
    for (int i = 0; i < 9; ++i)
        probe.press(Qt::Key_Backspace);
    probe.type("2:30");
    probe.press(Qt::Key_Return);
    // Still one message: the corrected 2:30 is accepted without a new error.
    EXPECT_EQ(messages.messages().size(), 1u);
    workStatus().ToolButton8->click();
    EXPECT_EQ(stored("SELECT TIEMPO_ESTIMADO FROM DORVA_SERVICIOS").toTime(), QTime(2, 30));
    EXPECT_EQ(stored("SELECT TIEMPO_TOTAL_RESTA FROM DORVA_ORDENES_SERVICIOS").toString(), "02:30");
}

TEST_F(WorkStatusTest, TheSaveStoresTheRecommendationsAndTheLinesAndKeepsTheWindowOpen)
{
    addOrder(900001, "TRABAJO", "5");
    addLine(700001, 900001, "02:00");
    open(900001);
    showTab(&workStatus());
    GridProbe probe(grid());
    typeKeys(workStatus().memRecomendaciones, QStringLiteral("Cambiar llantas en 5,000 km; revisión en diciembre."));
    probe.click(0, kTiempo);
    probe.type("4:45");
    // The save posts the line still being typed.
    workStatus().ToolButton8->click();
    EXPECT_TRUE(messages.empty()) << messages.last().text.toStdString();
    EXPECT_TRUE(editor().isVisible());
    EXPECT_FALSE(record().isEditing());
    EXPECT_FALSE(lines().isEditing());
    // The recommendations and the remaining time taken from the line's 4:45 are committed
    // together.
    EXPECT_EQ(stored("SELECT OBSERVACIONES_TRABAJO || ' ' || TIEMPO_TOTAL_RESTA FROM DORVA_ORDENES_SERVICIOS").toString(),
              "Cambiar llantas en 5,000 km; revisión en diciembre. 04:45");
    EXPECT_EQ(stored("SELECT TIEMPO_ESTIMADO FROM DORVA_SERVICIOS").toTime(), QTime(4, 45));
    // Read again after the commit, in a new transaction.
    EXPECT_TRUE(editor().trWriteOrden.isActive());
    EXPECT_EQ(probe.text(0, kTiempo), "04:45");
    EXPECT_EQ(workStatus().memRecomendaciones->toPlainText(), "Cambiar llantas en 5,000 km; revisión en diciembre.");
}

// "Cerrar la Orden de Servicio", in every status, after its question.
struct ClosingCase {
    const char* name;
    const char* estatus;  // nullptr: a new order never saved
    bool yes;
};

class Closing : public WorkStatusTest, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(Closing, ClosesTheOrderInAnyStatusWithoutAFolioOfItsOwn)
{
    const ClosingCase c = GetParam();
    // A null status opens a brand-new order instead of adding one.
    if (c.estatus) {
        addOrder(900001, c.estatus, "7");
        addLine(700001, 900001, "02:00");
        open(900001);
    } else {
        openNew();
    }
    showTab(&workStatus());
    QTest::keyClicks(workStatus().memRecomendaciones, "Listo");
    // Going one second back lets a close time stored without sub-second precision still count as
    // after the click.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The coming question is answered Yes or No as the case says.
    messages.answerNext(c.yes ? vx::dialogs::Answer::Yes : vx::dialogs::Answer::No);
    workStatus().tbCerrarOrden->click();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.last().text, "¿Esta seguro de cerrar la Orden de Servicio?");
    EXPECT_EQ(messages.last().icon, vx::dialogs::Icon::Question);
    EXPECT_EQ(messages.last().buttons, vx::dialogs::Buttons::YesNo);
    if (!c.yes) {
        EXPECT_TRUE(editor().isVisible());
        EXPECT_TRUE(record().isEditing());
        // Answering No keeps the order in edit with its status, which is RECEPCION for a new
        // order, with no close time and with the typed text.
        EXPECT_EQ(field("ESTATUS").toString(), c.estatus ? c.estatus : "RECEPCION");
        EXPECT_TRUE(field("FECHA_HORA_CIERRE_OS").isNull());
        EXPECT_EQ(workStatus().memRecomendaciones->toPlainText(), "Listo");
        EXPECT_EQ(pending("SELECT COUNT(*) FROM DORVA_ORDENES_SERVICIOS WHERE ESTATUS = 'CERRADO'").toInt(), 0);
        return;
    }
    EXPECT_FALSE(editor().isVisible());
    // The folio stays as it was, 7 for a saved order and none for a new one, and closing adds no
    // folio row either.
    EXPECT_EQ(stored("SELECT ESTATUS || ' ' || COALESCE(FOLIO, 'sin folio') || ' ' || OBSERVACIONES_TRABAJO "
                     "FROM DORVA_ORDENES_SERVICIOS").toString(),
              c.estatus ? QStringLiteral("CERRADO 7 Listo") : QStringLiteral("CERRADO sin folio Listo"));
    const QDateTime at = stored("SELECT FECHA_HORA_CIERRE_OS FROM DORVA_ORDENES_SERVICIOS").toDateTime();
    EXPECT_TRUE(at >= before && at <= QDateTime::currentDateTime()) << at.toString().toStdString();
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DORVA_FOLIOS").toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(WorkStatus, Closing,
                         ::testing::Values(ClosingCase{"nueva_sin_guardar", nullptr, true},
                                           ClosingCase{"en_recepcion", "RECEPCION", true},
                                           ClosingCase{"en_solicitud", "SOLICITUD", true},
                                           ClosingCase{"en_trabajo", "TRABAJO", true},
                                           ClosingCase{"respuesta_no", "TRABAJO", false},
                                           ClosingCase{"respuesta_no_nueva", nullptr, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkStatusTest, ClosingStoresATimeStillBeingTypedInALine)
{
    addOrder(900001, "TRABAJO", "7");
    addLine(700001, 900001, "02:00");
    open(900001);
    showTab(&workStatus());
    GridProbe probe(grid());
    probe.click(0, kTiempo);
    // The time is still in the cell editor when closing runs, so the close has to post it before
    // committing.
    probe.type("1:05");
    messages.answerNext(vx::dialogs::Answer::Yes);
    workStatus().tbCerrarOrden->click();
    EXPECT_FALSE(editor().isVisible());
    EXPECT_EQ(stored("SELECT TIEMPO_ESTIMADO FROM DORVA_SERVICIOS").toTime(), QTime(1, 5));
    EXPECT_EQ(stored("SELECT ESTATUS FROM DORVA_ORDENES_SERVICIOS").toString(), "CERRADO");
}

// "Seguimiento": the order's purchase orders as Kordalis has them.
struct FollowUpCase {
    const char* name;
    bool link;       // a DORVA_OC row for the order
    bool inKordalis; // its purchase order still exists
    // The expected order folio, purchase-order folio, date and status; empty when no row should
    // show.
    QStringList row;
};

class FollowUp : public WorkTabsTest, public ::testing::WithParamInterface<FollowUpCase> {};

TEST_P(FollowUp, ListsThePurchaseOrdersWithTheirDateAndStatusInKordalis)
{
    const FollowUpCase c = GetParam();
    addOrder(900001, "SOLICITUD", "5");
    // Three setups: no link, a link whose purchase order exists, and a link row alone whose
    // purchase order is missing.
    if (c.link && c.inKordalis)
        addPurchaseOrder(900001, "OC0000001", 810001);
    else if (c.link)
        run("INSERT INTO DORVA_OC (OC_ID, ORDEN_SERVICIO_ID, FOLIO_OC, FOLIO_PEDIDO) "
            "VALUES (810002, 900001, 'OC0000009', '000000001')");
    // Belongs to order 900002 and must not be listed.
    addPurchaseOrder(900002, "OC0000002", 820001);  // another order's
    open(900001);
    showTab(&followUp());
    GridProbe probe(*followUp().dbgSeguimiento);
    EXPECT_EQ(probe.titles(), QStringList({"Pedido Kordalis", "Orden de Compra Kordalis", "Fecha OC", "Estatus OC"}));
    // Every case expects at most one row, and an empty expected row means none.
    ASSERT_EQ(probe.rowCount(), c.row.isEmpty() ? 0 : 1);
    if (!c.row.isEmpty()) {
        const QStringList shown = {probe.text(0, "FOLIO_PEDIDO"), probe.text(0, "FOLIO_OC"), probe.text(0, "FECHA"),
                                   probe.text(0, "ESTATUS")};
        EXPECT_EQ(shown, c.row);
    }
    // Read only.
    if (probe.rowCount() > 0) {
        // Typing into the read-only grid leaves the dataset out of edit and the folio unchanged;
        // index 1 of the expected row is FOLIO_OC.
        probe.enter(0, "FOLIO_OC", "X");
        EXPECT_FALSE(followUp().dsSeguimiento.isEditing());
        EXPECT_EQ(probe.text(0, "FOLIO_OC"), c.row.value(1));
    }
    EXPECT_TRUE(messages.empty());
}

// A link without its purchase order still lists its folios, but its date and status come back
// empty.
INSTANTIATE_TEST_SUITE_P(
    WorkStatus, FollowUp,
    ::testing::Values(FollowUpCase{"sin_ordenes_de_compra", false, false, {}},
                      FollowUpCase{"orden_de_compra_pendiente", true, true, {"000000001", "OC0000001", "02.07.2022", "P"}},
                      FollowUpCase{"orden_de_compra_ya_no_esta", true, false, {"000000001", "OC0000009", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
