#pragma once

#include "data/dataset.h"
#include "data/transaction.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QTextEdit;
class QToolBar;
class QWidget;

namespace vx::data {
struct Session;
}

namespace vx::grid {
class FieldBinder;
class LookupBox;
}

namespace vx::admin {

using vx::grid::LookupBox;

// TfmPreferencias: the module's configuration row (series and warehouses of
// the host documents, administrator password, reminder mail), edited in the
// window's own transaction. "Guardar y salir" commits, "Cancelar y salir"
// rolls back; closing by the title bar leaves the transaction open.
class TfmPreferencias : public QDialog {
    Q_OBJECT
public:
    explicit TfmPreferencias(vx::data::Session& session, QWidget* parent = nullptr);

    // The statements, exactly as the window runs them.
    static QString selectStatement();
    static QString insertStatement();
    static QString updateStatement();
    static QString refreshStatement();
    static QString quotationSeriesStatement();
    static QString purchaseSeriesStatement();
    static QString warehousesStatement();

    // "Guardar y salir": stores the row, commits, closes; stays open with the
    // row in edit when it cannot be stored.
    void tbGuardarSalirClick();
    // "Cancelar y salir": rolls back and closes; unsaved edits are lost.
    void tbCancelarSalirClick();

    vx::data::Transaction trConfiguracion;
    vx::data::DataSet dsConfiguracion{QStringLiteral("dsConfiguracion")};
    vx::data::DataSet dsFoliosCot{QStringLiteral("dsFoliosCot")};
    vx::data::DataSet dsFoliosCm{QStringLiteral("dsFoliosCm")};
    vx::data::DataSet dsAlmacen{QStringLiteral("dsAlmacen")};
    vx::data::DataSet dsAlmacenesCm{QStringLiteral("dsAlmacenesCm")};

    QToolBar* toolbar = nullptr;
    QAction* tbGuardarSalir = nullptr;
    QAction* tbCancelarSalir = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsCliente = nullptr;
    QWidget* tsCorreo = nullptr;
    // Tab "Cliente"
    QComboBox* cbSerieCotizacion = nullptr;
    LookupBox* lkAlmacenCotizacion = nullptr;
    QComboBox* cbSerieOC = nullptr;
    LookupBox* lkAlmacenOC = nullptr;
    QLineEdit* edContrasenaAdmin = nullptr;
    // Tab "Correo electronico"
    QLineEdit* edServidor = nullptr;
    QLineEdit* edPuerto = nullptr;
    QLineEdit* edCorreo = nullptr;
    QLineEdit* edContrasenaCorreo = nullptr;
    QCheckBox* chkTLS = nullptr;
    QCheckBox* chkSSL = nullptr;
    QLineEdit* edAsunto = nullptr;
    QTextEdit* reMensaje = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    // Showing the window: tab "Cliente", the transaction, the row and the lists.
    void FormShow();
    void fillSeries(QComboBox* combo, vx::data::DataSet& list);
    bool dsConfiguracionBeforePost(vx::data::DataSet& ds);

    vx::data::Session& session_;
    vx::grid::FieldBinder* fields_ = nullptr;
};

} // namespace vx::admin
