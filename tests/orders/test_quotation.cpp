// The quotation tab: its grid and line rules, "Guardar", and the quotation
// written into Kordalis from the window, failures included.
#include "editorfixture.h"

#include "grid/datagrid.h"
#include "grid/gridprobe.h"
#include "grid/lookupedit.h"
#include "orders/quotationtab.h"

#include <QDateTime>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using vx::data::DataSet;
using vx::dialogs::Icon;
using vx::grid::GridProbe;
using vx::grid::SearchCapture;
using vx::grid::SearchDialog;
using vx::grid::SearchProbe;
using vx::orders::QuotationTab;

namespace {

// Column names of the quotation dataset; tests use them to address grid cells through GridProbe,
// and the same names appear in the SQL the tests run.
const QString kNombre = QStringLiteral("NOMBRE");
const QString kClave = QStringLiteral("CLAVE_ARTICULO");
const QString kCantidad = QStringLiteral("CANTIDAD_INI");
const QString kCosto = QStringLiteral("COSTO");
const QString kMargen = QStringLiteral("MARGEN");
const QString kImporte = QStringLiteral("IMPORTE_TOTAL");

class QuotationTest : public EditorTest {
protected:
    // Looked up through the editor on each call, so every helper reaches the tab of the editor the
    // fixture currently holds.
    QuotationTab& quote() { return *editor().tab<QuotationTab>(); }
    // The dataset behind the quotation grid; tests read its state (Insert, editing) to tell
    // whether a post went through or was refused.
    DataSet& lines() { return quote().quotation.dsServiciosCot; }
    vx::grid::DataGrid& grid() { return *quote().dbgCotizacion; }

    // As a user gets there: the order opened, then the tab chosen.
    GridProbe openQuotation(int id)
    {
        // open reads the order first; switching tabs afterwards reaches the quotation grid with
        // the order's lines already read.
        open(id);
        editor().pcOrdenServicio->setCurrentWidget(&quote());
        return GridProbe(grid());
    }

    // An order given to mechanic 401 and seller 2, in assignment.
    void addAssignedOrder(int id = 900001)
    {
        // The third argument ends up as the order's FOLIO, 5 here. Mechanic 401 matters later:
        // lines saved from this tab are expected to carry MECANICO_ID 401 taken from the order.
        addOrder(id, "ASIGNACION", "5");
        run(QStringLiteral("UPDATE DORVA_ORDENES_SERVICIOS SET MECANICO_ID = 401, VENDEDOR_ID = 2 "
                           "WHERE ORDEN_SERVICIO_ID = %1").arg(id));
    }

    // quoted is pasted as raw SQL into GEN_COT, FOLIO_COT and POSICION_COT, and the default marks
    // the line unquoted. CANTIDAD and CANTIDAD_INI both take cantidad. The database computes
    // IMPORTE_TOTAL as (margen / 100 + 1) * costo * cantidad, so 2, 1250.5 and 20 give 1.2 *
    // 1250.5 * 2 = 3001.20.
    void addLine(int id, int article, const char* cantidad, const char* costo, const char* margen,
                 const char* quoted = "'N', NULL, NULL", int order = 900001)
    {
        run(QStringLiteral("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, CANTIDAD, "
                           "CANTIDAD_INI, COSTO, MARGEN, IMPORTE_TOTAL, GEN_COT, FOLIO_COT, POSICION_COT) VALUES "
                           "(%1, %2, %3, %4, %4, %5, %6, ((%6 / 100e0) + 1) * %5 * %4, %7)")
                .arg(id)
                .arg(order)
                .arg(article)
                .arg(QString::fromLatin1(cantidad), QString::fromLatin1(costo), QString::fromLatin1(margen),
                     QString::fromLatin1(quoted)));
    }

    // Picks in the search dialog of `field` of the current row, typing the
    // first letter into the cell as a user does.
    void pick(GridProbe& probe, int row, const QString& field, const QString& typed)
    {
        // The capture handles the dialog that the typed letter opens: it types the rest of the
        // text into the search and returns true for the pick.
        SearchCapture capture([&](SearchDialog& d) {
            SearchProbe(d).type(typed.mid(1));
            return true;
        });
        // Clicking makes the cell current. The first letter typed there opens the search, so
        // "Filtro de aire" opens it with "F" and the dialog receives "iltro de aire".
        probe.click(row, field);
        probe.type(typed.left(1));
        // Exactly one dialog must open per pick.
        ASSERT_EQ(capture.shown().size(), 1u);
        EXPECT_EQ(capture.shown()[0].title, "Buscar artículo Kordalis");
    }

    // Reads one stored line by SERVICIO_ID. columns is pasted into the SELECT, so a concatenation
    // of several columns comes back as a single string.
    QString line(int servicioId, const char* columns)
    {
        return stored(QStringLiteral("SELECT %1 FROM DORVA_SERVICIOS WHERE SERVICIO_ID = %2")
                          .arg(QString::fromLatin1(columns))
                          .arg(servicioId))
            .toString();
    }
};

TEST_F(QuotationTest, TheGridShowsNineColumnsWithTheHeaderAndTheFooterOfTheLastRead)
{
    addAssignedOrder();
    run("UPDATE DORVA_ORDENES_SERVICIOS SET FOLIO_COTIZACION = 'COT000001', "
        "FECHA_HORA_COTIZACION = '2022-07-02 16:05:00' WHERE ORDEN_SERVICIO_ID = 900001");
    addLine(700001, 201, "2", "1250.5", "20");
    addLine(700002, 212, "1", "150", "0", "'S', 'COT000001', 1");
    GridProbe probe = openQuotation(900001);
    EXPECT_EQ(probe.titles(), QStringList({"Clave", "Artículo", "Cantidad", "Costo", "Margen", "Importe Total", "Gen",
                                           "Folio Cotización", "POSICION_COT"}));
    ASSERT_EQ(probe.rowCount(), 2);
    EXPECT_EQ(probe.text(0, kClave), "SRV-AFI");
    EXPECT_EQ(probe.text(0, kNombre), "Afinación mayor");
    EXPECT_EQ(probe.text(0, kCantidad), "2.00");
    EXPECT_EQ(probe.text(0, kCosto), "1,250.50");
    EXPECT_EQ(probe.text(0, kMargen), "20.000000");
    EXPECT_EQ(probe.text(0, kImporte), "3,001.20");
    EXPECT_FALSE(probe.isChecked(0, QStringLiteral("GEN_COT")));
    EXPECT_TRUE(probe.isChecked(1, QStringLiteral("GEN_COT")));
    EXPECT_EQ(probe.text(1, QStringLiteral("FOLIO_COT")), "COT000001");
    EXPECT_EQ(probe.text(1, QStringLiteral("POSICION_COT")), "1");
    // Footers sum the columns as last read: cost 1250.50 + 150 = 1400.50 and amount 3001.20 + 150
    // = 3151.20. Quantity has no footer.
    EXPECT_EQ(probe.footer(kCosto), "1,400.50");
    EXPECT_EQ(probe.footer(kImporte), "3,151.20");
    EXPECT_EQ(probe.footer(kCantidad), "");
    EXPECT_EQ(quote().edFolioCotizacion->text(), "COT000001");
    EXPECT_EQ(quote().dtpFechaCotizacion->text(), "02.07.2022 04:05 p.m.");
    EXPECT_TRUE(quote().edFolioCotizacion->isReadOnly());
    EXPECT_TRUE(quote().dtpFechaCotizacion->isReadOnly());
    // The footer is as of the last read: a new cost shows there after "Guardar".
    probe.enter(0, kCosto, "1000");
    // Moving to another row leaves the edit in the grid, yet the footer keeps the old sum until
    // the re-read after "Guardar" gives 1000 + 150 = 1150.00.
    probe.click(1, kMargen);
    EXPECT_EQ(probe.footer(kCosto), "1,400.50");
    quote().tbGuardarCotizacion->click();
    EXPECT_EQ(probe.footer(kCosto), "1,150.00");
    EXPECT_EQ(messages.last().text, "La información se guardo correctamente.");
    EXPECT_EQ(messages.last().icon, Icon::Information);
}

TEST_F(QuotationTest, OnA1366x768ScreenEveryColumnShowsWithoutScrolling)
{
    addAssignedOrder();
    addLine(700001, 201, "2", "1250.5", "20");
    addLine(700002, 212, "1", "150", "0", "'S', 'COT000001', 1");
    GridProbe probe = openQuotation(900001);
    // The screen less a task bar and the window's title bar.
    editor().resize(editor().size().boundedTo(QSize(1366, 698)));
    // Lets the layout settle at the new size before scroll bars and geometry are checked.
    QCoreApplication::processEvents();
    QTableView* view = grid().view();
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    const QRect page = quote().rect();
    for (QWidget* w : {static_cast<QWidget*>(quote().dtpFechaCotizacion), static_cast<QWidget*>(quote().edFolioCotizacion),
                       static_cast<QWidget*>(quote().dbgCotizacion)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->isVisible());
        // Each widget's rectangle, mapped into the tab's coordinates, must lie wholly inside the
        // tab, so none is cut at the window's edge.
        EXPECT_TRUE(page.contains(QRect(w->mapTo(&quote(), QPoint(0, 0)), w->size())));
    }
    // Values show whole, the check box too.
    for (int row : {0, 1})
        for (const QString& f : {kCosto, kMargen, kImporte, QStringLiteral("FOLIO_COT")})
            EXPECT_GT(probe.width(f), view->fontMetrics().horizontalAdvance(probe.text(row, f))) << row << " " << f.toStdString();
    // The check box column only needs room for the style's indicator, not for text.
    EXPECT_GE(probe.width(QStringLiteral("GEN_COT")), view->style()->pixelMetric(QStyle::PM_IndicatorWidth));
    // At least eight rows must fit in the viewport at the default row height.
    EXPECT_GE(view->viewport()->height(), 8 * view->verticalHeader()->defaultSectionSize());

    // A screenshot is saved only when the environment variable names a directory; otherwise
    // nothing is written to disk.
    const QString dir = qEnvironmentVariable("VEXARO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        editor().grab().save(dir + QStringLiteral("/cotizacion-1366x768.png"));
}

// Typed into a stored line's cells, stored by "Guardar".
struct AmountCase {
    const char* name;
    const char* cantidad;  // typed; "" leaves the cell empty
    const char* costo;
    const char* margen;
    const char* stored;    // CANTIDAD CANTIDAD_INI IMPORTE_TOTAL
};

// Joins the fixture with gtest's parameter interface, so each AmountCase runs as its own test
// named by its name field.
class TypedAmount : public QuotationTest, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(TypedAmount, TheAmountIsMarginTimesCostTimesQuantity)
{
    const AmountCase c = GetParam();
    addAssignedOrder();
    // A line as reception leaves it: CANTIDAD 7 but no CANTIDAD_INI, cost or margin. The grid's
    // quantity column shows CANTIDAD_INI, so it starts empty.
    run("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, CANTIDAD, TIEMPO_ESTIMADO) "
        "VALUES (700001, 900001, 201, 7, '01:30')");
    GridProbe probe = openQuotation(900001);
    // Added at reception: no quoted quantity yet.
    EXPECT_EQ(probe.text(0, kCantidad), "");
    // An empty cantidad leaves the cell untouched; both quantities are then stored as NULL and the
    // amount as 0.00.
    if (*c.cantidad)
        probe.enter(0, kCantidad, QString::fromLatin1(c.cantidad));
    probe.enter(0, kCosto, QString::fromLatin1(c.costo));
    probe.enter(0, kMargen, QString::fromLatin1(c.margen));
    quote().tbGuardarCotizacion->click();
    // Saving writes the typed quantity into CANTIDAD too, replacing the 7 from reception. COALESCE
    // turns a NULL into "-".
    EXPECT_EQ(line(700001, "COALESCE(CANTIDAD, '-') || ' ' || COALESCE(CANTIDAD_INI, '-') || ' ' || IMPORTE_TOTAL"),
              QString::fromLatin1(c.stored));
    // What the quotation tab does not carry is kept; the order's mechanic is taken.
    EXPECT_EQ(line(700001, "ARTICULO_ID || ' ' || TIEMPO_ESTIMADO || ' ' || MECANICO_ID"), "201 01:30:00.0000 401");
}

// The worked amounts: 2 * 150 * 1.20 = 360.00; 3 * 100 * 1.00 = 300.00; 1 * 99.99 * 1.16 =
// 115.9884, stored as 115.99; with no quantity the amount is 0.00.
INSTANTIATE_TEST_SUITE_P(
    Quotation, TypedAmount,
    ::testing::Values(AmountCase{"dos_por_150_al_20", "2", "150", "20", "2.00 2.00 360.00"},
                      AmountCase{"sin_margen", "3", "100", "0", "3.00 3.00 300.00"},
                      AmountCase{"centavos_redondeados", "1", "99.99", "16", "1.00 1.00 115.99"},
                      AmountCase{"sin_cantidad", "", "100", "10", "- - 0.00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuotationTest, AMarginChangeRecomputesAndAStoredLineKeepsItsArticle)
{
    addAssignedOrder();
    addLine(700001, 201, "2", "150", "0");
    GridProbe probe = openQuotation(900001);
    // Another article picked for the stored line does not replace its own.
    pick(probe, 0, kNombre, QStringLiteral("Filtro de aire"));
    // The pick was refused: the dataset is not left editing and the line keeps its article's name.
    EXPECT_FALSE(lines().isEditing());
    EXPECT_EQ(probe.text(0, kNombre), "Afinación mayor");
    // With quantity 2 and cost 150, a margin of 10 gives 2 * 150 * 1.10 = 330.00, which the grid
    // shows once the save re-reads.
    probe.enter(0, kMargen, "10");
    quote().tbGuardarCotizacion->click();
    EXPECT_EQ(line(700001, "ARTICULO_ID || ' ' || IMPORTE_TOTAL"), "201 330.00");
    EXPECT_EQ(probe.text(0, kImporte), "330.00");
}

// A new line takes the article picked for it on this tab, by name or by key;
// nothing else, not the pick of an earlier line.
struct NewLineCase {
    const char* name;
    const char* field;   // where the article is picked; "" for no pick
    const char* typed;
    int article;         // 0: refused
};

class NewLine : public QuotationTest, public ::testing::WithParamInterface<NewLineCase> {};

TEST_P(NewLine, TakesTheArticlePickedForIt)
{
    const NewLineCase c = GetParam();
    addAssignedOrder();
    addLine(700001, 201, "1", "100", "0");
    GridProbe probe = openQuotation(900001);
    // A pick for the stored line first: it must not reach the new one.
    pick(probe, 0, kClave, QStringLiteral("FIL-ACE"));
    // The grid needs focus for Insert to append a row.
    grid().setFocus();
    // Insert appends row 1 in Insert state; the article just picked for row 0 must not carry into
    // it.
    probe.press(Qt::Key_Insert);
    ASSERT_EQ(lines().state(), DataSet::State::Insert);
    if (*c.field)
        pick(probe, 1, QString::fromLatin1(c.field), QString::fromUtf8(c.typed));
    probe.enter(1, kCantidad, "4");
    probe.enter(1, kCosto, "25");
    quote().tbGuardarCotizacion->click();
    // article 0 is the case with no pick. The save is refused and the new row, with its typed
    // quantity, stays for the user.
    if (c.article == 0) {
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.last().text, "Seleccione un artículo.");
        EXPECT_EQ(messages.last().icon, Icon::Information);
        EXPECT_EQ(lines().state(), DataSet::State::Insert);
        EXPECT_EQ(probe.text(1, kCantidad), "4.00");
        // Only the line that was already stored exists; the refused save wrote nothing.
        EXPECT_EQ(stored("SELECT COUNT(*) FROM DORVA_SERVICIOS").toInt(), 1);
        // Escape drops it; the save then goes through.
        probe.press(Qt::Key_Escape);
        quote().tbGuardarCotizacion->click();
        EXPECT_EQ(messages.last().text, "La información se guardo correctamente.");
        EXPECT_EQ(probe.rowCount(), 1);
        return;
    }
    EXPECT_EQ(messages.last().text, "La información se guardo correctamente.");
    // 4 * 25 at the default margin of 0 gives 100.00. The mechanic comes from the order, and the
    // three flags start as N.
    EXPECT_EQ(stored("SELECT ARTICULO_ID || ' ' || CANTIDAD || ' ' || IMPORTE_TOTAL || ' ' || MECANICO_ID || ' ' "
                     "|| GEN_COT || GEN_CM || REVISION FROM DORVA_SERVICIOS WHERE SERVICIO_ID <> 700001")
                  .toString(),
              QStringLiteral("%1 4.00 100.00 401 NNN").arg(c.article));
    // The earlier pick for the stored line left its article 201 in place.
    EXPECT_EQ(line(700001, "ARTICULO_ID"), "201");
}

// Article ids come from the fixture's catalogue: "Buj" by name gives 214, "SRV-DIA" by key gives
// 204.
INSTANTIATE_TEST_SUITE_P(
    Quotation, NewLine,
    ::testing::Values(NewLineCase{"por_nombre", "NOMBRE", "Buj", 214},
                      NewLineCase{"por_clave", "CLAVE_ARTICULO", "SRV-DIA", 204},
                      NewLineCase{"sin_elegir", "", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuotationTest, ALineAddedAtReceptionIsPricedHereWithoutASaveFirst)
{
    addAssignedOrder();
    // Older than any line added now.
    addLine(9001, 201, "1", "100", "0");
    open(900001);
    // The line is added on the reception grid: Down from its only row opens row 1, and the pick
    // there stores the line at once.
    GridProbe servicios(*reception().dbgServicios);
    reception().dbgServicios->setFocus();
    servicios.press(Qt::Key_Down);
    pick(servicios, 1, kNombre, QStringLiteral("Filtro de aire"));
    // No save happens before switching tabs; the quotation grid must still list the line added at
    // reception.
    editor().pcOrdenServicio->setCurrentWidget(&quote());
    GridProbe probe(grid());
    ASSERT_EQ(probe.rowCount(), 2);
    EXPECT_EQ(probe.text(1, kNombre), "Filtro de aire");
    EXPECT_EQ(probe.text(1, kCantidad), "");
    probe.enter(1, kCantidad, "2");
    probe.enter(1, kCosto, "80");
    quote().tbGuardarCotizacion->click();
    // At margin 0, 2 * 80 gives 160.00, and the article picked by name is 213.
    EXPECT_EQ(stored("SELECT ARTICULO_ID || ' ' || CANTIDAD || ' ' || IMPORTE_TOTAL FROM DORVA_SERVICIOS "
                     "WHERE SERVICIO_ID <> 9001").toString(),
              "213 2.00 160.00");
}

// "Guardar" stores the whole order: a new one gets its folio, and what was
// typed in the header is not lost to the re-read that follows.
TEST_F(QuotationTest, GuardarStoresANewOrderWithItsFolioHeaderAndLines)
{
    // A new order, stored for the first time by this tab's "Guardar", header and lines together,
    // with FOLIO 1 and status RECEPCION.
    openNew();
    QTest::keyClicks(reception().edMarca, "Toyota");
    editor().pcOrdenServicio->setCurrentWidget(&quote());
    GridProbe probe(grid());
    grid().setFocus();
    probe.press(Qt::Key_Insert);
    pick(probe, 0, kClave, QStringLiteral("FIL-ACE"));
    probe.enter(0, kCantidad, "2");
    quote().tbGuardarCotizacion->click();
    EXPECT_EQ(messages.last().text, "La información se guardo correctamente.");
    EXPECT_EQ(stored("SELECT FOLIO || ' ' || MARCA || ' ' || ESTATUS FROM DORVA_ORDENES_SERVICIOS").toString(),
              "1 Toyota RECEPCION");
    EXPECT_EQ(stored("SELECT ARTICULO_ID || ' ' || CANTIDAD FROM DORVA_SERVICIOS").toString(), "212 2.00");
    // After the re-read, the brand typed on the reception tab and the picked article's name still
    // show.
    EXPECT_EQ(reception().edMarca->text(), "Toyota");
    EXPECT_EQ(probe.text(0, kNombre), "Filtro de aceite");
}

TEST_F(QuotationTest, AQuotedLineStaysWhenDeletedAndAnUnquotedOneGoesAfterTheQuestion)
{
    addAssignedOrder();
    addLine(700001, 201, "1", "100", "0");
    addLine(700002, 212, "1", "150", "0", "'S', 'COT000001', 1");
    GridProbe probe = openQuotation(900001);
    // Row 1 is the quoted line.
    probe.click(1, kMargen);
    // Ctrl+Delete asks first; the quoted row stays after its question.
    probe.press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(probe.rowCount(), 2);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.last().icon, Icon::Question);
    // The unquoted row goes after the same question, making two questions in all.
    probe.click(0, kMargen);
    probe.press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(probe.rowCount(), 1);
    EXPECT_EQ(messages.messages().size(), 2u);
    quote().tbGuardarCotizacion->click();
    // Only the quoted line remains stored after the save.
    EXPECT_EQ(stored("SELECT LIST(SERVICIO_ID) FROM DORVA_SERVICIOS").toString(), "700002");
}

// --- "Generar Cotización Kordalis" ----------------------------------------------

class Generation : public QuotationTest {
protected:
    // Three lines to quote and one quoted earlier; the last one still has no
    // quantity, the user types it on the tab.
    void addOrderToQuote()
    {
        addAssignedOrder();
        // The module's preferences: series 'A' and warehouse 1. The quotation folio takes its
        // letter from this series.
        run("UPDATE DORVA_CONFIGURACION SET SERIE_COTIZACION = 'A', ALMACEN_COTIZACION = 1 "
            "WHERE CONFIGURACION_ID = -1");
        // Generation numbers the unquoted lines in SERVICIO_ID order: 700001, 700003 and 700004
        // become positions 1 to 3, and the quoted 700002 is skipped.
        addLine(700001, 201, "1", "500", "16");
        addLine(700002, 212, "1", "150", "0", "'S', 'COT000001', 1");
        addLine(700003, 215, "2", "150", "20");
        // It has neither CANTIDAD nor CANTIDAD_INI; its quantity is typed in the grid.
        run("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, COSTO, MARGEN) "
            "VALUES (700004, 900001, 299, 100, 0)");
        // Lines added from here on come after these, as in a company whose ids grew with it.
        run("ALTER SEQUENCE ID_CATALOGOS RESTART WITH 800000");
    }

    // Counts the rows of a table named by the caller; the name is pasted into the SQL.
    int hostCount(const char* table)
    {
        return stored(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))).toInt();
    }
    // The consecutive for series 'A' quotations (TIPO_DOCTO 'C'). A generation builds its folio
    // from this value and then raises it by one.
    int counterA() { return stored("SELECT CONSECUTIVO FROM FOLIOS_VENTAS WHERE SERIE = 'A' AND TIPO_DOCTO = 'C'").toInt(); }
};

TEST_F(Generation, WritesTheUnquotedLinesAndMarksTheOrder)
{
    addOrderToQuote();
    GridProbe probe = openQuotation(900001);
    // The quantity typed and not yet stored goes into the quotation too.
    probe.click(3, kCantidad);
    probe.type("3");
    // One second of slack on each side lets the stored timestamp be compared with the time of the
    // click.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    quote().tbGenerarCotizacion->click();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    // A success shows exactly one message, with an OK button only.
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.last().text, "Se creó la Cotización Kordalis: A00000057");
    EXPECT_EQ(messages.last().icon, Icon::Information);
    EXPECT_EQ(messages.last().buttons, vx::dialogs::Buttons::Ok);

    // Committed: the order, its lines and the document.
    EXPECT_EQ(stored("SELECT FOLIO_COTIZACION || ' ' || ESTATUS || ' ' || FOLIO FROM DORVA_ORDENES_SERVICIOS").toString(),
              "A00000057 COTIZACION 5");
    const QDateTime at = stored("SELECT FECHA_HORA_COTIZACION FROM DORVA_ORDENES_SERVICIOS").toDateTime();
    EXPECT_TRUE(at >= before && at <= after) << at.toString().toStdString();
    // The counter was 57, which gave A00000057, and is now 58.
    EXPECT_EQ(counterA(), 58);
    // The host's detail lines in position order, each as article, units and position.
    EXPECT_EQ(stored("SELECT LIST(ARTICULO_ID || ':' || UNIDADES || ':' || POSICION, ' ') FROM (SELECT D.* "
                     "FROM DOCTOS_VE_DET D JOIN DOCTOS_VE V ON V.DOCTO_VE_ID = D.DOCTO_VE_ID "
                     "WHERE V.FOLIO = 'A00000057' AND V.TIPO_DOCTO = 'C' ORDER BY D.POSICION)")
                  .toString(),
              "201:1.00000:1 215:2.00000:2 299:3.00000:3");
    // Every line is now quoted. 700002 keeps its earlier folio and position, and 700004 stores the
    // typed quantity 3.
    EXPECT_EQ(stored("SELECT LIST(SERVICIO_ID || ':' || GEN_COT || ':' || FOLIO_COT || ':' || POSICION_COT || ':' || "
                     "CANTIDAD, ' ') FROM (SELECT * FROM DORVA_SERVICIOS ORDER BY SERVICIO_ID)")
                  .toString(),
              "700001:S:A00000057:1:1.00 700002:S:COT000001:1:1.00 700003:S:A00000057:2:2.00 "
              "700004:S:A00000057:3:3.00");

    // The tab shows what was written, in a transaction ready for more.
    EXPECT_TRUE(editor().trWriteOrden.isActive());
    EXPECT_EQ(quote().edFolioCotizacion->text(), "A00000057");
    EXPECT_FALSE(quote().dtpFechaCotizacion->text().isEmpty());
    EXPECT_EQ(editor().lblEstatus->text(), "COTIZACION");
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(probe.isChecked(row, QStringLiteral("GEN_COT"))) << row;
    EXPECT_EQ(probe.text(3, QStringLiteral("FOLIO_COT")), "A00000057");
    // The footer amount is 500 * 1.16 = 580, plus 150, plus 2 * 150 * 1.20 = 360, plus 3 * 100 =
    // 300, giving 1390.00 with the typed 3 included.
    EXPECT_EQ(probe.footer(kImporte), "1,390.00");
    const QString dir = qEnvironmentVariable("VEXARO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        editor().grab().save(dir + QStringLiteral("/cotizacion-generada.png"));

    // Nothing is left to quote: a second attempt is refused.
    messages.clear();
    // With every line quoted there is nothing to send, and the counter stays at 58.
    quote().tbGenerarCotizacion->click();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.last().text, "No existen artículos para generar la cotización. ");
    EXPECT_EQ(messages.last().icon, Icon::Information);
    EXPECT_EQ(counterA(), 58);
}

// The road of one order in a company as it is delivered (series COT,
// warehouse 1): reception, "Guardar y salir", then the quotation.
TEST_F(Generation, ANewOrderReachesKordalisAsAQuotation)
{
    openNew();
    {
        // The customer lookup opens on "T"; typing "ransportes" in the dialog picks the customer
        // later stored as CLIENTE_ID 102.
        SearchCapture customer([](SearchDialog& d) {
            SearchProbe(d).type("ransportes");
            return true;
        });
        QTest::keyClicks(reception().dblClientes->lineEdit(), "T");
    }
    GridProbe servicios(*reception().dbgServicios);
    reception().dbgServicios->setFocus();
    servicios.press(Qt::Key_Insert);
    pick(servicios, 0, kNombre, QStringLiteral("Afinaci"));
    // "Guardar y salir" stores the order and closes the editor; currentOrderId still gives the id
    // it had.
    reception().tbGuardarSalir->click();
    ASSERT_FALSE(editor().isVisible());
    const int id = editor().currentOrderId();

    GridProbe probe = openQuotation(id);
    ASSERT_EQ(probe.rowCount(), 1);
    probe.enter(0, kCantidad, "1");
    probe.enter(0, kCosto, "116");
    quote().tbGenerarCotizacion->click();
    // With the series as delivered, the first quotation folio is COT000001.
    EXPECT_EQ(messages.last().text, "Se creó la Cotización Kordalis: COT000001");
    EXPECT_EQ(stored("SELECT FOLIO || ' ' || FOLIO_COTIZACION || ' ' || ESTATUS FROM DORVA_ORDENES_SERVICIOS").toString(),
              "1 COT000001 COTIZACION");
    // The host header takes the order's customer, warehouse 1 from the preferences, and status P.
    EXPECT_EQ(stored("SELECT CLIENTE_ID || ' ' || ALMACEN_ID || ' ' || ESTATUS FROM DOCTOS_VE "
                     "WHERE FOLIO = 'COT000001' AND TIPO_DOCTO = 'C'").toString(),
              "102 1 P");
    // 116.00 with taxes, one factor 0.16: 100.00 without.
    EXPECT_NEAR(stored("SELECT PRECIO_UNITARIO FROM DOCTOS_VE_DET").toDouble(), 100.0, 1e-6);
}

// A failed generation: its message, nothing of it in Kordalis, and what the
// user typed elsewhere still there to be saved.
struct FailureCase {
    const char* name;
    const char* setup;   // run before the order opens
    const char* text;    // what the message says (a database error: within the server's words)
    Icon icon;
    bool editorError;    // the text also becomes the editor error text
};

class FailedGeneration : public Generation, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedGeneration, KeepsWhatTheUserTypedElsewhere)
{
    const FailureCase c = GetParam();
    addOrderToQuote();
    // setup breaks one precondition before the order is opened, so the editor reads the broken
    // state.
    run(c.setup);
    open(900001);
    // Typed on the reception tab: a changed brand and a new line.
    reception().edMarca->selectAll();
    QTest::keyClicks(reception().edMarca, "Toyota");
    GridProbe lines(*reception().dbgServicios);
    reception().dbgServicios->setFocus();
    // Insert appends row 4 after the four lines from addOrderToQuote.
    lines.press(Qt::Key_Insert);
    {
        SearchCapture capture([](SearchDialog& d) {
            SearchProbe(d).type("NC-BUJ");
            return true;
        });
        // The "E" typed in the key cell plus "NC-BUJ" typed in the dialog search for ENC-BUJ,
        // which the later check finds as article 214.
        lines.click(4, kClave);
        lines.type("E");
    }
    // The four stored lines plus the new one, as the editor's transaction sees them before
    // anything is committed.
    ASSERT_EQ(pending("SELECT COUNT(*) FROM DORVA_SERVICIOS").toInt(), 5);
    // Counts in the host tables before the attempt; they must be the same afterwards.
    const int headers = hostCount("DOCTOS_VE"), hostLines = hostCount("DOCTOS_VE_DET");
    editor().pcOrdenServicio->setCurrentWidget(&quote());
    // A marker value. It survives only when the failure does not set the editor error text.
    editor().errorText() = QStringLiteral("anterior");

    quote().tbGenerarCotizacion->click();

    ASSERT_EQ(messages.messages().size(), 1u);
    // The check uses contains because a database error arrives inside the server's own wording.
    EXPECT_TRUE(messages.last().text.contains(QString::fromUtf8(c.text))) << messages.last().text.toStdString();
    EXPECT_EQ(messages.last().icon, c.icon);
    EXPECT_EQ(editor().errorText(), c.editorError ? messages.last().text : QStringLiteral("anterior"));
    // Nothing of the attempt, in the transaction or after it.
    EXPECT_EQ(pending("SELECT COUNT(*) FROM DOCTOS_VE").toInt(), headers);
    EXPECT_EQ(pending("SELECT COUNT(*) FROM DOCTOS_VE_DET").toInt(), hostLines);
    // Only 700002 is quoted. Lines the failure had already reached, such as the first one in
    // cantidad_cero, were undone.
    EXPECT_EQ(pending("SELECT COUNT(*) FROM DORVA_SERVICIOS WHERE GEN_COT = 'S'").toInt(), 1);
    // The counter stays at 57.
    EXPECT_EQ(pending("SELECT CONSECUTIVO FROM FOLIOS_VENTAS WHERE SERIE = 'A' AND TIPO_DOCTO = 'C'").toInt(), 57);
    EXPECT_EQ(field("ESTATUS").toString(), "ASIGNACION");
    EXPECT_TRUE(field("FOLIO_COTIZACION").isNull());
    // The user's edits survived the re-read, and the next save stores them.
    EXPECT_EQ(reception().edMarca->text(), "Toyota");
    EXPECT_EQ(GridProbe(grid()).rowCount(), 5);
    // The next save stores the new brand and the ENC-BUJ line, while status stays ASIGNACION and
    // nothing reaches the host tables.
    quote().tbGuardarCotizacion->click();
    EXPECT_EQ(stored("SELECT MARCA || ' ' || ESTATUS FROM DORVA_ORDENES_SERVICIOS").toString(), "Toyota ASIGNACION");
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DORVA_SERVICIOS WHERE ARTICULO_ID = 214").toInt(), 1);
    EXPECT_EQ(hostCount("DOCTOS_VE"), headers);
    EXPECT_EQ(counterA(), 57);
}

INSTANTIATE_TEST_SUITE_P(
    Quotation, FailedGeneration,
    ::testing::Values(
        FailureCase{"sin_preferencias", "UPDATE DORVA_CONFIGURACION SET SERIE_COTIZACION = NULL",
                    "Es necesario configurar las Preferencias del Módulo.", Icon::Error, false},
        FailureCase{"sin_matriz", "UPDATE SUCURSALES SET NOMBRE = 'Centro' WHERE NOMBRE = 'Matriz'",
                    "No es posible generar el documento, no existe la sucursal Matriz en Kordalis.", Icon::Error, true},
        // The first line is written before the third one stops the generation.
        FailureCase{"cantidad_cero", "UPDATE DORVA_SERVICIOS SET CANTIDAD = 0 WHERE SERVICIO_ID = 700003",
                    "Unidades igual a cero.\nNo es posible continuar.", Icon::Error, false},
        FailureCase{"folio_ocupado",
                    "INSERT INTO DOCTOS_VE (DOCTO_VE_ID, TIPO_DOCTO, SUCURSAL_ID, FOLIO, FECHA, CLIENTE_ID) "
                    "VALUES (990001, 'C', 1, 'A00000057', '2022-07-01', 102)",
                    "El siguiente consecutivo ya existe como documento Kordalis.", Icon::Information, true},
        FailureCase{"renglon_rechazado",
                    "CREATE TRIGGER VX_PRUEBA_RENGLON FOR DOCTOS_VE_DET BEFORE INSERT AS BEGIN "
                    "EXCEPTION EX_KORDALIS 'Renglones bloqueados por la prueba.'; END",
                    "Error al crear el renglón del documento.", Icon::Error, true},
        FailureCase{"error_de_la_base",
                    "CREATE TRIGGER VX_PRUEBA_DOCUMENTO FOR DOCTOS_VE BEFORE INSERT AS BEGIN "
                    "EXCEPTION EX_KORDALIS 'Documentos bloqueados por la prueba.'; END",
                    "Documentos bloqueados por la prueba.", Icon::Error, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
