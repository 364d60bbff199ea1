#include "admin/mechanics.h"
#include "admin/preferences.h"
#include "app/mainwindow.h"
#include "data/dberror.h"
#include "data/session.h"
#include "dialogs/messagebox.h"
#include "grid/datagrid.h"
#include "modalwatcher.h"
#include "navbar/navigationbar.h"
#include "testserver.h"

#include <QAction>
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
        vx::app::MainWindowLinks links;
        links.mechanics = mechanics.get();
        links.preferences = preferences.get();
        links.userName = [] { return QStringLiteral("SYSDBA"); };
        main->setLinks(links);
        main->setConnectionStatus(QStringLiteral("Conectado a << EMPRESA >>"), QStringLiteral("SYSDBA"), QString());
        main->show();
    }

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
        watcher.onNextModal([&](QWidget* w) {
            act();
            left = !w->isVisible();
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
        QTest::keyClicks(f ? f : static_cast<QWidget*>(mechanics->grid->view()), QStringLiteral("Lucas"));
        server->stop();
        mechanics->tbGuardarSalir->trigger();
    });
    EXPECT_TRUE(left) << "Guardar y salir leaves the mechanics window";
    ASSERT_EQ(box.messages().size(), 1u);
    const QString told = box.last().text;
    EXPECT_TRUE(told.startsWith(QStringLiteral("Se perdió la conexión con el servidor"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("connection"))) << "the server's own words below: " << told.toStdString();
    EXPECT_TRUE(main->statusCompany->text().startsWith(QStringLiteral("Se perdió la conexión con el servidor")));

    // Every later action fails quietly and no window shows internal names.
    main->openList();
    EXPECT_TRUE(inMechanics([&] { mechanics->tbGuardarSalir->trigger(); }));
    EXPECT_TRUE(inMechanics([&] {
        QTest::keyClick(mechanics->grid->view(), Qt::Key_Down);
        mechanics->tbGuardarSalir->trigger();
    }));
    bool preferencesLeft = false;
    watcher.onNextModal([&](QWidget* w) {
        preferences->tbCancelarSalir->trigger();
        preferencesLeft = !w->isVisible();
        if (w->isVisible())
            w->close();
    });
    main->actPreferencias->trigger();
    EXPECT_TRUE(preferencesLeft);
    for (const auto& m : box.messages())
        EXPECT_FALSE(m.text.contains(QStringLiteral("trMecanicos")) || m.text.contains(QStringLiteral("dsMecanicos"))
                     || m.text.contains(QStringLiteral("trConfiguracion")))
            << m.text.toStdString();
    EXPECT_EQ(box.messages().size(), 1u) << box.last().text.toStdString();
}

} // namespace
