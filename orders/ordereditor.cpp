// The order editor's window: its controls, their layout and bindings, and the
// data sets it reads. What the controls do is in ordereditor_actions.cpp.
#include "ordereditor.h"

#include "fieldbinder.h"
#include "orderstatements.h"

#include "data/session.h"
#include "grid/datagrid.h"
#include "grid/lookupedit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::orders {

using data::DataSet;

namespace {

QToolButton* toolButton(QToolBar* bar, const QString& text)
{
    auto* b = new QToolButton(bar);
    b->setText(text);
    b->setToolTip(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

QToolBar* toolBar(QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    bar->setMovable(false);
    bar->setFloatable(false);
    return bar;
}

QLineEdit* lineEdit(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// An address field: shown, never typed into nor reached with the tab key.
QLineEdit* addressField(QWidget* parent, const QString& name)
{
    QLineEdit* e = lineEdit(parent, name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

} // namespace

TfmOrdenDeServicio::TfmOrdenDeServicio(data::Session& session, QWidget* parent)
    : QDialog(parent),
      trWriteOrden(session.IBDatabase1, QStringLiteral("trWriteOrden")),
      reception(trWriteOrden, [this] { return currentOrderId_; }, this),
      session_(session),
      headerRule_(trWriteOrden)
{
    setObjectName(QStringLiteral("fmOrdenDeServicio"));
    setWindowTitle(QStringLiteral("Orden de Servicio"));
    setModal(true);
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    setUpLists();
    dsOrdenesServicios.setTransaction(&trWriteOrden);
    configureOrderRecord(dsOrdenesServicios);
    dsOrdenesServicios.beforePost = [this](DataSet& ds) { return dsOrdenesServiciosBeforePost(ds); };
    binder_ = new FieldBinder(dsOrdenesServicios, this);

    // Title strip.
    lblTitulo = new QLabel(QStringLiteral("Nueva Orden de servicio."), this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont heading = lblTitulo->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.4);
    lblTitulo->setFont(heading);
    lblTitulo->setStyleSheet(QStringLiteral("color: navy;"));
    lblEstatus = new QLabel(this);
    lblEstatus->setObjectName(QStringLiteral("lblEstatus"));
    lblEstatus->setFont(heading);
    lblEstatus->setStyleSheet(QStringLiteral("color: navy;"));
    lblCostos = new QLabel(QStringLiteral("Documento deshabilitado hasta corregir costos."), this);
    lblCostos->setObjectName(QStringLiteral("lblCostos"));
    QFont warning = lblCostos->font();
    warning.setBold(true);
    lblCostos->setFont(warning);
    lblCostos->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblCostos->hide();
    binder_->bindDisplay(lblEstatus, QStringLiteral("ESTATUS"));
    auto* strip = new QHBoxLayout;
    strip->addWidget(lblTitulo);
    strip->addStretch(1);
    strip->addWidget(lblCostos);
    strip->addSpacing(24);
    strip->addWidget(lblEstatus);

    // The six tabs, always in this order.
    pcOrdenServicio = new QTabWidget(this);
    pcOrdenServicio->setObjectName(QStringLiteral("pcOrdenServicio"));
    tsRecepcion = buildReceptionTab();
    tsAsignacion = emptyTab(tbAsignacion, tbSalirAsignacion, false);
    tsCotizacion = emptyTab(tbCotizacion, tbSalirCotizacion, false);
    tsSolicitudPiezas = emptyTab(tbSolicitudPiezas, ToolButton7, false);
    tsEstatusTrabajo = emptyTab(tbEstatusTrabajo, tbSalirEstatus, false);
    tsSeguimiento = emptyTab(tbSeguimiento, tbSalirSeguimiento, true);
    pcOrdenServicio->addTab(tsRecepcion, QStringLiteral("Recepción"));
    pcOrdenServicio->addTab(tsAsignacion, QStringLiteral("Asignación"));
    pcOrdenServicio->addTab(tsCotizacion, QStringLiteral("Cotización"));
    pcOrdenServicio->addTab(tsSolicitudPiezas, QStringLiteral("Solicitud de piezas"));
    pcOrdenServicio->addTab(tsEstatusTrabajo, QStringLiteral("Estatus de Trabajo"));
    pcOrdenServicio->addTab(tsSeguimiento, QStringLiteral("Seguimiento"));
    tsSolicitudPiezas->setObjectName(QStringLiteral("tsSolicitudPiezas"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addWidget(pcOrdenServicio, 1);

    connect(tbGuardarSalir, &QToolButton::clicked, this, &TfmOrdenDeServicio::tbGuardarSalirClick);
    for (QToolButton* salir : {tbSalir, tbSalirAsignacion, tbSalirCotizacion, ToolButton7, tbSalirEstatus})
        connect(salir, &QToolButton::clicked, this, &TfmOrdenDeServicio::tbSalirClick);
    connect(tbSalirSeguimiento, &QToolButton::clicked, this, &TfmOrdenDeServicio::tbSalirSeguimientoClick);
    connect(dblClientes, &grid::LookupEdit::closedUp, this,
            [this](bool chosen) { customerClosedUp(dblClientes, chosen); });
    connect(dblClaveCliente, &grid::LookupEdit::closedUp, this,
            [this](bool chosen) { customerClosedUp(dblClaveCliente, chosen); });
    connect(dblCondicionPago, &grid::LookupEdit::closedUp, this, &TfmOrdenDeServicio::dblCondicionPagoCloseUp);
    connect(dblVendedor, &grid::LookupEdit::closedUp, this, &TfmOrdenDeServicio::dblVendedorCloseUp);

    // The lookups show the names of the ids the record holds.
    connect(&dsOrdenesServicios, &DataSet::opened, this, [this] {
        filledAddress_.reset();
        showConditionOfRecord();
    });
    for (auto signal : {&DataSet::rowChanged, &DataSet::currentRowChanged})
        connect(&dsOrdenesServicios, signal, this, [this] {
            recordFresh_ = false;
            refreshLookups();
            refreshAddress();
        });
    connect(&dsOrdenesServicios, &DataSet::stateChanged, this, [this] {
        recordFresh_ = false;
        refreshLookups();
        refreshAddress();
    });

    setTabOrder();
    resize(1180, 820);
    setMinimumSize(960, 680);
}

TfmOrdenDeServicio::~TfmOrdenDeServicio()
{
    // The grid goes before the data sets it shows.
    delete pcOrdenServicio;
    pcOrdenServicio = nullptr;
}

void TfmOrdenDeServicio::setUpLists()
{
    struct List {
        DataSet* ds;
        QString sql;
        data::Transaction* tr;
    };
    data::Transaction* main = &session_.trTrans;
    data::Transaction* own = &trWriteOrden;
    const List lists[] = {
        {&dsClientes, sql::customersByName(), main},     {&dsClavesClientes, sql::customersByKey(), main},
        {&dsCondicionesPago, sql::paymentConditions(), own}, {&dsVendedores, sql::sellers(), own},
        {&dsArticulos, sql::articlesByName(), own},      {&dsArticulosCot, sql::articlesByName(), own},
        {&dsClavesArt, sql::articleKeys(), own},         {&dsClavesArtCot, sql::articleKeys(), own},
        {&dsMecanicos, sql::mechanics(), own},           {&dsMecanicos2, sql::mechanics(), own},
        {&dsProveedores, sql::suppliers(), own},         {&dsPedido, sql::salesOrder(), own},
    };
    for (const List& l : lists) {
        l.ds->setTransaction(l.tr);
        l.ds->setSelectSql(l.sql);
    }
}

QWidget* TfmOrdenDeServicio::emptyTab(QToolBar*& bar, QToolButton*& salir, bool keepsTransaction)
{
    auto* page = new QWidget;
    bar = toolBar(page);
    salir = toolButton(bar, QStringLiteral("Salir"));
    salir->setObjectName(keepsTransaction ? QStringLiteral("tbSalirSeguimiento") : QStringLiteral("tbSalir"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(bar);
    layout->addStretch(1);
    return page;
}

QWidget* TfmOrdenDeServicio::buildReceptionTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsRecepcion"));
    tbRecepcion = toolBar(page);
    tbGuardarSalir = toolButton(tbRecepcion, QStringLiteral("Guardar y salir"));
    tbGuardarSalir->setObjectName(QStringLiteral("tbGuardarSalir"));
    tbImprimirRecepcion = toolButton(tbRecepcion, QStringLiteral("Imprimir forma"));
    tbImprimirRecepcion->setObjectName(QStringLiteral("tbImprimirRecepcion"));
    tbSalir = toolButton(tbRecepcion, QStringLiteral("Salir"));
    tbSalir->setObjectName(QStringLiteral("tbSalir"));

    auto* servicio = new QGroupBox(QStringLiteral("Servicio:"), page);
    dbgServicios = new grid::DataGrid(servicio);
    dbgServicios->setObjectName(QStringLiteral("dbgServicios"));
    reception.setUpGrid(*dbgServicios, dsArticulos, dsClavesArt);
    dbgServicios->setDeleteQuestion(QStringLiteral("¿Desea eliminar la línea de servicio?"));
    auto* sl = new QVBoxLayout(servicio);
    sl->addWidget(dbgServicios);

    auto* observaciones = new QGroupBox(QStringLiteral("Observaciones del asesor:"), page);
    memObservaciones = new QPlainTextEdit(observaciones);
    memObservaciones->setObjectName(QStringLiteral("memObservaciones"));
    memObservaciones->setTabChangesFocus(true);
    binder_->bindMemo(memObservaciones, QStringLiteral("OBSERVACIONES"));
    auto* ol = new QVBoxLayout(observaciones);
    ol->addWidget(memObservaciones);

    // The lines take the whole width: the article's name is 100 characters wide.
    memObservaciones->setMinimumHeight(memObservaciones->fontMetrics().lineSpacing() * 3 + 12);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(tbRecepcion);
    layout->addWidget(buildGeneralGroup());
    layout->addWidget(servicio, 3);
    layout->addWidget(observaciones, 1);
    return page;
}

QWidget* TfmOrdenDeServicio::buildGeneralGroup()
{
    auto* general = new QGroupBox(QStringLiteral("General"));

    dblClientes = new grid::LookupEdit(general);
    dblClientes->setObjectName(QStringLiteral("dblClientes"));
    dblClientes->setTitle(QStringLiteral("Buscar Cliente"));
    dblClientes->setList(&dsClientes, {{QStringLiteral("NOMBRE"), QStringLiteral("Nombre"), 50},
                                       {QStringLiteral("CLAVE_CLIENTE"), QStringLiteral("Cliente"), 20}});
    dblClaveCliente = new grid::LookupEdit(general);
    dblClaveCliente->setObjectName(QStringLiteral("dblClaveCliente"));
    dblClaveCliente->setTitle(QStringLiteral("Buscar Cliente"));
    dblClaveCliente->setList(&dsClavesClientes, {{QStringLiteral("CLAVE_CLIENTE"), QStringLiteral("Cliente"), 20},
                                                 {QStringLiteral("NOMBRE"), QStringLiteral("Nombre"), 50}});
    dtpFechaRecepcion = lineEdit(general, QStringLiteral("dtpFechaRecepcion"));
    dtpFechaRecepcion->setFocusPolicy(Qt::NoFocus);
    const QFontMetrics fm = dtpFechaRecepcion->fontMetrics();
    dtpFechaRecepcion->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("00.00.0000 00:00 p.m.")) + 16);
    binder_->bindDisplay(dtpFechaRecepcion, QStringLiteral("FECHA_HORA_RECEPCION"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Cliente:"), general));
    top->addWidget(dblClientes, 4);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("Clave:"), general));
    top->addWidget(dblClaveCliente, 1);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("Fecha y hora de recepción:"), general));
    top->addWidget(dtpFechaRecepcion);

    // "Dirección principal:"
    auto* direccion = new QGroupBox(QStringLiteral("Dirección principal:"), general);
    edRfc = addressField(direccion, QStringLiteral("edRfc"));
    edCalle = addressField(direccion, QStringLiteral("edCalle"));
    edNumExterior = addressField(direccion, QStringLiteral("edNumExterior"));
    edNumInterior = addressField(direccion, QStringLiteral("edNumInterior"));
    edColonia = addressField(direccion, QStringLiteral("edColonia"));
    edTelefono1 = addressField(direccion, QStringLiteral("edTelefono1"));
    edTelefono2 = addressField(direccion, QStringLiteral("edTelefono2"));
    edCelular = addressField(direccion, QStringLiteral("edCelular"));
    edCorreo = addressField(direccion, QStringLiteral("edCorreo"));
    // In the order of CustomerData::addressFields().
    addressFields_ = {edRfc, edCalle, edNumExterior, edNumInterior, edColonia,
                      edTelefono1, edTelefono2, edCelular, edCorreo};
    auto* dl = new QGridLayout(direccion);
    auto pair = [&](int row, int col, const char* label, QWidget* w, int span = 1) {
        dl->addWidget(new QLabel(QString::fromUtf8(label), direccion), row, col);
        dl->addWidget(w, row, col + 1, 1, span);
    };
    pair(0, 0, "R.F.C:", edRfc, 3);
    pair(1, 0, "Calle:", edCalle, 3);
    pair(2, 0, "No. Exterior:", edNumExterior);
    pair(2, 2, "No. Interior:", edNumInterior);
    pair(3, 0, "Colonia:", edColonia, 3);
    pair(4, 0, "Teléfono 1:", edTelefono1);
    pair(4, 2, "Teléfono 2:", edTelefono2);
    pair(5, 0, "No. Celular:", edCelular, 3);
    pair(6, 0, "Correo:", edCorreo, 3);
    dl->setColumnStretch(1, 1);
    dl->setColumnStretch(3, 1);

    // "Vehículo:"
    auto* vehiculo = new QGroupBox(QStringLiteral("Vehículo:"), general);
    edMarca = lineEdit(vehiculo, QStringLiteral("edMarca"));
    edTipo = lineEdit(vehiculo, QStringLiteral("edTipo"));
    edAnno = lineEdit(vehiculo, QStringLiteral("edAnno"));
    edPlacas = lineEdit(vehiculo, QStringLiteral("edPlacas"));
    edVehiculo = lineEdit(vehiculo, QStringLiteral("edVehiculo"));
    edKilometraje = lineEdit(vehiculo, QStringLiteral("edKilometraje"));
    edColor = lineEdit(vehiculo, QStringLiteral("edColor"));
    binder_->bindText(edMarca, QStringLiteral("MARCA"));
    binder_->bindText(edTipo, QStringLiteral("TIPO"));
    binder_->bindText(edAnno, QStringLiteral("ANNO"));
    binder_->bindText(edPlacas, QStringLiteral("PLACAS"));
    binder_->bindText(edVehiculo, QStringLiteral("VEHICULO"));
    binder_->bindNumber(edKilometraje, QStringLiteral("KILOMETRAJE"), true, 15);
    binder_->bindText(edColor, QStringLiteral("COLOR"));
    auto* vl = new QFormLayout(vehiculo);
    vl->addRow(QStringLiteral("Marca:"), edMarca);
    vl->addRow(QStringLiteral("Tipo:"), edTipo);
    vl->addRow(QStringLiteral("Año:"), edAnno);
    vl->addRow(QStringLiteral("Placas:"), edPlacas);
    vl->addRow(QStringLiteral("Vehículo No:"), edVehiculo);
    vl->addRow(QStringLiteral("Kilometraje:"), edKilometraje);
    vl->addRow(QStringLiteral("Color:"), edColor);

    // "Otros"
    auto* otros = new QGroupBox(QStringLiteral("Otros"), general);
    dblCondicionPago = new grid::LookupEdit(otros);
    dblCondicionPago->setObjectName(QStringLiteral("dblCondicionPago"));
    dblCondicionPago->setTitle(QStringLiteral("Condición de Pago"));
    dblCondicionPago->setList(&dsCondicionesPago, {{QStringLiteral("NOMBRE"), QStringLiteral("Nombre"), 50}});
    cbClasificacion = new QComboBox(otros);
    cbClasificacion->setObjectName(QStringLiteral("cbClasificacion"));
    cbClasificacion->setEditable(true);
    cbClasificacion->setInsertPolicy(QComboBox::NoInsert);
    cbClasificacion->addItems({QStringLiteral("Azul"), QStringLiteral("Amarillo")});
    binder_->bindCombo(cbClasificacion, QStringLiteral("CLASIFICACION"));
    edTiempoEntrega = lineEdit(otros, QStringLiteral("edTiempoEntrega"));
    binder_->bindNumber(edTiempoEntrega, QStringLiteral("TIEMPO_ENTREGA"), false, 9);
    dblVendedor = new grid::LookupEdit(otros);
    dblVendedor->setObjectName(QStringLiteral("dblVendedor"));
    dblVendedor->setTitle(QStringLiteral("Vendedores"));
    dblVendedor->setList(&dsVendedores, {{QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"), 50}});
    dblVendedor->setOpenOnTyping(false);
    auto* entrega = new QHBoxLayout;
    entrega->addWidget(edTiempoEntrega, 1);
    entrega->addWidget(new QLabel(QStringLiteral("min."), otros));
    auto* xl = new QFormLayout(otros);
    xl->addRow(QStringLiteral("Condición de pago:"), dblCondicionPago);
    xl->addRow(QStringLiteral("Clasificación:"), cbClasificacion);
    xl->addRow(QStringLiteral("Tiempo de entrega:"), entrega);
    xl->addRow(QStringLiteral("Vendedor:"), dblVendedor);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(direccion, 5);
    boxes->addWidget(vehiculo, 3);
    boxes->addWidget(otros, 3);

    auto* layout = new QVBoxLayout(general);
    layout->addLayout(top);
    layout->addLayout(boxes);
    return general;
}

void TfmOrdenDeServicio::setTabOrder()
{
    QList<QWidget*> chain;
    chain << dblClientes->lineEdit() << dblClaveCliente->lineEdit() << edMarca << edTipo << edAnno << edPlacas
          << edVehiculo << edKilometraje << edColor << dblCondicionPago->lineEdit() << cbClasificacion
          << edTiempoEntrega << dblVendedor->lineEdit() << dbgServicios->view() << memObservaciones;
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

bool TfmOrdenDeServicio::isPartsTabShown() const
{
    return pcOrdenServicio->isTabVisible(pcOrdenServicio->indexOf(tsSolicitudPiezas));
}

void TfmOrdenDeServicio::keyPressEvent(QKeyEvent* event)
{
    // Escape belongs to the grid and the fields: it never closes the order.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmOrdenDeServicio::reread(DataSet& ds)
{
    // Closed first, so that a list starts again at its first row.
    ds.close();
    ds.open();
}

} // namespace vx::orders
