/*
 * Stops the database server under open windows and checks how the program copes. LostConnection
 * builds a session, a main window and the mechanics and preferences windows on a server of its
 * own, and answers their modal windows through a ModalWatcher. Its test expects one Spanish
 * message, a status bar note, and windows that still close. LoginAgain adds a second server to the
 * login fixture, points the Taller profile at it, reads stored values over its own connection, and
 * checks that Volver a entrar logs in again and that the editor then writes on the new connection.
 */
#include "loginfixture.h"
#include "typing.h"
#include "admin/mechanics.h"
#include "admin/preferences.h"
#include "app/mainwindow.h"
#include "data/dberror.h"
#include "data/session.h"
#include "dialogs/messagebox.h"
#include "grid/datagrid.h"
#include "modalwatcher.h"
#include "navbar/navigationbar.h"
#include "orders/ordereditor.h"
#include "orders/receptiontab.h"
#include "testserver.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using vx::dialogs::Capture;

namespace {

// The main window and the mechanics window on a server of the test's own,
// which the test stops while they are open.
class LostConnection : public ::testing::Test {
protected:
    // The order matters: the server exists before the session opens its database on it, and the
    // database and transaction are open before the windows that take the session are built.
    void SetUp() override
    {
        server = std::make_unique<vx::test::OwnServer>();
        session = std::make_unique<vx::data::Session>();
        session->IBDatabase1.setDatabaseName(server->companyDbString());
        session->IBDatabase1.addParam(QStringLiteral("user_name=SYSDBA"));
        session->IBDatabase1.addParam(QStringLiteral("password=") + vx::test::TestServer::password());
        session->IBDatabase1.open();
        session->trTrans.start();
        session->userName = QStringLiteral("SYSDBA");
        session->company = QStringLiteral("EMPRESA");
        main = std::make_unique<vx::app::TForm1>(*session);
        mechanics = std::make_unique<vx::admin::TfmMecanicos>(*session, main.get());
        preferences = std::make_unique<vx::admin::TfmPreferencias>(*session, main.get());
        // The links give the main window the two child windows and a source for the user name.
        vx::app::MainWindowLinks links;
        links.mechanics = mechanics.get();
        links.preferences = preferences.get();
        links.userName = [] { return QStringLiteral("SYSDBA"); };
        main->setLinks(links);
        main->setConnectionStatus(QStringLiteral("Conectado a << EMPRESA >>"), QStringLiteral("SYSDBA"), QString());
        main->show();
    }

    // Teardown runs in reverse: the watcher stops first so no queued callback reaches destroyed
    // windows, then the children before the main window given as their parent, and the server
    // last.
    void TearDown() override
    {
        watcher.stop();
        preferences.reset();
        mechanics.reset();
        main.reset();
        session.reset();
        server.reset();
    }

    // Opens the mechanics window from the main window and runs `act` in it;
    // true when the window was left by `act`.
    bool inMechanics(const std::function<void()>& act)
    {
        bool left = false;
        // The callback is queued before activate, which opens the mechanics window modally; left
        // is read only after activate returns.
        watcher.onNextModal([&](QWidget* w) {
            act();
            left = !w->isVisible();
            // A window that act left open is closed here so activate can return and the test can
            // go on.
            if (w->isVisible())
                w->close();
        });
        main->navigation->activate(QStringLiteral("Mecánicos"));
        return left;
    }

    std::unique_ptr<vx::test::OwnServer> server;
    std::unique_ptr<vx::data::Session> session;
    std::unique_ptr<vx::app::TForm1> main;
    std::unique_ptr<vx::admin::TfmMecanicos> mechanics;
    std::unique_ptr<vx::admin::TfmPreferencias> preferences;
    vx::test::ModalWatcher watcher;
};

TEST_F(LostConnection, IsToldOnceInSpanishTheStatusBarSaysSoAndEveryWindowStillLeaves)
{
    Capture box;
    // A mechanic typed, then the server goes away before it is stored.
    const bool left = inMechanics([&] {
        mechanics->grid->setFocus();
        QTest::keyClick(mechanics->grid->view(), Qt::Key_Insert);
        QWidget* f = QApplication::focusWidget();
        // After Insert, the focused widget may be an editor; when nothing has focus the keys go to
        // the grid view.
        QTest::keyClicks(f ? f : static_cast<QWidget*>(mechanics->grid->view()), QStringLiteral("Lucas"));
        // The server stops after the typing but before the save, so storing the row is the first
        // step to meet the loss.
        server->stop();
        mechanics->tbGuardarSalir->trigger();
    });
    EXPECT_TRUE(left) << "Guardar y salir leaves the mechanics window";
    ASSERT_EQ(box.messages().size(), 1u);
    const QString told = box.last().text;
    EXPECT_TRUE(told.startsWith(QStringLiteral("Se perdió la conexión con el servidor"))) << told.toStdString();
    // The server's own text is checked through the word connection.
    EXPECT_TRUE(told.contains(QStringLiteral("connection"))) << "the server's own words below: " << told.toStdString();
    EXPECT_TRUE(main->statusCompany->text().startsWith(QStringLiteral("Se perdió la conexión con el servidor")));

    // Every later action fails quietly and no window shows internal names.
    main->openList();
    // Later entries into mechanics, with or without moving a row, still leave the window.
    EXPECT_TRUE(inMechanics([&] { mechanics->tbGuardarSalir->trigger(); }));
    EXPECT_TRUE(inMechanics([&] {
        QTest::keyClick(mechanics->grid->view(), Qt::Key_Down);
        mechanics->tbGuardarSalir->trigger();
    }));
    bool preferencesLeft = false;
    // Preferences opens from its action rather than from the navigation bar, so its callback is
    // queued on the watcher directly.
    watcher.onNextModal([&](QWidget* w) {
        preferences->tbCancelarSalir->trigger();
        preferencesLeft = !w->isVisible();
        if (w->isVisible())
            w->close();
    });
    main->actPreferencias->trigger();
    EXPECT_TRUE(preferencesLeft);
    // No message may name the internal transaction or dataset objects.
    for (const auto& m : box.messages())
        EXPECT_FALSE(m.text.contains(QStringLiteral("trMecanicos")) || m.text.contains(QStringLiteral("dsMecanicos"))
                     || m.text.contains(QStringLiteral("trConfiguracion")))
            << m.text.toStdString();
    // One message in all: the failures after the first one are not reported again.
    EXPECT_EQ(box.messages().size(), 1u) << box.last().text.toStdString();
}

} // namespace

namespace {

// The whole program on a server of the test's own, with the host's
// configuration database and companies in the login fixture's folder.
class LoginAgain : public LoginFixture {
protected:
    // The base setup runs first; then the own server starts and the Taller profile is rewritten to
    // its port, so the login reaches a server the test can stop.
    void SetUp() override
    {
        LoginFixture::SetUp();
        own = std::make_unique<vx::test::OwnServer>();
        writeProfile(QStringLiteral("Taller"), own->port(), dataDir);
    }
    void TearDown() override
    {
        // The fixture's windows are torn down before the server they are connected to.
        LoginFixture::TearDown();
        own.reset();
    }

    // Reads one value from TALLER_DEMO over a new connection built from the host, the own port and
    // the data folder, apart from the program's session, and commits before returning.
    QVariant stored(const QString& sql)
    {
        vx::test::OwnSql ownSql;
        vx::data::Database db;
        db.setDatabaseName(vx::test::TestServer::host() + QLatin1Char('/') + own->port() + QLatin1Char(':') + dataDir
                           + QStringLiteral("TALLER_DEMO.fdb"));
        db.addParam(QStringLiteral("user_name=SYSDBA"));
        db.addParam(QStringLiteral("password=") + vx::test::TestServer::password());
        db.open();
        vx::data::Transaction t(db, QStringLiteral("t"));
        t.start();
        QVariant v = vx::data::selectValue(t, sql);
        t.commit();
        return v;
    }

    // Opens the order the list shows and runs `act` in the editor.
    void inOrder(const std::function<void(vx::orders::TfmOrdenDeServicio&)>& act)
    {
        // The editor arrives as the next modal widget and is cast to the order editor; it is
        // closed if act left it open.
        onNextModal([act](QWidget* w) {
            act(*static_cast<vx::orders::TfmOrdenDeServicio*>(w));
            if (w->isVisible())
                w->close();
        });
        windows->Form1.AbrirRegistroClick();
    }

    std::unique_ptr<vx::test::OwnServer> own;
};

// The server stops under the main window and comes back: "Volver a entrar"
// leads through the login again without ending the program, and the
// windows opened before the loss read and write on the new connection.
TEST_F(LoginAgain, VolverAEntrarLogsInAgainWithoutEndingTheProgramAndTheWindowsWorkAfterwards)
{
    // Five generated orders give the list a known row count, checked again after the new login.
    stored(QStringLiteral("EXECUTE PROCEDURE SIM_GENERA_ORDENES(5)"));
    start();
    Capture box;
    typeLogin(QStringLiteral("SYSDBA"), vx::test::TestServer::password());
    pickRow(0);
    login().btnAceptar->click();
    vx::app::TForm1& main = windows->Form1;
    ASSERT_TRUE(main.isVisible()) << box.last().text.toStdString();
    EXPECT_FALSE(main.btnVolverAEntrar->isVisible());
    // A save before the loss: the editor's statements belong to the first connection.
    main.dsOSPrincipal.first();
    // The id is kept so that the same order can be found again after reconnecting.
    const int id = main.dsOSPrincipal.value(QStringLiteral("ORDEN_SERVICIO_ID")).toInt();
    // Builds an editor action that replaces the plates text key by key and saves with Guardar y
    // salir.
    const auto typePlates = [](const QString& plates) {
        return [plates](vx::orders::TfmOrdenDeServicio& editor) {
            auto* reception = editor.tab<vx::orders::ReceptionTab>();
            reception->edPlacas->setFocus();
            reception->edPlacas->selectAll();
            vx::test::typeKeys(reception->edPlacas, plates);
            reception->tbGuardarSalir->click();
        };
    };
    inOrder(typePlates(QStringLiteral("ÑAB-12")));
    ASSERT_TRUE(box.empty()) << box.last().text.toStdString();
    const QString platesSql = QStringLiteral("SELECT PLACAS FROM DORVA_ORDENES_SERVICIOS WHERE ORDEN_SERVICIO_ID = %1").arg(id);
    // The plates hold Ñ, so the stored value also shows the text survived the save intact.
    ASSERT_EQ(stored(platesSql).toString(), QStringLiteral("ÑAB-12"));

    // Stopping the server and then refreshing the list produces the message that points to Volver
    // a entrar and shows the button.
    own->stop();
    main.openList();
    ASSERT_EQ(box.messages().size(), 1u);
    EXPECT_TRUE(box.last().text.contains(QStringLiteral("«Volver a entrar»"))) << box.last().text.toStdString();
    ASSERT_TRUE(main.btnVolverAEntrar->isVisible());

    // Pressed while the server is still down: the login says it cannot
    // connect and stays for another try.
    QTest::mouseClick(main.btnVolverAEntrar, Qt::LeftButton);
    EXPECT_FALSE(main.isVisible());
    ASSERT_TRUE(login().isVisible());
    EXPECT_EQ(login().EditUsuario->text(), QStringLiteral("SYSDBA"));
    EXPECT_TRUE(login().EditContrasenia->text().isEmpty());
    // The login comes back with the user kept, the password empty and focus on the password box.
    EXPECT_EQ(login().focusWidget(), login().EditContrasenia);
    vx::test::typeKeys(login().EditContrasenia, vx::test::TestServer::password());
    login().btnAceptar->click();
    // The failed attempt adds the second box, and the program keeps running.
    ASSERT_EQ(box.messages().size(), 2u);
    EXPECT_EQ(box.last().text, QStringLiteral("No se puede hacer contacto con el servidor."));
    EXPECT_TRUE(login().isVisible());
    EXPECT_EQ(ended, 0);

    // Once the server is back, row 0 is queued for the picker and two Returns move from the
    // password to Aceptar and press it.
    own->restart();
    pickRow(0);
    QTest::keyClick(login().EditContrasenia, Qt::Key_Return);
    QTest::keyClick(login().focusWidget(), Qt::Key_Return);
    // Still two boxes: the successful login adds none.
    ASSERT_EQ(box.messages().size(), 2u) << box.last().text.toStdString();
    EXPECT_FALSE(login().isVisible());
    ASSERT_TRUE(main.isVisible());
    EXPECT_EQ(main.statusCompany->text(), QStringLiteral("Conectado a << TALLER_DEMO >>"));
    EXPECT_FALSE(main.btnVolverAEntrar->isVisible());
    EXPECT_EQ(main.dsOSPrincipal.rowCount(), 5);
    EXPECT_EQ(ended, 0);

    // locate finds the saved order on the new connection; the edit that follows must be stored
    // there.
    main.dsOSPrincipal.locate(QStringLiteral("ORDEN_SERVICIO_ID"), id);
    inOrder(typePlates(QStringLiteral("ÑAB-123")));
    EXPECT_EQ(box.messages().size(), 2u) << box.last().text.toStdString();
    EXPECT_EQ(stored(platesSql).toString(), QStringLiteral("ÑAB-123"));
}

} // namespace
