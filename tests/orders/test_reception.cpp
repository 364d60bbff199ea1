// The reception tab's lines: the grid "Servicio:", its article lookups and
// the rules that run before a line is stored or deleted.
#include "editorfixture.h"

#include "grid/datagrid.h"
#include "grid/gridprobe.h"

#include <QTest>
#include <QToolButton>

using vx::data::DataSet;
using vx::grid::GridProbe;
using vx::grid::SearchCapture;
using vx::grid::SearchDialog;
using vx::grid::SearchProbe;

namespace {

// Column names of the reception dataset, used to address the grid's cells.
const QString kNombre = QStringLiteral("NOMBRE");
const QString kClave = QStringLiteral("CLAVE_ARTICULO");
const QString kTiempo = QStringLiteral("TIEMPO_ESTIMADO");

class ReceptionTest : public EditorTest {
protected:
    DataSet& lines() { return reception().reception.dsServicios; }
    vx::grid::DataGrid& grid() { return *reception().dbgServicios; }

    // An order with a line of each kind: free, quoted, bought.
    void addOrderWithLines()
    {
        // Order 900001 in COTIZACION. Row 0 is free, row 1 quoted (GEN_COT 'S'), and row 2 bought
        // (GEN_CM 'S'), each with a non-zero margin.
        addOrder(900001, "COTIZACION", "5");
        run("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, TIEMPO_ESTIMADO, MARGEN, GEN_COT, "
            "GEN_CM, REVISION) VALUES (700001, 900001, 201, '01:00', 15, 'N', 'N', 'N')");
        run("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, TIEMPO_ESTIMADO, MARGEN, GEN_COT, "
            "GEN_CM, REVISION, FOLIO_COT, POSICION_COT) VALUES (700002, 900001, 212, '00:30', 20, 'S', 'N', 'N', "
            "'COT000001', 1)");
        run("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, TIEMPO_ESTIMADO, MARGEN, GEN_COT, "
            "GEN_CM, REVISION) VALUES (700003, 900001, 215, '02:00', 10, 'N', 'S', 'N')");
    }
};

TEST_F(ReceptionTest, TheGridShowsTheOrdersLinesInItsThreeColumns)
{
    addOrderWithLines();
    // A line of another order, which must not show in this grid.
    run("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID) VALUES (600001, 900002, 202)");
    open(900001);
    GridProbe probe(grid());
    EXPECT_EQ(probe.titles(), QStringList({"Clave", "Artículo", "Tiempo Estimado"}));
    ASSERT_EQ(probe.rowCount(), 3);
    EXPECT_EQ(probe.text(0, kClave), "SRV-AFI");
    EXPECT_EQ(probe.text(0, kNombre), "Afinación mayor");
    EXPECT_EQ(probe.text(0, kTiempo), "01:00");
    EXPECT_EQ(probe.text(2, kNombre), "Balatas delanteras");
    // The name column gets most of the room, more than four times the key column's width.
    EXPECT_GT(probe.width(kNombre), 4 * probe.width(kClave));
}

struct PickCase {
    const char* name;
    const char* field;   // the cell typed into
    const char* typed;   // what the search dialog is given
    int article;
    const char* shownName;
    const char* shownKey;
};

class PickArticle : public ReceptionTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickArticle, APickedArticleIsStoredAtOnceWithTheEstimatedTime)
{
    const PickCase c = GetParam();
    openNew();
    GridProbe probe(grid());
    grid().setFocus();
    probe.press(Qt::Key_Insert);
    ASSERT_EQ(lines().state(), DataSet::State::Insert);
    const QString cell = QString::fromLatin1(c.field);
    // The key typed in the cell opens the dialog searching it; the rest is typed there.
    SearchCapture pick([&](SearchDialog& d) {
        SearchProbe(d).type(QString::fromUtf8(c.typed).mid(1));
        return true;
    });
    // Clicking makes the cell current so the letter typed next goes into the lookup.
    probe.click(0, cell);
    probe.type(QString::fromUtf8(c.typed).left(1));
    ASSERT_EQ(pick.shown().size(), 1u);
    EXPECT_EQ(pick.shown()[0].title, "Buscar artículo Kordalis");
    // Leaving the lookup stored the line, read back with the article's name and key.
    EXPECT_FALSE(lines().isEditing());
    EXPECT_EQ(probe.text(0, kNombre), QString::fromUtf8(c.shownName));
    EXPECT_EQ(probe.text(0, kClave), QString::fromUtf8(c.shownKey));
    // The time typed as 1:45 shows padded as 01:45 and is stored as 01:45:00.0000.
    probe.enter(0, kTiempo, "1:45");
    EXPECT_EQ(probe.text(0, kTiempo), "01:45");
    reception().tbGuardarSalir->click();
    EXPECT_FALSE(editor().isVisible());
    EXPECT_TRUE(messages.empty()) << messages.last().text.toStdString();
    // A new line starts with flags NNN and margin 0, and ORDEN_SERVICIO_ID is the id of the order
    // just saved.
    EXPECT_EQ(stored(QStringLiteral("SELECT ARTICULO_ID || ' ' || ORDEN_SERVICIO_ID || ' ' || TIEMPO_ESTIMADO || ' ' || "
                                    "GEN_COT || GEN_CM || REVISION || ' ' || IIF(MARGEN = 0, 'M0', 'M?') FROM DORVA_SERVICIOS"))
                  .toString(),
              QStringLiteral("%1 %2 01:45:00.0000 NNN M0").arg(c.article).arg(editor().currentOrderId()));
}

// In sin_clave the article has no key, so the key cell shows empty.
INSTANTIATE_TEST_SUITE_P(Reception, PickArticle,
                         ::testing::Values(PickCase{"por_nombre", "NOMBRE", "Afinaci", 201, "Afinación mayor", "SRV-AFI"},
                                           PickCase{"por_clave", "CLAVE_ARTICULO", "FIL-ACE", 212, "Filtro de aceite", "FIL-ACE"},
                                           PickCase{"sin_clave", "NOMBRE", "Limpia", 231, "Limpiaparabrisas 22\"", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The post rule, as any post of a new line runs it.
struct RuleCase {
    const char* name;
    const char* nombre;
    const char* clave;
    bool stored;
    int article;
    bool message;      // "Seleccione un artículo."
    bool idUsedUp;     // GEN_CATALOGO_ID ran before the refusal
};

class PostRule : public ReceptionTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(PostRule, FindsTheArticleByNameThenByKey)
{
    const RuleCase c = GetParam();
    openNew();
    // Appending without the grid: setValue then post runs the same rule a post from the grid runs.
    lines().append();
    if (*c.nombre)
        lines().setValue(kNombre, QString::fromUtf8(c.nombre));
    if (*c.clave)
        lines().setValue(kClave, QString::fromUtf8(c.clave));
    lines().setValue(kTiempo, QTime(0, 30));
    // post returns false on a refusal and leaves the row editing.
    EXPECT_EQ(lines().post(), c.stored);
    EXPECT_EQ(lines().isEditing(), !c.stored);
    if (c.stored) {
        EXPECT_EQ(lines().value(QStringLiteral("ARTICULO_ID")).toInt(), c.article);
    }
    // SERVICIO_ID is filled only when GEN_CATALOGO_ID ran. A refusal after the lookup still uses
    // an id; with both cells empty neither runs.
    EXPECT_EQ(!lines().isNull(QStringLiteral("SERVICIO_ID")), c.idUsedUp);
    if (c.message) {
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.last().text, "Seleccione un artículo.");
        EXPECT_EQ(messages.last().icon, vx::dialogs::Icon::Information);
        EXPECT_EQ(messages.last().buttons, vx::dialogs::Buttons::Ok);
    } else {
        EXPECT_TRUE(messages.empty());
    }
    EXPECT_EQ(pending("SELECT COUNT(*) FROM DORVA_SERVICIOS").toInt(), c.stored ? 1 : 0);
}

// The name wins over the key: "Filtro de aire" gives 213 though FIL-ACE is 212. An inexact name
// falls back to the key. When neither is found the message shows, and two empty cells are refused
// silently.
INSTANTIATE_TEST_SUITE_P(
    Reception, PostRule,
    ::testing::Values(RuleCase{"nombre_gana_a_la_clave", "Filtro de aire", "FIL-ACE", true, 213, false, true},
                      RuleCase{"nombre_inexacto_clave_valida", "Filtro", "FIL-ACE", true, 212, false, true},
                      RuleCase{"solo_clave", "", "ENC-BUJ", true, 214, false, true},
                      RuleCase{"ninguno_existe", "Filtro", "NO-EXISTE", false, 0, true, true},
                      RuleCase{"ambas_celdas_vacias", "", "", false, 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceptionTest, QuotedOrBoughtLinesCannotBeChangedNorDeletedHere)
{
    addOrderWithLines();
    open(900001);
    GridProbe probe(grid());
    // Rows 1 and 2 are the quoted and the bought line.
    for (int row : {1, 2}) {
        // The cell takes the edit and the row stays editing; the refusal comes only when the line
        // is posted.
        probe.enter(row, kTiempo, "03:00");
        EXPECT_TRUE(lines().isEditing()) << row;
        EXPECT_EQ(probe.currentRow(), row);
        // The reception save stops at the refused line, without a word.
        reception().tbGuardarSalir->click();
        EXPECT_TRUE(editor().isVisible());
        // Escape cancels the refused edit so the delete can be tried.
        probe.press(Qt::Key_Escape);
        EXPECT_FALSE(lines().isEditing());
        probe.click(row, kNombre);
        probe.press(Qt::Key_Delete, Qt::ControlModifier);
        // A delete question is shown, yet the row stays.
        EXPECT_EQ(probe.rowCount(), 3);
    }
    // Only the delete questions were shown.
    EXPECT_EQ(messages.messages().size(), 2u);
    for (const auto& m : messages.messages())
        EXPECT_EQ(m.icon, vx::dialogs::Icon::Question);
    // Row 0, the free line, goes after its question.
    probe.click(0, kNombre);
    probe.press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(probe.rowCount(), 2);
    reception().tbGuardarSalir->click();
    EXPECT_FALSE(editor().isVisible());
    // The quoted and bought lines keep their times, and the free line is gone.
    EXPECT_EQ(stored("SELECT LIST(SERVICIO_ID || ':' || TIEMPO_ESTIMADO, ' ') FROM DORVA_SERVICIOS").toString(),
              "700002:00:30:00.0000 700003:02:00:00.0000");
}

TEST_F(ReceptionTest, EveryPostFromHereResetsTheMargin)
{
    addOrderWithLines();
    open(900001);
    GridProbe probe(grid());
    probe.enter(0, kTiempo, "01:15");
    reception().tbGuardarSalir->click();
    EXPECT_EQ(stored("SELECT IIF(MARGEN = 0, 'M0', 'M?') || ' ' || TIEMPO_ESTIMADO FROM DORVA_SERVICIOS "
                     "WHERE SERVICIO_ID = 700001").toString(),
              "M0 01:15:00.0000");
}

TEST_F(ReceptionTest, ANewLineHasItsDefaultsTheMomentItExists)
{
    openNew();
    lines().append();
    // The defaults are there right after append, before any post.
    EXPECT_EQ(lines().value(QStringLiteral("GEN_COT")).toString(), "N");
    EXPECT_EQ(lines().value(QStringLiteral("GEN_CM")).toString(), "N");
    EXPECT_EQ(lines().value(QStringLiteral("REVISION")).toString(), "N");
    EXPECT_EQ(lines().value(QStringLiteral("MARGEN")).toDouble(), 0.0);
    // CANTIDAD stays NULL; the quantity is set on the quotation tab.
    EXPECT_TRUE(lines().isNull(QStringLiteral("CANTIDAD")));
}

TEST_F(ReceptionTest, AKeyPickedForAStoredLineGivesItThatArticle)
{
    addOrderWithLines();
    open(900001);
    GridProbe probe(grid());
    SearchCapture pick([](SearchDialog& d) {
        SearchProbe(d).type("SRV-DIA");
        return true;
    });
    probe.click(0, kClave);
    // The lookup button opens the same search as typing. The pick posts at once, so the new
    // article is in the transaction before any save.
    probe.clickLookupButton(0, kClave);
    EXPECT_FALSE(lines().isEditing());
    EXPECT_EQ(probe.text(0, kNombre), "Diagnóstico por computadora");
    EXPECT_EQ(pending("SELECT ARTICULO_ID FROM DORVA_SERVICIOS WHERE SERVICIO_ID = 700001").toInt(), 204);
}

TEST_F(ReceptionTest, ABlankNewLineDoesNotHoldUpTheSave)
{
    openNew();
    GridProbe probe(grid());
    grid().setFocus();
    probe.press(Qt::Key_Insert);
    ASSERT_EQ(lines().state(), DataSet::State::Insert);
    // The untouched inserted row is dropped rather than refused, so the order is saved without
    // lines.
    reception().tbGuardarSalir->click();
    EXPECT_FALSE(editor().isVisible());
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DORVA_SERVICIOS").toInt(), 0);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DORVA_ORDENES_SERVICIOS").toInt(), 1);
}

TEST_F(ReceptionTest, LinesGoWithSalirAndStayWithTheSave)
{
    addOrderWithLines();
    open(900001);
    GridProbe probe(grid());
    probe.click(0, kNombre);
    probe.press(Qt::Key_Delete, Qt::ControlModifier);
    // The deletion exists only in the editor's transaction.
    ASSERT_EQ(pending("SELECT COUNT(*) FROM DORVA_SERVICIOS").toInt(), 2);
    // "Salir" leaves without committing, so all three lines remain stored and show again when the
    // order is reopened.
    reception().tbSalir->click();
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DORVA_SERVICIOS").toInt(), 3);
    open(900001);
    EXPECT_EQ(GridProbe(grid()).rowCount(), 3);
}

} // namespace
