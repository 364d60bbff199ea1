// The assignment, work-status and follow-up tabs on a 1366x768 screen: every
// control whole and in view without scrolling.
#include "workfixture.h"

#include "grid/datagrid.h"
#include "grid/gridprobe.h"
#include "grid/lookupedit.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>

using vx::grid::GridProbe;

namespace {

// One screen to check: name becomes the test and screenshot suffix, and tab picks which page and
// which of its controls the test walks.
struct TabCase {
    const char* name;
    int tab;  // 0 assignment, 1 work status, 2 follow-up
};

class WorkTabsLayout : public WorkTabsTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(WorkTabsLayout, EveryControlShowsWholeWithoutScrolling)
{
    const TabCase c = GetParam();
    addOrder(900001, "TRABAJO", "5");
    // A service line and a purchase order give the status and follow-up grids a row each, so the
    // checks measure filled cells and not just headers.
    run("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, MECANICO_ID, TIEMPO_ESTIMADO, "
        "REVISION, IMPORTE_TOTAL, PROVEEDOR_ID, CANTIDAD_INI, CANTIDAD) VALUES (700001, 900001, 216, 404, '23:00', 'N', "
        "12500.5, 304, 2, 2)");
    addPurchaseOrder(900001, "OC0000001", 810001);
    open(900001);
    auto& e = editor();
    // boundedTo only shrinks: an editor already within 1366x698 keeps its size, and a larger one
    // is cut to those bounds before anything is measured.
    e.resize(e.size().boundedTo(QSize(1366, 698)));
    QWidget* page = nullptr;
    QList<QWidget*> controls;
    if (c.tab == 0) {
        auto& a = assignment();
        page = &a;
        controls = {a.tbGuardarSalirAsignacion, a.tbModificarAsignacion, a.tbImprimirAsignacion, a.tbSalirAsignacion,
                    a.dtpFechaAsignacion, a.dblMecanico, a.memObservacionesMecanico};
    } else if (c.tab == 1) {
        auto& w = workStatus();
        page = &w;
        controls = {w.ToolButton8, w.tbCerrarOrden, w.tbSalirEstatus, w.dtpFechaCierre, w.dbgEstatus,
                    w.memRecomendaciones};
    } else {
        auto& f = followUp();
        page = &f;
        controls = {f.tbSalirSeguimiento, f.dbgSeguimiento};
    }
    showTab(page);
    // Lets the shown page lay itself out before any geometry is read.
    QCoreApplication::processEvents();
    const QRect inView = page->rect();
    for (QWidget* w : controls) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->isVisible());
        // Mapping the control's origin onto the page puts nested controls in page coordinates, so
        // one inside a frame is still checked against the page's own rectangle.
        const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
        EXPECT_TRUE(inView.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        // A width under the minimum size hint would clip the control's content.
        EXPECT_GE(w->width(), w->minimumSizeHint().width());
    }
    // Every column of a grid in view at once, with room for its lines.
    for (QWidget* w : controls) {
        auto* g = qobject_cast<vx::grid::DataGrid*>(w);
        if (!g)
            continue;
        QTableView* v = g->view();
        // A header no longer than the viewport needs no horizontal scroll bar.
        EXPECT_LE(v->horizontalHeader()->length(), v->viewport()->width());
        // At least four rows of the default height fit in the viewport.
        EXPECT_GE(v->viewport()->height(), 4 * v->verticalHeader()->defaultSectionSize());
        // Titles wrap between words, never inside one.
        const QFontMetrics title(v->horizontalHeader()->font());
        // Each title is split on whitespace, and each word plus six pixels must fit its column, so
        // a title can only wrap between words.
        for (const auto& col : g->columns())
            for (const QString& word : g->titleText(col.field).split(QRegularExpression(QStringLiteral("\\s+"))))
                EXPECT_LE(title.horizontalAdvance(word) + 6, g->columnWidth(col.field)) << word.toStdString();
    }
    // Folios and dates are short: they show whole.
    if (c.tab == 2) {
        vx::grid::DataGrid* g = followUp().dbgSeguimiento;
        GridProbe probe(*g);
        for (const char* name : {"FOLIO_PEDIDO", "FOLIO_OC", "FECHA", "ESTATUS"}) {
            const QString f = QString::fromLatin1(name);
            // Row 0's text plus eight pixels must fit, so these short values never show cut.
            EXPECT_LE(g->view()->fontMetrics().horizontalAdvance(probe.text(0, f)) + 8, g->columnWidth(f)) << name;
        }
    }
    // Screenshots are written only when this variable names a directory.
    const QString dir = qEnvironmentVariable("VEXARO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        e.grab().save(dir + QStringLiteral("/editor-%1.png").arg(QString::fromLatin1(c.name)));
}

INSTANTIATE_TEST_SUITE_P(Screens, WorkTabsLayout,
                         ::testing::Values(TabCase{"asignacion", 0}, TabCase{"estatus_de_trabajo", 1},
                                           TabCase{"seguimiento", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
