#pragma once

#include "data/dataset.h"
#include "filter/rules.h"

#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vx::data {
struct Session;
}
namespace vx::filter {
class FilterDialog;
}
namespace vx::grid {
class DataGrid;
}
namespace vx::navbar {
class NavigationBar;
}
namespace vx::orders {
class TfmOrdenDeServicio;
}

namespace vx::app {

// The windows the main window opens; the start-up fills them in.
struct MainWindowLinks {
    vx::orders::TfmOrdenDeServicio* editor = nullptr;
    QDialog* mechanics = nullptr;
    QDialog* preferences = nullptr;
    QDialog* reports = nullptr;
    QDialog* reminder = nullptr;
    QDialog* about = nullptr;
    // The login window's user name (the SYSDBA rule of the preferences menu).
    std::function<QString()> userName;
    // Back to the login after a lost connection, without ending the program.
    std::function<void()> loginAgain;
};

// TForm1: the company's service orders, with filter and sort, and the menus
// that lead to every other window.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(vx::data::Session& session, QWidget* parent = nullptr);
    ~TForm1() override;

    void setLinks(const MainWindowLinks& links) { links_ = links; }

    // Shown by the login: version check, then the list.
    void showMain();
    // The status bar: company, user, and the company database string as hint.
    void setConnectionStatus(const QString& company, const QString& user, const QString& hint);

    // The host's version check; false when the program was told to end.
    bool checkVersion();
    void openList();

    void NuevoRegistroClick();
    void AbrirRegistroClick();
    void FiltroClick();
    void SalirDelProgramaClick();
    void titleClick(const QString& field);
    void PreferenciasClick();
    // Offered once the connection to the server is lost: leaves the list and
    // shows the login again.
    void VolverAEntrarClick();

    vx::data::DataSet dsOSPrincipal{QStringLiteral("dsOSPrincipal")};
    bool sortAscending = false;  // one flag for every column, inverted by each title click

    vx::grid::DataGrid* grid = nullptr;
    vx::navbar::NavigationBar* navigation = nullptr;
    vx::filter::FilterDialog* filterDialog = nullptr;
    QLabel* statusCompany = nullptr;
    QLabel* statusUser = nullptr;
    QPushButton* btnVolverAEntrar = nullptr;
    QAction* actNuevoRegistro = nullptr;
    QAction* actAbrirRegistro = nullptr;
    QAction* actFiltro = nullptr;
    QAction* actSalirDelPrograma = nullptr;
    QAction* actSalir = nullptr;
    QAction* actEnvioEmails = nullptr;
    QAction* actPreferencias = nullptr;
    QAction* actReportes = nullptr;
    QAction* actInformacion = nullptr;

    static QList<vx::filter::Field> filterFields();
    // The list's statement, exactly as the window runs it.
    static QString listStatement();
    // Rows of the list read at a time: a first screen and some.
    static int listFetchBlock();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    void buildGrid(QWidget* parent, QVBoxLayout* layout);
    void showModal(QDialog* dialog);
    void openEditor(const QVariant& orderId, const QString& caption);

    vx::data::Session& session_;
    MainWindowLinks links_;
};

} // namespace vx::app
