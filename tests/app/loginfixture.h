/*
 * Gives each login test its own installation. SetUp copies a configuration database and two
 * company databases from templates into a fresh folder, writes one connection profile into a
 * file-backed store, and counts calls to the end-program handler. start then builds a session and
 * the program's windows over that profile and runs the start-up. Tests drive the login window,
 * answer the company picker and other modal windows through two ModalWatchers, and change a
 * database directly with onDatabase. TearDown releases everything in reverse.
 */
#pragma once

#include "sqlrecorder.h"
#include "app/program.h"
#include "app/windows.h"
#include "data/query.h"
#include "dialogs/messagebox.h"
#include "profiles/filestore.h"
#include "modalwatcher.h"
#include "testserver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

// A host installation of its own for each test: a data folder with
// CONFIG.FDB and two companies, a profile store, a settings file and every
// window of the program, as the start-up creates them.
class LoginFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        using vx::test::TestServer;
        // The data folder sits inside the fresh folder, with a System subfolder that holds
        // CONFIG.FDB.
        dir = TestServer::freshDir(QStringLiteral("login"));
        dataDir = dir + QStringLiteral("datos/");
        QDir().mkpath(dataDir + QStringLiteral("System"));
        const QString templates = TestServer::root() + QStringLiteral("/templates/");
        // ASSERT stops the test when a template cannot be copied, since nothing after it could
        // connect.
        ASSERT_TRUE(QFile::copy(templates + QStringLiteral("config.fdb"), dataDir + QStringLiteral("System/CONFIG.FDB")));
        // Both companies are copies of the same company template, told apart only by file name.
        for (const char* company : {"TALLER_DEMO", "TALLER_NORTE"})
            ASSERT_TRUE(QFile::copy(templates + QStringLiteral("company.fdb"),
                                    dataDir + QString::fromLatin1(company) + QStringLiteral(".fdb")));
        store = std::make_unique<vx::profiles::FileStore>(dir + QStringLiteral("registro.reg"));
        // profiles works through store, so store must outlive it; as members declared in that
        // order, they are destroyed in reverse.
        profiles = std::make_unique<vx::profiles::ConnectionProfiles>(*store);
        // The profile named Taller points at the test server's port and this data folder.
        writeProfile(QStringLiteral("Taller"), TestServer::port(), dataDir);
        iniPath = dir + QStringLiteral("ConfigDorva.ini");
        ended = 0;
        // The program's end handler becomes a counter, so a test can check how often the program
        // would have ended without leaving.
        vx::app::setEndProgramHandler([this] { ++ended; });
    }

    void TearDown() override
    {
        // The watchers are stopped first, so no pending callback reaches the windows after they
        // are destroyed.
        pickerWatch.stop();
        modalWatch.stop();
        // windows is built over session, so it is released first.
        windows.reset();
        session.reset();
        // A do-nothing handler replaces the counter, so nothing calls into this fixture after it
        // is gone.
        vx::app::setEndProgramHandler([] {});
        if (!dir.isEmpty())
            QDir(dir).removeRecursively();
    }

    void writeProfile(const QString& name, const QString& port, const QString& folder, std::uint32_t access = 0)
    {
        vx::profiles::ProfileValues v;
        // Only name, port, folder and access vary; the server is always the test host, and access
        // defaults to 0.
        v.accessType = access;
        v.serverName = vx::test::TestServer::host();
        v.port = port;
        v.dataFolder = folder;
        profiles->write(name, v);
    }

    void start()
    {
        // Must follow SetUp: Windows takes the session, the profiles and the settings path, and
        // start() then runs the start-up.
        session = std::make_unique<vx::data::Session>();
        windows = std::make_unique<vx::app::Windows>(*session, *profiles, iniPath);
        windows->start();
    }

    vx::app::TfmConfigConexion& login() { return windows->fmConfigConexion; }

    // Runs `act` on the company picker once it is shown modally.
    void onPicker(std::function<void(vx::app::TfmEmpresas&)> act)
    {
        // The first function yields the picker only while it is visible; the second receives that
        // widget and casts it back to TfmEmpresas.
        pickerWatch.when([this]() -> QWidget* { return windows->fmEmpresas.isVisible() ? &windows->fmEmpresas : nullptr; },
                         [act](QWidget* w) { act(*static_cast<vx::app::TfmEmpresas*>(w)); });
    }
    // Runs `act` on the next modal window that shows; nothing when none does.
    void onNextModal(std::function<void(QWidget*)> act) { modalWatch.onNextModal(std::move(act)); }
    void pickRow(int row)
    {
        onPicker([row](vx::app::TfmEmpresas& p) {
            // A row is selected and Aceptar pressed, as a user would.
            p.grid()->selectRow(row);
            p.btnAceptar()->click();
        });
    }
    QStringList pickerRows() const
    {
        QStringList names;
        for (int r = 0; r < windows->fmEmpresas.grid()->rowCount(); ++r)
            names << windows->fmEmpresas.grid()->item(r, 0)->text();
        return names;
    }

    void typeLogin(const QString& user, const QString& password)
    {
        // setText fills the boxes directly, without key events.
        login().EditUsuario->setText(user);
        login().EditContrasenia->setText(password);
    }

    // Runs one statement on a database of this installation as SYSDBA.
    void onDatabase(const QString& file, const QString& sql)
    {
        vx::test::OwnSql own;
        vx::data::Database db;
        // Connects to a file under dataDir, such as "TALLER_DEMO.fdb", as SYSDBA with the test
        // server's password, outside the program's session, and runs the statement immediately.
        db.setDatabaseName(vx::test::TestServer::dbString(dataDir + file));
        db.addParam(QStringLiteral("user_name=SYSDBA"));
        db.addParam(QStringLiteral("password=") + vx::test::TestServer::password());
        db.open();
        db.executeImmediate(sql);
    }

    QString dir, dataDir, iniPath;
    std::unique_ptr<vx::profiles::FileStore> store;
    std::unique_ptr<vx::profiles::ConnectionProfiles> profiles;
    std::unique_ptr<vx::data::Session> session;
    std::unique_ptr<vx::app::Windows> windows;
    vx::test::ModalWatcher pickerWatch;
    vx::test::ModalWatcher modalWatch;
    // Counts end-program calls since SetUp.
    int ended = 0;
};
