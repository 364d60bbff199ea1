// The server goes away while the order editor is open and the user acts:
// one Spanish message that says the connection was lost, the window can be
// left, and once the server is back nothing of the attempt is in the company.
#include "sqlrecorder.h"
#include "admin/password.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/session.h"
#include "data/transaction.h"
#include "dialogs/messagebox.h"
#include "orders/ordereditor.h"
#include "orders/partsrequesttab.h"
#include "orders/quotationtab.h"
#include "orders/receptiontab.h"
#include "testserver.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using vx::data::Database;
using vx::data::Query;
using vx::data::Transaction;

namespace {

// Declared ahead so that LostCase's callbacks can take the fixture.
class EditorOnOwnServer;

struct LostCase {
    const char* name;
    // The company as the user finds it, written before the editor opens.
    std::function<void(EditorOnOwnServer&)> seed;
    // Where the user is when the server stops (nothing for an order not yet open).
    std::function<void(EditorOnOwnServer&)> before;
    // What the user does then.
    std::function<void(EditorOnOwnServer&)> act;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const LostCase& c, std::ostream* os) { *os << c.name; }

// Each case gets its own server, because the test stops that server partway through.
class EditorOnOwnServer : public ::testing::TestWithParam<LostCase> {
public:
    void SetUp() override { server = std::make_unique<vx::test::OwnServer>(); }
    // Hides the editor, then releases everything in order: the editor, the password form and the
    // session they use, then the second connection, and the server last, since all the others
    // point at it.
    void TearDown() override
    {
        if (editor)
            editor->hide();
        editor.reset();
        fmContrasena.reset();
        session.reset();
        other.reset();
        server.reset();
    }

    // A second connection, separate from the editor's session, opened on first use. It seeds data
    // and reads the trace. The test resets it before stopping the server, and the next call opens
    // it again against the restarted server.
    Database& connection()
    {
        if (!other) {
            other = std::make_unique<Database>(QStringLiteral("otra"));
            other->setDatabaseName(server->companyDbString());
            other->addParam(QStringLiteral("user_name=SYSDBA"));
            other->addParam(QStringLiteral("password=") + vx::test::TestServer::password());
            other->open();
        }
        return *other;
    }
    // Runs one statement in its own transaction on the second connection and commits it, so the
    // seeded rows are visible to the editor's session.
    void run(const QString& sql)
    {
        vx::test::OwnSql own;
        Transaction t(connection(), QStringLiteral("t"));
        t.start();
        Query(t, sql).execute();
        t.commit();
    }
    void run(const char* sql) { run(QString::fromUtf8(sql)); }

    // Everything a save or a generation could leave behind.
    QString trace()
    {
        // A read-only snapshot: document and detail counts, folio counter sums, each order's
        // status, folio, brand and quotation folio, and each line's generation flags and provider.
        // It is joined into one string, so equality before and after proves the attempt left
        // nothing.
        Transaction t(connection(), QStringLiteral("t"));
        t.start();
        QString out;
        for (const char* sql :
             {"SELECT COUNT(*) FROM DOCTOS_VE", "SELECT COUNT(*) FROM DOCTOS_VE_DET", "SELECT COUNT(*) FROM DOCTOS_CM",
              "SELECT COUNT(*) FROM DOCTOS_CM_DET", "SELECT SUM(CONSECUTIVO) FROM FOLIOS_VENTAS",
              "SELECT SUM(CONSECUTIVO) FROM FOLIOS_COMPRAS", "SELECT COUNT(*) FROM DORVA_OC",
              "SELECT COUNT(*) FROM DORVA_ORDENES_SERVICIOS",
              "SELECT LIST(ESTATUS || ':' || COALESCE(FOLIO, '-') || ':' || MARCA || ':' || "
              "COALESCE(FOLIO_COTIZACION, '-')) FROM DORVA_ORDENES_SERVICIOS",
              "SELECT LIST(S) FROM (SELECT SERVICIO_ID || ':' || GEN_COT || ':' || COALESCE(FOLIO_COT, '-') || ':' || "
              "COALESCE(GEN_CM, '-') || ':' || COALESCE(FOLIO_OC, '-') || ':' || COALESCE(PROVEEDOR_ID, 0) AS S "
              "FROM DORVA_SERVICIOS ORDER BY SERVICIO_ID)"})
            out += vx::data::selectValue(t, QString::fromUtf8(sql)).toString() + QLatin1Char(' ');
        t.commit();
        return out;
    }

    // Builds the editor on first use. Its session logs in as SYSDBA on the company database with
    // its transaction already started. The admin check goes to a password form on that same
    // session, and the window is sized 1366x768.
    vx::orders::TfmOrdenDeServicio& window()
    {
        if (!editor) {
            session = std::make_unique<vx::data::Session>();
            session->IBDatabase1.setDatabaseName(server->companyDbString());
            session->IBDatabase1.addParam(QStringLiteral("user_name=SYSDBA"));
            session->IBDatabase1.addParam(QStringLiteral("password=") + vx::test::TestServer::password());
            session->IBDatabase1.open();
            session->trTrans.start();
            session->userName = QStringLiteral("SYSDBA");
            session->company = QStringLiteral("EMPRESA");
            editor = std::make_unique<vx::orders::TfmOrdenDeServicio>(*session);
            fmContrasena = std::make_unique<vx::admin::TfmContrasena>(*session);
            editor->setAdminCheck([this](Transaction& tr) { return fmContrasena->checkAdminPassword(tr); });
            editor->resize(1366, 768);
        }
        return *editor;
    }
    // As the main window opens an order: a failure to read it is told and
    // the window does not show.
    void open(int id)
    {
        // prepareOrder throws DbError when the order can't be read. Its text becomes the one error
        // message, and the window is not shown.
        try {
            window().prepareOrder(id);
        } catch (const vx::data::DbError& e) {
            vx::dialogs::error(e.text());
            return;
        }
        show();
    }
    void show()
    {
        window().setWindowTitle(QStringLiteral("Orden de Servicio con Folio: "));
        window().show();
    }
    // The editor's tab of that type, dereferenced without a check, so the editor must have one.
    template <class Tab> Tab& tab() { return *window().tab<Tab>(); }
    template <class Tab> void openAt(int id)
    {
        open(id);
        window().pcOrdenServicio->setCurrentWidget(&tab<Tab>());
    }

    // An order of customer 102 given to mechanic 401 and seller 2.
    void addOrder(const char* estatus, const char* folioCotizacion = "NULL")
    {
        // The order always gets id 900001. folioCotizacion goes into the SQL raw, so callers pass
        // either NULL or a quoted literal such as 'COT000001'.
        run(QStringLiteral("INSERT INTO DORVA_ORDENES_SERVICIOS (ORDEN_SERVICIO_ID, FECHA, FOLIO, FECHA_HORA_RECEPCION, "
                           "CLIENTE_ID, MARCA, ESTATUS, COND_PAGO_ID, FOLIO_COTIZACION, IMPRESO, FECHA_HORA_OC, "
                           "MECANICO_ID, VENDEDOR_ID) VALUES (900001, '2022-07-01', 5, '2022-07-01 09:00:00', 102, 'Nissan', "
                           "'%1', 3, %2, 'N', '2022-06-30 18:00:00', 401, 2)")
                .arg(QString::fromLatin1(estatus), QString::fromLatin1(folioCotizacion)));
        // Gives configuration row -1 a quotation series and warehouse.
        run("UPDATE DORVA_CONFIGURACION SET SERIE_COTIZACION = 'A', ALMACEN_COTIZACION = 1 WHERE CONFIGURACION_ID = -1");
    }
    void addLine(int id, int articulo, double cantidad, double importe, const char* genCot, const char* proveedor)
    {
        // COSTO is importe / cantidad. For example, 5 units for 580 give a cost of 116.
        // CANTIDAD_INI copies CANTIDAD, and proveedor goes in raw, so it is either NULL or a
        // number.
        run(QStringLiteral("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, CANTIDAD, "
                           "CANTIDAD_INI, COSTO, MARGEN, IMPORTE_TOTAL, PROVEEDOR_ID, GEN_COT, GEN_CM, REVISION) "
                           "VALUES (%1, 900001, %2, %3, %3, %4, 0, %5, %6, '%7', 'N', 'N')")
                .arg(id)
                .arg(articulo)
                .arg(cantidad)
                .arg(importe / cantidad)
                .arg(importe)
                .arg(QString::fromLatin1(proveedor), QString::fromLatin1(genCot)));
    }
    // A quotation COT000001 that Kordalis turned into the sales order 000000001.
    void addSalesOrder()
    {
        // Quotation COT000001 for customer 102 with one line of article 212.
        // SIM_COTIZACION_A_PEDIDO is then run on that folio to make the sales order.
        run("INSERT INTO DOCTOS_VE (DOCTO_VE_ID, TIPO_DOCTO, SUCURSAL_ID, FOLIO, FECHA, CLIENTE_ID) "
            "VALUES (800001, 'C', 1, 'COT000001', '2022-07-01', 102)");
        run("INSERT INTO DOCTOS_VE_DET (DOCTO_VE_DET_ID, DOCTO_VE_ID, ARTICULO_ID, UNIDADES, PRECIO_UNITARIO, "
            "PRECIO_TOTAL_NETO, POSICION) VALUES (800002, 800001, 212, 1, 100, 100, 1)");
        run("EXECUTE PROCEDURE SIM_COTIZACION_A_PEDIDO('COT000001', '2022-07-03 10:15:00')");
    }

    // Collects message boxes instead of showing them. Every assertion on what the user was told
    // reads from here.
    vx::dialogs::Capture messages;
    std::unique_ptr<vx::test::OwnServer> server;
    std::unique_ptr<Database> other;
    std::unique_ptr<vx::data::Session> session;
    std::unique_ptr<vx::admin::TfmContrasena> fmContrasena;
    std::unique_ptr<vx::orders::TfmOrdenDeServicio> editor;
};

TEST_P(EditorOnOwnServer, TellsOnceLetsTheUserLeaveAndWritesNothing)
{
    const LostCase& c = GetParam();
    // The seed and the snapshot both go through the second connection before any editor exists.
    c.seed(*this);
    const QString before = trace();
    // Creates the session and the editor while the server is still up, so only the act meets the
    // stopped server.
    window();
    if (c.before)
        c.before(*this);
    // Drops messages from the setup, so only those caused by the act are counted.
    messages.clear();

    // Releases the second connection before the stop, leaving only the editor's session pointing
    // at the server.
    other.reset();
    server->stop();
    c.act(*this);

    // One message, however many steps of the act fail.
    ASSERT_EQ(messages.messages().size(), 1u);
    const QString told = messages.last().text;
    EXPECT_TRUE(told.startsWith(QStringLiteral("Se perdió la conexión con el servidor de datos."))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("«Volver a entrar»"))) << "says what to do next: " << told.toStdString();

    // Leaving the window asks nothing more of the server and works.
    window().close();
    QApplication::processEvents();
    EXPECT_FALSE(window().isVisible());
    // No message may expose the internal transaction or dataset names.
    for (const auto& m : messages.messages())
        EXPECT_FALSE(m.text.contains(QStringLiteral("trWrite")) || m.text.contains(QStringLiteral("dsOrden")))
            << m.text.toStdString();
    EXPECT_EQ(messages.messages().size(), 1u) << messages.last().text.toStdString();

    // After the restart, trace opens a fresh second connection. It must see exactly the snapshot,
    // so nothing of the attempt was committed.
    server->restart();
    EXPECT_EQ(trace(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, EditorOnOwnServer,
    ::testing::Values(
        LostCase{"OpeningAnOrder",
                 [](EditorOnOwnServer& t) {
                     // No "before" step here: the server is already gone when open calls
                     // prepareOrder, so reading the order itself fails.
                     t.addOrder("COTIZACION", "'COT000001'");
                     t.addLine(700001, 212, 1, 116, "S", "301");
                     t.addSalesOrder();
                 },
                 nullptr, [](EditorOnOwnServer& t) { t.open(900001); }},
        // The order is read, then the server goes before the window shows and
        // brings in what Kordalis did with its documents.
        LostCase{"SynchronisationAtOpening",
                 [](EditorOnOwnServer& t) {
                     t.addOrder("COTIZACION", "'COT000001'");
                     t.addLine(700001, 212, 1, 116, "S", "301");
                     t.addSalesOrder();
                 },
                 [](EditorOnOwnServer& t) { t.window().prepareOrder(900001); },
                 [](EditorOnOwnServer& t) { t.show(); }},
        LostCase{"GuardarYSalirAfterTyping",
                 [](EditorOnOwnServer& t) {
                     // An order in ASIGNACION with one line not yet quoted (GEN_COT 'N'). Typing a
                     // new brand gives the save something to write.
                     t.addOrder("ASIGNACION");
                     t.addLine(700001, 201, 1, 500, "N", "NULL");
                 },
                 [](EditorOnOwnServer& t) {
                     t.openAt<vx::orders::ReceptionTab>(900001);
                     QLineEdit* marca = t.tab<vx::orders::ReceptionTab>().edMarca;
                     marca->setFocus();
                     marca->selectAll();
                     QTest::keyClicks(marca, QStringLiteral("Peugeot"));
                 },
                 [](EditorOnOwnServer& t) { t.tab<vx::orders::ReceptionTab>().tbGuardarSalir->click(); }},
        LostCase{"GenerarCotizacion",
                 [](EditorOnOwnServer& t) {
                     // Two lines not yet quoted, so generating the quotation has lines to write.
                     t.addOrder("ASIGNACION");
                     t.addLine(700001, 201, 1, 500, "N", "NULL");
                     t.addLine(700002, 215, 2, 300, "N", "NULL");
                 },
                 [](EditorOnOwnServer& t) { t.openAt<vx::orders::QuotationTab>(900001); },
                 [](EditorOnOwnServer& t) { t.tab<vx::orders::QuotationTab>().tbGenerarCotizacion->click(); }},
        LostCase{"GenerarOrdenesDeCompra",
                 [](EditorOnOwnServer& t) {
                     // Lines already quoted, with providers 301 and 304, against a quotation that
                     // became a sales order. Clicking ToolButton4 on the parts-request tab is this
                     // case's act.
                     t.addOrder("COTIZACION", "'COT000001'");
                     t.addSalesOrder();
                     t.addLine(700001, 212, 5, 580, "S", "301");
                     t.addLine(700002, 215, 1, 116, "S", "304");
                 },
                 [](EditorOnOwnServer& t) { t.openAt<vx::orders::PartsRequestTab>(900001); },
                 [](EditorOnOwnServer& t) { t.tab<vx::orders::PartsRequestTab>().ToolButton4->click(); }}),
    [](const ::testing::TestParamInfo<LostCase>& i) { return std::string(i.param.name); });

} // namespace
