// The reports center when the server goes away before a preview: one Spanish
// message about the lost connection, no preview, and the window still closes.
#include "testserver.h"

#include "data/database.h"
#include "data/session.h"
#include "dialogs/messagebox.h"
#include "reportengine/reportengine.h"
#include "reports/reportscenter.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using vx::reports::OrderForm;
using vx::reports::TfmReportes;

namespace {

// A named way of asking the center for a preview; the instantiation supplies one case per path.
struct PreviewCase {
    const char* name;
    std::function<void(TfmReportes&)> act;
};

void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }

class ReportsOnOwnServer : public ::testing::TestWithParam<PreviewCase> {};

// Each case gets a server of its own, so stopping it touches no other test. Both preview paths
// must show exactly one lost-connection message and no preview, and closing the window must add
// nothing.
TEST_P(ReportsOnOwnServer, SaysSoOnceOpensNoPreviewAndCloses)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEXARO_TEMPLATES_DIR "/Recepcion.fr3"),
                            folder.filePath(QStringLiteral("Recepcion.fr3"))));
    vx::test::OwnServer server;
    {
        // The order row goes in through a separate connection that closes at the end of this
        // block, before the session connects.
        vx::data::Database db(QStringLiteral("preparar"));
        db.setDatabaseName(server.companyDbString());
        db.addParam(QStringLiteral("user_name=SYSDBA"));
        db.addParam(QStringLiteral("password=") + vx::test::TestServer::password());
        db.open();
        db.executeImmediate(QStringLiteral("INSERT INTO DORVA_ORDENES_SERVICIOS (ORDEN_SERVICIO_ID, FECHA, FOLIO, "
                                           "CLIENTE_ID, MARCA, ESTATUS) VALUES (80001, CURRENT_DATE, 555, 103, "
                                           "'Chevrolet', 'RECEPCION')"));
    }
    // The session is connected by hand to this server, with its transaction already started.
    vx::data::Session session;
    session.IBDatabase1.setDatabaseName(server.companyDbString());
    session.IBDatabase1.addParam(QStringLiteral("user_name=SYSDBA"));
    session.IBDatabase1.addParam(QStringLiteral("password=") + vx::test::TestServer::password());
    session.IBDatabase1.open();
    session.trTrans.start();
    session.userName = QStringLiteral("SYSDBA");
    session.company = QStringLiteral("EMPRESA");

    vx::dialogs::Capture messages;
    TfmReportes center(session);
    center.setReportsFolder(folder.path());
    bool preview = false;
    // A preview that opens anyway is flagged and closed at once, so a wrong pass fails instead of
    // hanging in the modal loop.
    QObject::connect(&center.frxReport(), &vx::reportengine::ReportEngine::previewShown, &center, [&preview](QWidget* w) {
        preview = true;
        QTimer::singleShot(0, w, [w] { static_cast<QDialog*>(w)->reject(); });
    });
    center.show();
    const auto items = center.lbReportes->findItems(QStringLiteral("Recepcion.fr3"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    center.lbReportes->setCurrentItem(items.first());
    // Clearing here means only messages raised after the server stops are counted.
    messages.clear();

    // The server stops only after the list is filled and a template selected, so the lost
    // connection first shows during the preview.
    server.stop();
    GetParam().act(center);

    EXPECT_FALSE(preview);
    ASSERT_EQ(messages.messages().size(), 1u);
    const QString told = messages.last().text;
    EXPECT_TRUE(told.startsWith(QStringLiteral("Se perdió la conexión con el servidor de datos."))) << told.toStdString();
    center.close();
    EXPECT_FALSE(center.isVisible());
    // Closing the window must not raise a second message; the count stays at one.
    EXPECT_EQ(messages.messages().size(), 1u) << messages.last().text.toStdString();
}

// One preview path goes through the list's Vista previa, the other through an order form, which
// must also return false.
INSTANTIATE_TEST_SUITE_P(
    Previews, ReportsOnOwnServer,
    ::testing::Values(PreviewCase{"VistaPreviaOfTheList", [](TfmReportes& c) { c.actVistaPrevia->trigger(); }},
                      PreviewCase{"OrderFormFromTheEditor",
                                  [](TfmReportes& c) { EXPECT_FALSE(c.imprimeForma(OrderForm::Recepcion, 80001)); }}),
    [](const ::testing::TestParamInfo<PreviewCase>& i) { return std::string(i.param.name); });

} // namespace
