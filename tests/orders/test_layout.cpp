// The editor on the screens the workshops have: every field of the reception
// tab whole, without scrolling, with room for the lines and the remarks.
#include "editorfixture.h"

#include "grid/datagrid.h"
#include "grid/lookupedit.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>

namespace {

struct ScreenCase {
    const char* name;
    QSize client;  // the screen less a task bar and the window's title bar
};

class EditorLayout : public EditorTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(EditorLayout, EveryReceptionFieldShowsWholeWithoutScrolling)
{
    const ScreenCase c = GetParam();
    openNew();
    auto& e = editor();
    // The size it opens with fits; the smaller screen gets what it has.
    EXPECT_LE(e.width(), 1366);
    EXPECT_LE(e.height(), 698);
    EXPECT_LE(e.minimumWidth(), c.client.width());
    EXPECT_LE(e.minimumHeight(), c.client.height());
    e.resize(e.size().boundedTo(c.client));
    QCoreApplication::processEvents();

    auto& r = reception();
    QList<QWidget*> fields = {r.dblClientes, r.dblClaveCliente, r.dtpFechaRecepcion, r.edRfc, r.edCalle,
                              r.edNumExterior, r.edNumInterior, r.edColonia, r.edTelefono1, r.edTelefono2,
                              r.edCelular, r.edCorreo, r.edMarca, r.edTipo, r.edAnno, r.edPlacas, r.edVehiculo,
                              r.edKilometraje, r.edColor, r.dblCondicionPago, r.cbClasificacion, r.edTiempoEntrega,
                              r.dblVendedor, r.dbgServicios, r.memObservaciones};
    const QRect page = r.rect();
    for (QWidget* w : fields) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->isVisible());
        const QRect inPage(w->mapTo(&r, QPoint(0, 0)), w->size());
        EXPECT_TRUE(page.contains(inPage)) << inPage.y() << "+" << inPage.height() << " > " << page.height();
        // Not squeezed below what it asks for.
        EXPECT_GE(w->height(), w->minimumHeight() > 0 ? w->minimumHeight() : w->minimumSizeHint().height());
    }
    // Room to work: several lines in the grid, three in the remarks.
    const int row = r.dbgServicios->view()->verticalHeader()->defaultSectionSize();
    EXPECT_GE(r.dbgServicios->view()->viewport()->height(), 4 * row);
    EXPECT_GE(r.memObservaciones->viewport()->height(), 3 * r.memObservaciones->fontMetrics().lineSpacing());

    const QString dir = qEnvironmentVariable("VEXARO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        e.grab().save(dir + QStringLiteral("/editor-%1.png").arg(QString::fromLatin1(c.name)));
}

INSTANTIATE_TEST_SUITE_P(Screens, EditorLayout,
                         ::testing::Values(ScreenCase{"1366x768", QSize(1366, 698)},
                                           ScreenCase{"1280x720", QSize(1280, 650)}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
