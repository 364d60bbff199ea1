#pragma once

#include "customerfill.h"
#include "headerrule.h"
#include "ordertab.h"
#include "receptionlines.h"

#include "data/dataset.h"

#include <QList>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolBar;
class QToolButton;

namespace vx::grid {
class DataGrid;
class FieldBinder;
class LookupEdit;
}

namespace vx::orders {

// "Recepción": the order's header (customer with its address, vehicle,
// payment condition, seller), its service lines and the advisor's remarks.
class ReceptionTab : public OrderTab {
    Q_OBJECT
public:
    explicit ReceptionTab(EditorContext& editor);
    ~ReceptionTab() override;

    void showing() override;
    void reread(const QVariant& orderId) override;
    bool beforeOrderPost(data::DataSet& order) override;
    bool postEdited() override;
    void cancelEdits() override;
    void opened() override;

    // Lookup lists, read when the window opens and by every re-read.
    vx::data::DataSet dsClientes{QStringLiteral("dsClientes")};            // by name, main transaction
    vx::data::DataSet dsClavesClientes{QStringLiteral("dsClavesClientes")};  // by key, main transaction
    vx::data::DataSet dsCondicionesPago{QStringLiteral("dsCondicionesPago")};
    vx::data::DataSet dsVendedores{QStringLiteral("dsVendedores")};
    vx::data::DataSet dsArticulos{QStringLiteral("dsArticulos")};
    vx::data::DataSet dsClavesArt{QStringLiteral("dsClavesArt")};
    ReceptionLines reception;

    // "Guardar y salir": the line being typed, the header, then the order save.
    bool receptionSave();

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

private:
    QWidget* buildGeneralGroup();
    void setTabOrder();

    void tbGuardarSalirClick();
    void customerClosedUp(vx::grid::LookupEdit* lookup, bool chosen);
    void dblCondicionPagoCloseUp(bool chosen);
    void dblVendedorCloseUp(bool chosen);

    void customerFill();
    void refreshLookups();
    void refreshAddress();
    void showConditionOfRecord();
    void setConditionText(const QString& text);
    bool hasRecord() const;
    void showError(const QString& text);

    data::DataSet& order_;
    vx::grid::FieldBinder* binder_;
    HeaderRule headerRule_;
    // Text of "Condición de pago:": its id is stored when the header is posted.
    QString conditionText_;
    // The customer fill's address, shown until the order record is read again.
    std::optional<CustomerData> filledAddress_;
    QList<QLineEdit*> addressFields_;
};

} // namespace vx::orders
