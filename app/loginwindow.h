#pragma once

#include "data/database.h"
#include "data/dataset.h"
#include "data/query.h"
#include "data/transaction.h"
#include "settingsfile.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace vx::data {
struct Session;
}
namespace vx::profiles {
class ConnectionProfiles;
}

namespace vx::app {

class TfmConexion;
class TfmEmpresas;
class TForm1;

// TfmConfigConexion: the login window and the application's main window.
// It connects to the host's configuration database, lets the user pick a
// company and opens the company connection every other window works on.
class TfmConfigConexion : public QWidget {
    Q_OBJECT
public:
    TfmConfigConexion(vx::data::Session& session, vx::profiles::ConnectionProfiles& profiles,
                      const QString& settingsPath, QWidget* parent = nullptr);
    ~TfmConfigConexion() override;

    void setWindows(TfmConexion* conexion, TfmEmpresas* empresas, TForm1* main);

    // Start-up: the settings file and the profile list.
    void FormCreate();
    // Clears and fills the profile list from the store.
    void fillProfiles();

    void btnAceptarClick();
    void btnCancelarClick();
    // The connection sequence; true when this run ended with the company
    // connection open.
    bool Conectar();
    // After a lost connection: the connections are dropped and the login shows
    // again with the user and profile kept, waiting for the password.
    void loginAgain();

    QString userName() const;
    QString chosenCompany;  // a short name, "_NINGUNA_", or empty before any choice

    QLineEdit* EditUsuario;
    QComboBox* ComBoxConexion;
    QLineEdit* EditContrasenia;
    QPushButton* btnAceptar;
    QPushButton* btnCancelar;
    QMenu* profileMenu;

    vx::data::Database IBDatabase2{QStringLiteral("IBDatabase2")};
    vx::data::Transaction IBTransaction2{IBDatabase2, QStringLiteral("IBTransaction2")};
    vx::data::DataSet ibquery1{QStringLiteral("ibquery1")};
    vx::data::Query ibquery2{IBTransaction2};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void openProfileEditor(bool edit);
    void closeConnections();
    bool connectTo(vx::data::Database& db, const QString& dbString, bool roleBeforePassword);
    void openCompanyList(const QString& sql, bool withName);

    vx::data::Session& session_;
    vx::profiles::ConnectionProfiles& profiles_;
    SettingsFile settings_;
    TfmConexion* conexion_ = nullptr;
    TfmEmpresas* empresas_ = nullptr;
    TForm1* main_ = nullptr;
};

} // namespace vx::app
