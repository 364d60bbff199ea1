#pragma once

#include "customerfill.h"
#include "headerrule.h"
#include "receptionlines.h"

#include "data/dataset.h"
#include "data/transaction.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace vx::data {
struct Session;
}

namespace vx::grid {
class DataGrid;
class LookupEdit;
}

namespace vx::orders {

class FieldBinder;
class OrderSynchronisation;

// The host sales order made from the order's quotation, as the opening found
// it (first row of the sales-order lookup); folio empty when there is none.
struct SalesOrder {
    QString folio;
    QVariant fecha;
    int doctoVeId = 0;
    int idCot = 0;
    bool found() const { return !folio.isEmpty(); }
};

// TfmOrdenDeServicio: one service order from reception to closing, in one
// modal window created at start and reused for every order. Everything runs
// in its own transaction, trWriteOrden, except the two customer lists, which
// are read in the main transaction.
class TfmOrdenDeServicio : public QDialog {
    Q_OBJECT
public:
    explicit TfmOrdenDeServicio(vx::data::Session& session, QWidget* parent = nullptr);
    ~TfmOrdenDeServicio() override;

    vx::data::Transaction trWriteOrden;
    // The order record: one row for ORDEN_SERVICIO_ID, none when it is NULL.
    vx::data::DataSet dsOrdenesServicios{QStringLiteral("dsOrdenesServicios")};
    // Lookup lists, read when the window opens and by every re-read.
    vx::data::DataSet dsClientes{QStringLiteral("dsClientes")};            // by name, main transaction
    vx::data::DataSet dsClavesClientes{QStringLiteral("dsClavesClientes")};  // by key, main transaction
    vx::data::DataSet dsCondicionesPago{QStringLiteral("dsCondicionesPago")};
    vx::data::DataSet dsVendedores{QStringLiteral("dsVendedores")};
    vx::data::DataSet dsArticulos{QStringLiteral("dsArticulos")};        // reception
    vx::data::DataSet dsClavesArt{QStringLiteral("dsClavesArt")};
    vx::data::DataSet dsArticulosCot{QStringLiteral("dsArticulosCot")};  // quotation
    vx::data::DataSet dsClavesArtCot{QStringLiteral("dsClavesArtCot")};
    vx::data::DataSet dsMecanicos{QStringLiteral("dsMecanicos")};        // assignment
    vx::data::DataSet dsMecanicos2{QStringLiteral("dsMecanicos2")};      // work status
    vx::data::DataSet dsProveedores{QStringLiteral("dsProveedores")};
    // The sales-order lookup of the opening: one row per sales-order line.
    vx::data::DataSet dsPedido{QStringLiteral("dsPedido")};

    // Sets the order statement's parameter (NULL for a new order) and reads it.
    void prepareOrder(const QVariant& orderId);

    // The order worked on during the last showing; 0 when none.
    int currentOrderId() const { return currentOrderId_; }
    // The customer last chosen in either customer lookup; 0 when none.
    int selectedCustomer() const { return selectedCustomer_; }
    const SalesOrder& salesOrder() const { return salesOrder_; }
    // Kept by the work-status footer, stored by the work-status save.
    QString remainingTime;

    // Operations the tabs share. Each shows a database error in an error box
    // and returns false, leaving the window open with what was typed.
    bool orderSave();     // folio when missing, posts, commit
    bool editorReread();  // everything read again, in a new transaction when needed
    bool receptionSave();  // "Guardar y salir" of the reception tab

    // The synchronisations and the price check run by the opening; not owned.
    void setOrderSynchronisation(OrderSynchronisation* sync) { sync_ = sync; }
    // A tab's lines (or any list read with the order record, by its
    // ORDEN_SERVICIO_ID): read again with the record; `postEdited` posts its
    // line being edited (false when refused) and runs in the order save.
    // Not a data-set master link: a header post would re-read the lines and
    // drop a line still being typed.
    void addLineList(vx::data::DataSet* lines, std::function<bool()> postEdited);
    // The cost check's lock: tabs disabled and the warning shown.
    void setCostLock(bool locked);

    // --- title strip and tabs
    QLabel* lblTitulo;
    QLabel* lblEstatus;
    QLabel* lblCostos;
    QTabWidget* pcOrdenServicio;
    QWidget* tsRecepcion;
    QWidget* tsAsignacion;
    QWidget* tsCotizacion;
    QWidget* tsSolicitudPiezas;
    QWidget* tsEstatusTrabajo;
    QWidget* tsSeguimiento;
    bool isPartsTabShown() const;

    // --- reception tab
    QToolBar* tbRecepcion;
    QToolButton* tbGuardarSalir;
    QToolButton* tbImprimirRecepcion;
    QToolButton* tbSalir;
    vx::grid::LookupEdit* dblClientes;
    vx::grid::LookupEdit* dblClaveCliente;
    QLineEdit* dtpFechaRecepcion;
    QLineEdit* edRfc;
    QLineEdit* edCalle;
    QLineEdit* edNumExterior;
    QLineEdit* edNumInterior;
    QLineEdit* edColonia;
    QLineEdit* edTelefono1;
    QLineEdit* edTelefono2;
    QLineEdit* edCelular;
    QLineEdit* edCorreo;
    QLineEdit* edMarca;
    QLineEdit* edTipo;
    QLineEdit* edAnno;
    QLineEdit* edPlacas;
    QLineEdit* edVehiculo;
    QLineEdit* edKilometraje;
    QLineEdit* edColor;
    vx::grid::LookupEdit* dblCondicionPago;
    QComboBox* cbClasificacion;
    QLineEdit* edTiempoEntrega;
    vx::grid::LookupEdit* dblVendedor;
    vx::grid::DataGrid* dbgServicios;
    QPlainTextEdit* memObservaciones;
    ReceptionLines reception;

    // --- the other tabs' tool bars, with their "Salir"
    QToolBar* tbAsignacion;
    QToolBar* tbCotizacion;
    QToolBar* tbSolicitudPiezas;
    QToolBar* tbEstatusTrabajo;
    QToolBar* tbSeguimiento;
    QToolButton* tbSalirAsignacion;
    QToolButton* tbSalirCotizacion;
    QToolButton* ToolButton7;  // "Salir" of "Solicitud de piezas"
    QToolButton* tbSalirEstatus;
    QToolButton* tbSalirSeguimiento;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Layout.
    QWidget* buildReceptionTab();
    QWidget* buildGeneralGroup();
    QWidget* emptyTab(QToolBar*& bar, QToolButton*& salir, bool keepsTransaction);
    void setUpLists();
    void setTabOrder();

    // Handlers.
    void FormShow();
    void openNewOrder();
    void openExistingOrder();
    void tbSalirClick();
    void tbSalirSeguimientoClick();
    void tbGuardarSalirClick();
    void customerClosedUp(vx::grid::LookupEdit* lookup, bool chosen);
    void dblCondicionPagoCloseUp(bool chosen);
    void dblVendedorCloseUp(bool chosen);
    bool dsOrdenesServiciosBeforePost(vx::data::DataSet& ds);
    bool postReceptionLine();

    // Steps.
    void rereadOrderAndLists();
    void rereadDetails();
    void customerFill();
    void lookUpSalesOrder();
    void refreshLookups();
    void refreshAddress();
    void showConditionOfRecord();
    void setConditionText(const QString& text);
    void showError(const QString& text);
    static void reread(vx::data::DataSet& ds);

    vx::data::Session& session_;
    FieldBinder* binder_;
    HeaderRule headerRule_;
    OrderSynchronisation* sync_ = nullptr;
    bool recordFresh_ = false;  // read by prepareOrder() and not touched since
    int currentOrderId_ = 0;
    int selectedCustomer_ = 0;
    SalesOrder salesOrder_;
    // Text of "Condición de pago:": its id is stored when the header is posted.
    QString conditionText_;
    // The customer fill's address, shown until the order record is read again.
    std::optional<CustomerData> filledAddress_;
    struct LineList {
        vx::data::DataSet* lines;
        std::function<bool()> postEdited;
    };
    std::vector<LineList> lineLists_;
    QList<QLineEdit*> addressFields_;
};

} // namespace vx::orders
