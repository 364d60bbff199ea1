// The parts-request tab: the order's lines with their suppliers and the
// delivery of their purchase orders, the supplier picker, the status change
// that writes the Kordalis purchase orders and "Eliminar servicio".
#include "editorfixture.h"

#include "admin/password.h"
#include "data/formats.h"
#include "grid/datagrid.h"
#include "grid/gridprobe.h"
#include "modalwatcher.h"
#include "orders/partsrequesttab.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <vector>

using vx::data::DataSet;
using vx::dialogs::Buttons;
using vx::dialogs::Icon;
using vx::grid::GridProbe;
using vx::grid::SearchCapture;
using vx::grid::SearchDialog;
using vx::grid::SearchProbe;

namespace {

// Field name of the supplier column. It is used both to click the cell and to read the name the
// grid shows.
const QString kProveedor = QStringLiteral("PROVEEDOR");
// Message expected after every successful status change. Several tests compare against it.
const QString kCambioCorrecto = QStringLiteral("El cambio de estatus se generó correctamente.");

// Fixture on top of EditorTest. It adds order and line builders, opens the parts tab, and drives
// the supplier picker and the administrator password prompt.
class PartsTest : public EditorTest {
protected:
    // Stopping the watcher first keeps a pending modal handler from firing while the editor and
    // the prompt are torn down. The prompt was built over *session_, so it is released before the
    // base class tears down.
    void TearDown() override
    {
        watcher.stop();
        if (editor_)
            editor_->hide();
        fmContrasena.reset();
        EditorTest::TearDown();
    }

    // Dereferences without a check, so these helpers need an editor that has the parts tab.
    // lines() is the tab's dataset and grid() is the widget showing it.
    vx::orders::PartsRequestTab& tab() { return *editor().tab<vx::orders::PartsRequestTab>(); }
    DataSet& lines() { return tab().parts.dsOC; }
    vx::grid::DataGrid& grid() { return *tab().dbgOrdenCompra; }

    // A quoted order (900001, folio 5) whose quotation Kordalis turned into
    // the sales order 000000001 on 3 July 2022 at 10:15.
    void addQuotedOrder(const char* estatus = "COTIZACION")
    {
        // Order 900001 with folio "5" and a quotation folio. A sales order is then linked to that
        // quotation, and its time is what the tab later shows as the order's creation time (10:15
        // a.m.).
        addOrder(900001, estatus, "5", "'COT000001'");
        addSalesOrder("COT000001", 800001, "2022-07-03 10:15:00");
    }

    // A quoted line of the order; importe includes taxes.
    void addLine(int servicio, int articulo, double cantidad, double importe, const char* proveedor = "NULL",
                 const char* genCm = "N", const char* folioOc = "NULL")
    {
        // Builds one DORVA_SERVICIOS row of order 900001. CANTIDAD and CANTIDAD_INI both take
        // cantidad, and COSTO is half the importe: 580 gives 290. proveedor and folioOc go into
        // the SQL as written, so callers pass "NULL", a number, or an already quoted folio such as
        // "'OC0000001'". genCm is quoted by the template.
        run(QStringLiteral("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, CANTIDAD, "
                           "CANTIDAD_INI, COSTO, MARGEN, IMPORTE_TOTAL, PROVEEDOR_ID, GEN_COT, GEN_CM, REVISION, "
                           "FOLIO_OC) VALUES (%1, 900001, %2, %3, %3, %4, 0, %5, %6, 'S', '%7', 'N', %8)")
                .arg(servicio)
                .arg(articulo)
                .arg(cantidad)
                .arg(importe / 2)
                .arg(importe)
                .arg(QString::fromLatin1(proveedor), QString::fromLatin1(genCm), QString::fromLatin1(folioOc)));
    }

    // As the main window opens it, with the parts tab brought to the front.
    void openParts()
    {
        // The password form is created once per test, after editor() exists. setAdminCheck routes
        // the editor's administrator check to this form, which is the modal that answerPrompt
        // waits for.
        if (!fmContrasena) {
            editor();
            fmContrasena = std::make_unique<vx::admin::TfmContrasena>(*session_);
            editor().setAdminCheck(
                [this](vx::data::Transaction& tr) { return fmContrasena->checkAdminPassword(tr); });
        }
        open(900001);
        ASSERT_TRUE(editor().isPartsTabShown());
        // Bringing the tab to the front is what the grid probes and button clicks below rely on.
        editor().pcOrdenServicio->setCurrentWidget(&tab());
    }

    // Picks a supplier for a line as a user does: the first key typed in the
    // cell opens "Buscar Proveedor", the rest is typed there, Enter chooses.
    std::vector<SearchCapture::Shown> pickSupplier(int row, const QString& typed)
    {
        // The probe clicks the supplier cell first, so the first typed key lands in that cell and
        // opens the picker.
        GridProbe probe(grid());
        probe.click(row, kProveedor);
        // The capture is installed before any key is typed, so the dialog opened by that key is
        // caught. The handler types the remaining characters and returns true to accept, like
        // Enter. With "Frenos y", "F" goes into the cell and "renos y" into the dialog.
        SearchCapture pick([&](SearchDialog& d) {
            SearchProbe(d).type(typed.mid(1));
            return true;
        });
        probe.type(typed.left(1));
        // Returns every dialog shown, so callers can check that exactly one opened and which
        // search text it started with.
        return pick.shown();
    }

    // When the password prompt shows, type into it and press "Aceptar".
    void answerPrompt(const QString& typed)
    {
        // prompted is cleared on each call. The watcher acts only on the next modal and records
        // whether it was the password form before typing into it and pressing Aceptar.
        prompted = false;
        watcher.onNextModal([this, typed](QWidget* w) {
            prompted = w == fmContrasena.get();
            QTest::keyClicks(fmContrasena->edContrasena, typed);
            fmContrasena->btnAceptar->click();
        });
    }

    // Joins every captured message with " | " so a failed expectation prints all of them.
    QString texts() const
    {
        QStringList out;
        for (const auto& m : messages.messages())
            out << m.text;
        return out.join(QStringLiteral(" | "));
    }

    // Null until openParts creates it. The demo test never creates it because it does not go
    // through openParts.
    std::unique_ptr<vx::admin::TfmContrasena> fmContrasena;
    vx::test::ModalWatcher watcher;
    // Set only by the answerPrompt handler; false means the prompt never appeared.
    bool prompted = false;
};

// Three lines: a part with supplier 301, a service without one, and a bought part already on
// purchase order OC0000009.
TEST_F(PartsTest, TheGridShowsEveryLineWithStockSupplierAndFooter)
{
    addQuotedOrder();
    addLine(700001, 212, 5, 580, "301");  // six in the purchasing warehouse
    addLine(700002, 201, 1, 450.5);       // a service
    addLine(700003, 215, 2, 1234.5, "304", "S", "'OC0000009'");
    openParts();
    GridProbe probe(grid());
    EXPECT_EQ(probe.titles(),
              QStringList({"Cm", "Artículo", "Alm", "Cantidad\nInicial", "Existencia", "Cantidad", "Importe\nTotal",
                           "Proveedor", "Orden\nCompra", "Tiempo\nEntrega(min)", "Fecha Hora\nEnvio",
                           "Fecha Hora\nRecepción", "Debe entregar", "Diferencia\n(min)"}));
    ASSERT_EQ(probe.rowCount(), 3);
    EXPECT_EQ(probe.text(0, "NOMBRE"), "Filtro de aceite");
    EXPECT_TRUE(probe.isChecked(0, "ES_ALMACENABLE"));
    EXPECT_FALSE(probe.isChecked(0, "GEN_CM"));
    EXPECT_EQ(probe.text(0, "CANTIDAD_INI"), "5.00");
    EXPECT_EQ(probe.text(0, "EXISTENCIA"), "6.00");
    EXPECT_EQ(probe.text(0, "IMPORTE_TOTAL"), "580.00");
    EXPECT_EQ(probe.text(0, kProveedor), "Refacciones Hernández e Hijos");
    // The supplier's delivery time is shown with one decimal.
    EXPECT_EQ(probe.text(0, "TIEMPO_ENTREGA"), "240.0");
    EXPECT_FALSE(probe.isChecked(1, "ES_ALMACENABLE"));
    // A service line shows zero stock rather than an empty cell.
    EXPECT_EQ(probe.text(1, "EXISTENCIA"), "0.00");
    EXPECT_EQ(probe.text(1, kProveedor), "");
    EXPECT_TRUE(probe.isChecked(2, "GEN_CM"));
    EXPECT_EQ(probe.text(2, "IMPORTE_TOTAL"), "1,234.50");
    EXPECT_EQ(probe.text(2, "FOLIO_OC"), "OC0000009");
    EXPECT_TRUE(grid().isFooterVisible());
    // Footer sums: quantity 5 + 1 + 2 = 8.00, and amount 580 + 450.5 + 1234.5 = 2,265.00. The cost
    // column has no footer.
    EXPECT_EQ(probe.footer("CANTIDAD"), "8.00");
    EXPECT_EQ(probe.footer("IMPORTE_TOTAL"), "2,265.00");
    EXPECT_EQ(probe.footer("COSTO"), "");
    // Uses integer arithmetic, so the name column must be wider than two and a half times the
    // initial-quantity column.
    EXPECT_GT(probe.width("NOMBRE"), 5 * probe.width("CANTIDAD_INI") / 2);

    // The order's two times, shown and never typed into.
    EXPECT_EQ(tab().dtpFechaCreaPed->text(), "03.07.2022 10:15 a.m.");
    // The order's purchase-order time as added by the fixture. The later tests read the same 6:00
    // p.m. value back from FECHA_HORA_OC.
    EXPECT_EQ(tab().dtpFechaOC->text(), "30.06.2022 06:00 p.m.");
    EXPECT_TRUE(tab().dtpFechaCreaPed->isReadOnly());
    EXPECT_TRUE(tab().dtpFechaOC->isReadOnly());

    // Three image buttons with their hints.
    const std::pair<QToolButton*, const char*> buttons[] = {{tab().ToolButton4, "Generar Orden de compra Kordalis"},
                                                            {tab().btnServicio, "Eliminar servicio"},
                                                            {tab().ToolButton7, "Salir"}};
    // Each button must be icon-only, have an icon, and carry exactly its hint as tooltip.
    for (const auto& [button, hint] : buttons) {
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << hint;
        EXPECT_FALSE(button->icon().isNull()) << hint;
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(hint));
    }
    // The button's text differs from its tooltip. It stays hidden because the button shows only
    // its icon.
    EXPECT_EQ(tab().ToolButton4->text(), "Generar Cotización Kordalis");

    // No line is added or removed from the keyboard, and only the supplier is edited.
    probe.click(0, "CANTIDAD");
    probe.press(Qt::Key_Insert);
    probe.press(Qt::Key_Delete, Qt::ControlModifier);
    probe.type("9");
    EXPECT_EQ(probe.rowCount(), 3);
    EXPECT_FALSE(lines().isEditing());
    EXPECT_TRUE(messages.empty()) << texts().toStdString();

    // A screenshot is taken only when the variable is set. The fixed size and the event pass let
    // the layout settle before the grab.
    const QString dir = qEnvironmentVariable("VEXARO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        editor().resize(1366, 698);
        QCoreApplication::processEvents();
        editor().grab().save(dir + QStringLiteral("/editor-solicitud-piezas.png"));
    }
}

// What the four delivery columns show for a line whose purchase order (to a
// supplier who delivers in 240 minutes) was or was not sent and received.
struct DeliveryCase {
    const char* name;
    const char* envio;      // sent at, or nullptr
    const char* recepcion;  // received at, or nullptr
    // Expected grid texts; an empty string means the cell stays blank.
    const char* shownEnvio;
    const char* shownRecepcion;
    const char* shownDebe;
    const char* shownDiferencia;
};

class Delivery : public PartsTest, public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(Delivery, TheLineShowsWhenItsPurchaseOrderWasSentDueAndReceived)
{
    const DeliveryCase c = GetParam();
    // The order is already in SOLICITUD and its line points at an existing purchase order, so only
    // the simulated sending and receiving vary between cases.
    addQuotedOrder("SOLICITUD");
    addPurchaseOrder(900001, "OC0000001", 810001);
    addLine(700001, 212, 2, 232, "301", "S", "'OC0000001'");
    // Each simulation procedure runs only when the case gives a time, leaving that step unrecorded
    // otherwise.
    if (c.envio)
        run(QStringLiteral("EXECUTE PROCEDURE SIM_OC_ENVIA('OC0000001', '%1')").arg(QString::fromLatin1(c.envio)));
    if (c.recepcion)
        run(QStringLiteral("EXECUTE PROCEDURE SIM_OC_RECIBE('OC0000001', 'R', '%1')").arg(QString::fromLatin1(c.recepcion)));
    openParts();
    GridProbe probe(grid());
    ASSERT_EQ(probe.rowCount(), 1);
    EXPECT_EQ(probe.text(0, "FOLIO_OC"), "OC0000001");
    EXPECT_EQ(probe.text(0, "FECHA_HORA_ENVIO"), QString::fromUtf8(c.shownEnvio));
    EXPECT_EQ(probe.text(0, "FECHA_HORA_RECEPCION"), QString::fromUtf8(c.shownRecepcion));
    EXPECT_EQ(probe.text(0, "DEBE_ENTREGAR"), QString::fromUtf8(c.shownDebe));
    EXPECT_EQ(probe.text(0, "DIFERENCIA"), QString::fromUtf8(c.shownDiferencia));
}

// Sent at 09:00 plus the 240-minute delivery time makes the line due at 01:00 p.m. Receiving at
// 02:30 p.m. gives 90, and receiving at 12:00 p.m. gives -60. A reception without a recorded
// sending leaves all four columns blank. The case name becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Parts, Delivery,
    ::testing::Values(DeliveryCase{"sin_enviar", nullptr, nullptr, "", "", "", ""},
                      DeliveryCase{"recibida_sin_marcar_enviada", nullptr, "2022-07-05 12:30:00", "", "", "", ""},
                      DeliveryCase{"enviada_sin_recibir", "2022-07-04 09:00:00", nullptr, "04.07.2022 09:00 a.m.", "",
                                   "04.07.2022 01:00 p.m.", ""},
                      DeliveryCase{"recibida_tarde", "2022-07-04 09:00:00", "2022-07-04 14:30:00",
                                   "04.07.2022 09:00 a.m.", "04.07.2022 02:30 p.m.", "04.07.2022 01:00 p.m.", "90"},
                      DeliveryCase{"recibida_antes", "2022-07-04 09:00:00", "2022-07-04 12:00:00",
                                   "04.07.2022 09:00 a.m.", "04.07.2022 12:00 p.m.", "04.07.2022 01:00 p.m.", "-60"}),
    [](const auto& info) { return std::string(info.param.name); });

// The supplier picker and the rules that decide the supplier a line keeps.
struct PickCase {
    const char* name;
    int articulo;
    const char* proveedor;  // stored before
    const char* genCm;
    const char* typed;      // key by key
    const char* shown;      // once stored and read back
    // Compared against COALESCE(PROVEEDOR_ID, 0), so a NULL supplier reads as 0.
    int stored;             // PROVEEDOR_ID, 0 for NULL
};

class PickSupplier : public PartsTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickSupplier, TheLineIsStoredAtOnceWithTheSupplierTheRulesGiveIt)
{
    const PickCase c = GetParam();
    addQuotedOrder();
    addLine(700001, c.articulo, 2, 232, c.proveedor, c.genCm);
    openParts();
    const auto shown = pickSupplier(0, QString::fromUtf8(c.typed));
    // Exactly one picker must open, titled for suppliers and seeded with the first typed
    // character.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Buscar Proveedor");
    EXPECT_EQ(shown[0].searchText, QString::fromUtf8(c.typed).left(1));
    // Leaving the picker stored the line, read back with the supplier's name.
    EXPECT_FALSE(lines().isEditing());
    EXPECT_EQ(GridProbe(grid()).text(0, kProveedor), QString::fromUtf8(c.shown));
    EXPECT_EQ(pending("SELECT COALESCE(PROVEEDOR_ID, 0) FROM DORVA_SERVICIOS").toInt(), c.stored);
    EXPECT_TRUE(messages.empty()) << texts().toStdString();
    // A pending change until a commit: "Salir" drops it.
    tab().ToolButton7->click();
    EXPECT_FALSE(editor().isVisible());
    // "NULL" maps to 0 to match the COALESCE in the query.
    EXPECT_EQ(stored("SELECT COALESCE(PROVEEDOR_ID, 0) FROM DORVA_SERVICIOS").toInt(),
              QByteArray(c.proveedor) == "NULL" ? 0 : QByteArray(c.proveedor).toInt());
}

// "bateri" finds a name written with accents. An unmatched text clears the supplier. A service
// line (article 201) gets none even when a name matches. A line already bought (GEN_CM 'S') keeps
// 302 whatever is typed.
INSTANTIATE_TEST_SUITE_P(
    Parts, PickSupplier,
    ::testing::Values(PickCase{"por_nombre", 212, "NULL", "N", "Frenos y", "Frenos y Suspensiones Muñoz", 304},
                      PickCase{"sin_acentos", 212, "301", "N", "bateri", "Baterías La Única", 305},
                      // The list stays on the line's supplier, but nothing typed named it.
                      PickCase{"texto_sin_proveedor", 212, "301", "N", "Zapata", "", 0},
                      PickCase{"servicio_sin_proveedor", 201, "NULL", "N", "Refacciones", "", 0},
                      PickCase{"comprada_conserva_el_suyo", 215, "302", "S", "Zapata", "Autopartes del Centro, S.A.",
                               302}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PartsTest, ARowMovedToAfterAnUnmatchedTextIsTheSupplierChosen)
{
    addQuotedOrder();
    addLine(700001, 212, 2, 232, "301");
    openParts();
    GridProbe probe(grid());
    probe.click(0, kProveedor);
    SearchCapture pick([](SearchDialog& d) {
        SearchProbe s(d);
        s.type(QStringLiteral("apata"));
        // Starting from the last row of the list, Up moves one row back. The row the list ends on
        // is stored, 303, even though "Zapata" matched nothing.
        s.press(Qt::Key_Up);  // from "Refacciones Hernández e Hijos", the last one
        return true;
    });
    probe.type(QStringLiteral("Z"));
    EXPECT_EQ(probe.text(0, kProveedor), "Lubricantes Peñoles");
    EXPECT_EQ(pending("SELECT PROVEEDOR_ID FROM DORVA_SERVICIOS").toInt(), 303);
}

TEST_F(PartsTest, ASupplierPickedDoesNotUndoWhatAnotherTabStoredInTheLine)
{
    addQuotedOrder();
    addLine(700001, 212, 5, 580);
    openParts();
    // Switching away to the first tab is what lets the other tab's write be picked up when the
    // parts tab returns.
    editor().pcOrdenServicio->setCurrentIndex(0);
    // What the quotation tab stores when its user changes the line.
    vx::data::Query(editor().trWriteOrden,
                    QStringLiteral("UPDATE DORVA_SERVICIOS SET CANTIDAD = 7, IMPORTE_TOTAL = 812 WHERE SERVICIO_ID = 700001"))
        .execute();
    editor().pcOrdenServicio->setCurrentWidget(&tab());
    // The parts tab shows the quantity written through trWriteOrden. Posting the supplier must
    // then keep 7 and 812, not the values first loaded.
    EXPECT_EQ(GridProbe(grid()).text(0, "CANTIDAD"), "7.00");
    pickSupplier(0, QStringLiteral("Refacciones"));
    EXPECT_EQ(pending("SELECT CANTIDAD || ' ' || IMPORTE_TOTAL || ' ' || PROVEEDOR_ID FROM DORVA_SERVICIOS").toString(),
              "7.00 812.00 301");
}

TEST_F(PartsTest, TheStatusChangeWritesAPurchaseOrderPerSupplierAndCommits)
{
    addQuotedOrder();
    addLine(700001, 212, 5, 580);
    addLine(700002, 215, 1, 116);
    addLine(700003, 201, 1, 500);
    openParts();
    pickSupplier(0, QStringLiteral("Refacciones"));
    pickSupplier(1, QStringLiteral("Frenos"));
    // One second is taken off because the stored stamp may carry no sub-second part.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    tab().ToolButton4->click();

    ASSERT_EQ(messages.messages().size(), 1u) << texts().toStdString();
    EXPECT_EQ(messages.last().text, kCambioCorrecto);
    EXPECT_EQ(messages.last().icon, Icon::Information);
    // The status moves on to SOLICITUD. The creation time stays at the sales order's time, and
    // FECHA_HORA_OC keeps its old value.
    EXPECT_EQ(stored("SELECT ESTATUS FROM DORVA_ORDENES_SERVICIOS").toString(), "SOLICITUD");
    EXPECT_EQ(stored("SELECT FECHA_HORA_CREA_PED FROM DORVA_ORDENES_SERVICIOS").toDateTime(),
              QDateTime(QDate(2022, 7, 3), QTime(10, 15)));
    // The end of the status waits for the purchase orders.
    EXPECT_EQ(stored("SELECT FECHA_HORA_OC FROM DORVA_ORDENES_SERVICIOS").toDateTime(),
              QDateTime(QDate(2022, 6, 30), QTime(18, 0)));
    // One purchase order per supplier, numbered in line order: 301 gets OC0000001 and 304 gets
    // OC0000002. The service line without a supplier gets none.
    EXPECT_EQ(stored("SELECT LIST(FOLIO || ':' || PROVEEDOR_ID, ' ') FROM (SELECT FOLIO, PROVEEDOR_ID FROM DOCTOS_CM "
                     "WHERE TIPO_DOCTO = 'O' ORDER BY FOLIO)").toString(),
              "OC0000001:301 OC0000002:304");
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DORVA_OC WHERE FOLIO_PEDIDO = '000000001'").toInt(), 2);
    // MIN skips NULLs, so this shows that some line's stamp comes from this run.
    EXPECT_GE(stored("SELECT MIN(ULT_MODIF_OC) FROM DORVA_SERVICIOS").toDateTime(), before);

    // Read again: the tab shows what was written.
    EXPECT_EQ(editor().lblEstatus->text(), "SOLICITUD");
    EXPECT_FALSE(record().isEditing());
    GridProbe probe(grid());
    EXPECT_EQ(probe.text(0, "FOLIO_OC"), "OC0000001");
    EXPECT_TRUE(probe.isChecked(0, "GEN_CM"));
    EXPECT_EQ(probe.text(1, "FOLIO_OC"), "OC0000002");
    EXPECT_EQ(probe.text(2, "FOLIO_OC"), "");

    // Once out of "COTIZACION" it does not run again.
    messages.clear();
    // The status is now SOLICITUD, so a second click is refused and the count stays at two.
    tab().ToolButton4->click();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.last().text, "El estatus debe estar en cotización.");
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DOCTOS_CM WHERE TIPO_DOCTO = 'O'").toInt(), 2);
}

// When nothing pending has a usable supplier the user is asked whether the
// order goes straight to work.
struct ToWorkCase {
    const char* name;
    const char* proveedor;  // of the one part
    vx::dialogs::Answer answer;
    const char* estatus;
};

class ToWork : public PartsTest, public ::testing::WithParamInterface<ToWorkCase> {};

TEST_P(ToWork, WithoutSuppliersTheUserDecidesWhetherTheOrderGoesToWork)
{
    const ToWorkCase c = GetParam();
    addQuotedOrder();
    // The part's supplier is either NULL or 999, an id no supplier row is shown to have. The
    // service line's 301 must not count, so the prompt still appears.
    addLine(700001, 212, 1, 116, c.proveedor);
    addLine(700002, 201, 1, 500, "301");
    openParts();
    // The queued answer goes to the confirmation about changing the status to work.
    messages.answerNext(c.answer);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    tab().ToolButton4->click();
    // Together with before, this brackets the click by a second each way to allow for stamp
    // rounding.
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    ASSERT_GE(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text,
              "No se ha seleccionado ningún proveedor.\n¿Desea cambiar el estatus a trabajo?");
    EXPECT_EQ(messages.messages()[0].buttons, Buttons::OkCancel);
    const bool toWork = QByteArray(c.estatus) == "TRABAJO";
    // Accepting adds the success message. Cancelling leaves only the question.
    EXPECT_EQ(messages.messages().size(), toWork ? 2u : 1u) << texts().toStdString();
    if (toWork) {
        EXPECT_EQ(messages.last().text, kCambioCorrecto);
    }
    EXPECT_EQ(stored("SELECT ESTATUS FROM DORVA_ORDENES_SERVICIOS").toString(), c.estatus);
    EXPECT_EQ(editor().lblEstatus->text(), c.estatus);
    const QDateTime fin = stored("SELECT FECHA_HORA_OC FROM DORVA_ORDENES_SERVICIOS").toDateTime();
    if (toWork) {
        EXPECT_GE(fin, before);
        EXPECT_LE(fin, after);
        // The tab's purchase-order time shows the new stamp in the editor's date format.
        EXPECT_EQ(tab().dtpFechaOC->text(), vx::data::formatValue(fin, QStringLiteral("dd.mm.yyyy hh:mm AMPM")));
    } else {
        // When the user cancels, the old stamp stays.
        EXPECT_EQ(fin, QDateTime(QDate(2022, 6, 30), QTime(18, 0)));
    }
    // Neither branch writes purchase documents or DORVA_OC rows.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DOCTOS_CM").toInt(), 0);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DORVA_OC").toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, ToWork,
    ::testing::Values(ToWorkCase{"sin_proveedor_aceptado", "NULL", vx::dialogs::Answer::Ok, "TRABAJO"},
                      ToWorkCase{"proveedor_inexistente_aceptado", "999", vx::dialogs::Answer::Ok, "TRABAJO"},
                      ToWorkCase{"sin_proveedor_cancelado", "NULL", vx::dialogs::Answer::Cancel, "COTIZACION"}),
    [](const auto& info) { return std::string(info.param.name); });

class OutsideQuotation : public PartsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OutsideQuotation, TheStatusChangeOnlySaysTheStatusMustBeQuotation)
{
    const char* estatus = GetParam();
    addQuotedOrder(estatus);
    addLine(700001, 212, 1, 116, "301");
    openParts();
    messages.clear();
    tab().ToolButton4->click();
    ASSERT_EQ(messages.messages().size(), 1u) << texts().toStdString();
    EXPECT_EQ(messages.last().text, "El estatus debe estar en cotización.");
    EXPECT_EQ(messages.last().icon, Icon::Information);
    // pending is used so that even uncommitted changes would show up: status, documents and GEN_CM
    // all stay as they were.
    EXPECT_EQ(pending("SELECT ESTATUS FROM DORVA_ORDENES_SERVICIOS").toString(), estatus);
    EXPECT_EQ(pending("SELECT COUNT(*) FROM DOCTOS_CM").toInt(), 0);
    EXPECT_EQ(pending("SELECT GEN_CM FROM DORVA_SERVICIOS").toString(), "N");
}

INSTANTIATE_TEST_SUITE_P(Parts, OutsideQuotation, ::testing::Values("SOLICITUD", "TRABAJO", "CERRADO"),
                         [](const auto& info) { return std::string(info.param); });

// A generation Kordalis refuses leaves nothing there, tells why, and keeps the
// suppliers the user chose: once the cause is mended the button just works.
struct RefusalCase {
    const char* name;
    const char* cause;
    const char* mend;
    const char* text;
};

class Refused : public PartsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refused, AFailedGenerationKeepsTheChosenSuppliersForTheNextTry)
{
    const RefusalCase c = GetParam();
    addQuotedOrder();
    addLine(700001, 212, 5, 580);
    addLine(700002, 215, 1, 116);
    // Run before the tab opens, so the first generation meets the broken setup.
    run(c.cause);
    openParts();
    pickSupplier(0, QStringLiteral("Refacciones"));
    pickSupplier(1, QStringLiteral("Frenos"));
    // Something typed on another tab and not saved yet.
    QTest::keyClicks(reception().edMarca, QStringLiteral(" Sentra"));
    tab().ToolButton4->click();

    ASSERT_EQ(messages.messages().size(), 1u) << texts().toStdString();
    EXPECT_EQ(messages.last().text, QString::fromUtf8(c.text));
    EXPECT_EQ(pending("SELECT MARCA FROM DORVA_ORDENES_SERVICIOS").toString(), "Nissan Sentra");
    EXPECT_EQ(reception().edMarca->text(), "Nissan Sentra");
    EXPECT_EQ(messages.last().icon, Icon::Error);
    // The folio_ocupado case inserts its own OC0000001 document, so that one is excluded from the
    // count.
    EXPECT_EQ(pending("SELECT COUNT(*) FROM DOCTOS_CM WHERE TIPO_DOCTO = 'O' AND FOLIO <> 'OC0000001'").toInt(), 0);
    EXPECT_EQ(pending("SELECT COUNT(*) FROM DORVA_OC").toInt(), 0);
    // The folio counter is not advanced by the failed attempt.
    EXPECT_EQ(pending("SELECT CONSECUTIVO FROM FOLIOS_COMPRAS WHERE SERIE = 'OC' AND TIPO_DOCTO = 'O'").toInt(), 1);
    // Both chosen suppliers survive, still with GEN_CM 'N', so the retry needs no new picks.
    EXPECT_EQ(pending("SELECT LIST(X, ' ') FROM (SELECT PROVEEDOR_ID || GEN_CM X FROM DORVA_SERVICIOS ORDER BY SERVICIO_ID)").toString(), "301N 304N");
    EXPECT_EQ(field("ESTATUS").toString(), "COTIZACION");
    // Read again, with the choices still there.
    GridProbe probe(grid());
    EXPECT_EQ(probe.text(0, kProveedor), "Refacciones Hernández e Hijos");
    EXPECT_EQ(probe.text(1, kProveedor), "Frenos y Suspensiones Muñoz");
    EXPECT_EQ(probe.text(0, "FOLIO_OC"), "");

    // After mending, the same button succeeds and both lines become 'S'.
    run(c.mend);
    messages.clear();
    tab().ToolButton4->click();
    ASSERT_EQ(messages.messages().size(), 1u) << texts().toStdString();
    EXPECT_EQ(messages.last().text, kCambioCorrecto);
    EXPECT_EQ(stored("SELECT ESTATUS FROM DORVA_ORDENES_SERVICIOS").toString(), "SOLICITUD");
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DORVA_OC").toInt(), 2);
    EXPECT_EQ(stored("SELECT LIST(X, ' ') FROM (SELECT PROVEEDOR_ID || GEN_CM X FROM DORVA_SERVICIOS ORDER BY SERVICIO_ID)").toString(), "301S 304S");
}

// sin_serie clears the configured series. folio_ocupado takes the first folio with document 500,
// which the mend deletes. Expected texts are copied verbatim from the messages.
INSTANTIATE_TEST_SUITE_P(
    Parts, Refused,
    ::testing::Values(
        RefusalCase{"sin_serie", "UPDATE DORVA_CONFIGURACION SET SERIE_OC = NULL",
                    "UPDATE DORVA_CONFIGURACION SET SERIE_OC = 'OC'",
                    "Es necesario configurar las Preferencias del Módulo."},
        RefusalCase{"folio_ocupado",
                    "INSERT INTO DOCTOS_CM (DOCTO_CM_ID, TIPO_DOCTO, SUCURSAL_ID, FOLIO, FECHA, PROVEEDOR_ID) "
                    "VALUES (500, 'O', 1, 'OC0000001', '2022-07-02', 301)",
                    "DELETE FROM DOCTOS_CM WHERE DOCTO_CM_ID = 500",
                    "Error NuevoDoctoCMEl siguiente consecutivo ya existe como documento Kordalis. Verifique sus "
                    "Consecutifos de Folios en el Módulo de Compras."}),
    [](const auto& info) { return std::string(info.param.name); });

// "Eliminar servicio": only a line whose purchase order was received, and
// only with the administrator's password.
struct RemoveCase {
    const char* name;
    const char* folioOc;     // of the line
    bool received;
    const char* password;    // stored; nullptr for none
    const char* typed;       // into the prompt; nullptr when it must not show
    const char* message;     // nullptr for none
    bool removed;
};

class RemoveLine : public PartsTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(RemoveLine, OnlyAReceivedLineGoesAndOnlyWithThePassword)
{
    const RemoveCase c = GetParam();
    addQuotedOrder("SOLICITUD");
    addPurchaseOrder(900001, "OC0000001", 810001);
    if (c.received)
        run("EXECUTE PROCEDURE SIM_OC_RECIBE('OC0000001', 'R', '2022-07-05 12:30:00')");
    if (c.password)
        run(QStringLiteral("UPDATE DORVA_CONFIGURACION SET CONTRASENA_ADMIN = '%1'").arg(QString::fromUtf8(c.password)));
    else
        run("UPDATE DORVA_CONFIGURACION SET CONTRASENA_ADMIN = NULL");
    addLine(700001, 212, 2, 232, "301", "S", c.folioOc);
    addLine(700002, 215, 1, 116, "304", "S", "'OC0000001'");
    openParts();
    GridProbe probe(grid());
    // Selects the first line so the button acts on it.
    probe.click(0, "NOMBRE");
    // The prompt handler is armed only when the case expects the prompt, so prompted shows whether
    // it appeared.
    if (c.typed)
        answerPrompt(QString::fromUtf8(c.typed));
    tab().btnServicio->click();
    // Stops an unused handler from catching any later modal.
    watcher.stop();

    EXPECT_EQ(prompted, c.typed != nullptr);
    if (c.message) {
        ASSERT_EQ(messages.messages().size(), 1u) << texts().toStdString();
        EXPECT_EQ(messages.last().text, QString::fromUtf8(c.message));
        EXPECT_EQ(messages.last().icon, Icon::Information);
    } else {
        EXPECT_TRUE(messages.empty()) << texts().toStdString();
    }
    // Removed and committed at once, or nothing touched.
    EXPECT_EQ(stored("SELECT LIST(SERVICIO_ID, ' ') FROM (SELECT SERVICIO_ID FROM DORVA_SERVICIOS ORDER BY SERVICIO_ID)").toString(),
              c.removed ? "700002" : "700001 700002");
    EXPECT_EQ(probe.rowCount(), c.removed ? 1 : 2);
    // Kordalis's documents stay as they are.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DOCTOS_CM WHERE FOLIO = 'OC0000001'").toInt(), 1);
}

// Without a folio the message ends after "Folio: ". An unreceived order, or no configured
// password, refuses without prompting. A wrong password gives its message. Only "admin" removes
// the line, silently.
INSTANTIATE_TEST_SUITE_P(
    Parts, RemoveLine,
    ::testing::Values(
        RemoveCase{"sin_orden_de_compra", "NULL", true, "admin", nullptr,
                   "La orden de compra no tiene una recepción o compra relacionada.\rFolio: ", false},
        RemoveCase{"orden_sin_recibir", "'OC0000001'", false, "admin", nullptr,
                   "La orden de compra no tiene una recepción o compra relacionada.\rFolio: OC0000001", false},
        RemoveCase{"sin_contrasena_configurada", "'OC0000001'", true, nullptr, nullptr,
                   "Configure la contraseña de Administrador en Preferencias del Módulo.", false},
        RemoveCase{"contrasena_erronea", "'OC0000001'", true, "admin", "Admin", "Cotraseña erronea.", false},
        RemoveCase{"contrasena_correcta", "'OC0000001'", true, "admin", "admin", nullptr, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PartsTest, ALineWithoutArticleIsNotRemovedNorIsThePasswordAsked)
{
    addQuotedOrder("SOLICITUD");
    addPurchaseOrder(900001, "OC0000001", 810001);
    run("EXECUTE PROCEDURE SIM_OC_RECIBE('OC0000001', 'R', '2022-07-05 12:30:00')");
    // A line with no article, already on a received purchase order.
    run("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, FOLIO_OC, GEN_CM) "
        "VALUES (700001, 900001, 'OC0000001', 'S')");
    openParts();
    // Armed on purpose, so that any prompt would set prompted.
    answerPrompt(QStringLiteral("admin"));
    tab().btnServicio->click();
    // Gives a prompt that might open later a short time to appear before the watcher stops.
    QTest::qWait(30);
    watcher.stop();
    EXPECT_FALSE(prompted);
    EXPECT_TRUE(messages.empty()) << texts().toStdString();
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DORVA_SERVICIOS").toInt(), 1);
}

} // namespace

namespace {

// The demo company as a new advisor finds it: among the generated orders, a
// quoted one whose quotation the customer accepted in Kordalis.
TEST_F(PartsTest, DemoAnAdvisorBuysThePartsOfAnAcceptedQuotation)
{
    // Fills the company with 100 generated orders through the simulation procedure.
    run("EXECUTE PROCEDURE SIM_GENERA_ORDENES(100)");
    // Takes the highest-folio quoted order whose quotation is the source of a link to another
    // sales document.
    const int orderId =
        stored("SELECT FIRST 1 O.ORDEN_SERVICIO_ID FROM DORVA_ORDENES_SERVICIOS O WHERE O.ESTATUS = 'COTIZACION' "
               "AND EXISTS (SELECT 1 FROM DOCTOS_VE C JOIN DOCTOS_VE_LIGAS L ON L.DOCTO_VE_FTE_ID = C.DOCTO_VE_ID "
               "WHERE C.FOLIO = O.FOLIO_COTIZACION AND C.TIPO_DOCTO = 'C') ORDER BY O.FOLIO DESC")
            .toInt();
    ASSERT_GT(orderId, 0);
    // Replaces the session and the editor with ones logged in as the ASESOR user, so the flow runs
    // under that user's rights.
    session_ = std::make_unique<vx::data::Session>();
    company().login(*session_, QStringLiteral("ASESOR"), QStringLiteral("asesor"));
    editor_ = std::make_unique<vx::orders::TfmOrdenDeServicio>(*session_);
    open(orderId);
    ASSERT_TRUE(editor().isPartsTabShown());
    editor().pcOrdenServicio->setCurrentWidget(&tab());

    GridProbe probe(grid());
    std::vector<int> parts;
    // Only storable rows are parts. Service rows get no supplier.
    for (int row = 0; row < probe.rowCount(); ++row)
        if (probe.isChecked(row, "ES_ALMACENABLE"))
            parts.push_back(row);
    ASSERT_FALSE(parts.empty());
    for (int row : parts) {
        pickSupplier(row, QStringLiteral("Refacciones"));
        EXPECT_EQ(probe.text(row, kProveedor), "Refacciones Hernández e Hijos");
    }
    tab().ToolButton4->click();
    ASSERT_EQ(messages.messages().size(), 1u) << texts().toStdString();
    EXPECT_EQ(messages.last().text, kCambioCorrecto);

    // A single supplier was picked for every part, so every part must share one folio.
    const QString folio = probe.text(parts.front(), "FOLIO_OC");
    EXPECT_FALSE(folio.isEmpty());
    for (int row : parts) {
        EXPECT_EQ(probe.text(row, "FOLIO_OC"), folio);
        EXPECT_TRUE(probe.isChecked(row, "GEN_CM"));
    }
    // That folio is one purchase document for supplier 301 with status 'P'.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM DOCTOS_CM WHERE TIPO_DOCTO = 'O' AND PROVEEDOR_ID = 301 "
                                    "AND ESTATUS = 'P' AND FOLIO = '%1'").arg(folio)).toInt(), 1);
    // It holds one detail row per part picked.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM DOCTOS_CM_DET D JOIN DOCTOS_CM C ON C.DOCTO_CM_ID = "
                                    "D.DOCTO_CM_ID WHERE C.FOLIO = '%1' AND C.TIPO_DOCTO = 'O'").arg(folio)).toInt(),
              int(parts.size()));
    EXPECT_EQ(editor().lblEstatus->text(), "SOLICITUD");
}

} // namespace
