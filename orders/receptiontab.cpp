// The reception tab: the order's header with the customer lookups and fill,
// the service lines and the remarks, and its "Guardar y salir".
#include "receptiontab.h"

#include "orderstatements.h"

#include "data/dberror.h"
#include "dialogs/messagebox.h"
#include "grid/datagrid.h"
#include "grid/fieldbinder.h"
#include "grid/lookupedit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::orders {

using data::DataSet;
using data::DbError;

namespace {

// The same field name on the order record and in both customer lists.
const QString kCliente = QStringLiteral("CLIENTE_ID");

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// The text of `textField` in the first row of `list` whose `keyField` holds
// `key`; empty when none does.
QString listText(const DataSet& list, const QString& keyField, const QVariant& key, const QString& textField)
{
    // A null key skips the search; no matching row gives empty text.
    const int row = isNull(key) ? -1 : list.findRow(keyField, key);
    return row < 0 ? QString() : list.value(row, list.columnIndex(textField)).toString();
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

ReceptionTab::ReceptionTab(EditorContext& editor)
    : OrderTab(editor, QStringLiteral("tsRecepcion"), QStringLiteral("Recepción")),
      reception(editor.transaction(), [&editor] { return editor.currentOrderId(); }, editor.messageParent()),
      order_(editor.orderRecord()),
      headerRule_(editor.transaction())
{
    struct List {
        DataSet* ds;
        QString sql;
        data::Transaction* tr;
    };
    // The two customer lists are read over the main transaction, the others over the editor's
    // transaction.
    const List lists[] = {
        {&dsClientes, sql::customersByName(), &editor.mainTransaction()},
        {&dsClavesClientes, sql::customersByKey(), &editor.mainTransaction()},
        {&dsCondicionesPago, sql::paymentConditions(), &editor.transaction()},
        {&dsVendedores, sql::sellers(), &editor.transaction()},
        {&dsArticulos, sql::articlesByName(), &editor.transaction()},
        {&dsClavesArt, sql::articleKeys(), &editor.transaction()},
    };
    // Only the transaction and select are set here; reread opens the lists through rereadList.
    for (const List& l : lists) {
        l.ds->setTransaction(l.tr);
        l.ds->setSelectSql(l.sql);
    }
    binder_ = new grid::FieldBinder(order_, this);

    tbRecepcion = newToolBar(this);
    tbGuardarSalir = addButton(tbRecepcion, QStringLiteral("Guardar y salir"), QStringLiteral("tbGuardarSalir"));
    tbImprimirRecepcion = addButton(tbRecepcion, QStringLiteral("Imprimir forma"), QStringLiteral("tbImprimirRecepcion"));
    tbSalir = addSalir(tbRecepcion, QStringLiteral("tbSalir"), EditorExit::Discarded);

    auto* servicio = new QGroupBox(QStringLiteral("Servicio:"), this);
    dbgServicios = new grid::DataGrid(servicio);
    dbgServicios->setObjectName(QStringLiteral("dbgServicios"));
    reception.setUpGrid(*dbgServicios, dsArticulos, dsClavesArt);
    dbgServicios->setDeleteQuestion(QStringLiteral("¿Desea eliminar la línea de servicio?"));
    auto* sl = new QVBoxLayout(servicio);
    sl->setContentsMargins(4, 4, 4, 4);
    sl->addWidget(dbgServicios);

    auto* observaciones = new QGroupBox(QStringLiteral("Observaciones del asesor:"), this);
    memObservaciones = new QPlainTextEdit(observaciones);
    memObservaciones->setObjectName(QStringLiteral("memObservaciones"));
    // Tab leaves the remarks instead of inserting a tab, so the focus chain built in setTabOrder
    // ends here.
    memObservaciones->setTabChangesFocus(true);
    binder_->bindMemo(memObservaciones, QStringLiteral("OBSERVACIONES"));
    auto* ol = new QVBoxLayout(observaciones);
    ol->setContentsMargins(4, 4, 4, 4);
    ol->addWidget(memObservaciones);

    // The lines take the whole width: the article's name is 100 characters wide.
    memObservaciones->setMinimumHeight(memObservaciones->fontMetrics().lineSpacing() * 3 + 12);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbRecepcion);
    layout->addWidget(buildGeneralGroup());
    // The lines get three parts of the spare height, the remarks one.
    layout->addWidget(servicio, 3);
    layout->addWidget(observaciones, 1);

    connect(tbGuardarSalir, &QToolButton::clicked, this, &ReceptionTab::tbGuardarSalirClick);
    // Printed as the database has it: nothing is saved first.
    connect(tbImprimirRecepcion, &QToolButton::clicked, this,
            [this] { editor_.printForm(QStringLiteral("Recepcion.fr3")); });
    // Both customer lookups go to one handler, which reads the id from the list of the lookup that
    // closed.
    connect(dblClientes, &grid::LookupEdit::closedUp, this,
            [this](bool chosen) { customerClosedUp(dblClientes, chosen); });
    connect(dblClaveCliente, &grid::LookupEdit::closedUp, this,
            [this](bool chosen) { customerClosedUp(dblClaveCliente, chosen); });
    connect(dblCondicionPago, &grid::LookupEdit::closedUp, this, &ReceptionTab::dblCondicionPagoCloseUp);
    connect(dblVendedor, &grid::LookupEdit::closedUp, this, &ReceptionTab::dblVendedorCloseUp);

    // The lookups show the names of the ids the record holds.
    connect(&order_, &DataSet::opened, this, [this] {
        // Opening a record drops an address filled from a customer, so refreshAddress shows the
        // record's own fields again.
        filledAddress_.reset();
        showConditionOfRecord();
    });
    // Moving or changing the record's row shows the names and address of the ids it now holds.
    for (auto signal : {&DataSet::rowChanged, &DataSet::currentRowChanged})
        connect(&order_, signal, this, [this] {
            refreshLookups();
            refreshAddress();
        });
    // A state change, such as a cancel restoring the old ids, refreshes them as well.
    connect(&order_, &DataSet::stateChanged, this, [this] {
        refreshLookups();
        refreshAddress();
    });
    setTabOrder();
}

// The grid goes before the data sets it shows.
ReceptionTab::~ReceptionTab() { delete dbgServicios; }

QWidget* ReceptionTab::buildGeneralGroup()
{
    auto* general = new QGroupBox(QStringLiteral("General"), this);

    dblClientes = new grid::LookupEdit(general);
    dblClientes->setObjectName(QStringLiteral("dblClientes"));
    dblClientes->setTitle(QStringLiteral("Buscar Cliente"));
    // The name lookup shows name then key; the key lookup at 751 shows the same two columns the
    // other way round.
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
    // Wide enough for the sample date text plus 16 pixels of frame.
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

    // "Dirección principal:", two fields a row where both are short, so that
    // the tab fits a 768-pixel screen with the lines and the remarks below.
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
    // Labels sit in columns 0 and 2, fields in 1 and 3; a span of 3 runs a field from column 1
    // across to column 3.
    auto* dl = new QGridLayout(direccion);
    dl->setVerticalSpacing(4);
    auto pair = [&](int row, int col, const char* label, QWidget* w, int span = 1) {
        dl->addWidget(new QLabel(QString::fromUtf8(label), direccion), row, col);
        dl->addWidget(w, row, col + 1, 1, span);
    };
    pair(0, 0, "R.F.C:", edRfc);
    pair(0, 2, "No. Celular:", edCelular);
    pair(1, 0, "Calle:", edCalle, 3);
    pair(2, 0, "No. Exterior:", edNumExterior);
    pair(2, 2, "No. Interior:", edNumInterior);
    pair(3, 0, "Colonia:", edColonia, 3);
    pair(4, 0, "Teléfono 1:", edTelefono1);
    pair(4, 2, "Teléfono 2:", edTelefono2);
    pair(5, 0, "Correo:", edCorreo, 3);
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
    auto* vl = new QGridLayout(vehiculo);
    vl->setVerticalSpacing(4);
    auto vpair = [&](int row, int col, const QString& label, QWidget* w, int span = 1) {
        vl->addWidget(new QLabel(label, vehiculo), row, col);
        vl->addWidget(w, row, col + 1, 1, span);
    };
    vpair(0, 0, QStringLiteral("Marca:"), edMarca, 3);
    vpair(1, 0, QStringLiteral("Tipo:"), edTipo, 3);
    vpair(2, 0, QStringLiteral("Año:"), edAnno);
    vpair(2, 2, QStringLiteral("Placas:"), edPlacas);
    vpair(3, 0, QStringLiteral("Vehículo No:"), edVehiculo, 3);
    vpair(4, 0, QStringLiteral("Kilometraje:"), edKilometraje);
    vpair(4, 2, QStringLiteral("Color:"), edColor);
    vl->setColumnStretch(1, 1);
    vl->setColumnStretch(3, 1);

    // "Otros"
    auto* otros = new QGroupBox(QStringLiteral("Otros"), general);
    dblCondicionPago = new grid::LookupEdit(otros);
    dblCondicionPago->setObjectName(QStringLiteral("dblCondicionPago"));
    dblCondicionPago->setTitle(QStringLiteral("Condición de Pago"));
    dblCondicionPago->setList(&dsCondicionesPago, {{QStringLiteral("NOMBRE"), QStringLiteral("Nombre"), 50}});
    cbClasificacion = new QComboBox(otros);
    cbClasificacion->setObjectName(QStringLiteral("cbClasificacion"));
    cbClasificacion->setEditable(true);
    // Typed text is not added to the two items; the binder stores what the box holds.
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
    xl->setVerticalSpacing(4);
    xl->addRow(QStringLiteral("Condición de pago:"), dblCondicionPago);
    xl->addRow(QStringLiteral("Clasificación:"), cbClasificacion);
    xl->addRow(QStringLiteral("Tiempo de entrega:"), entrega);
    xl->addRow(QStringLiteral("Vendedor:"), dblVendedor);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(direccion, 5);
    boxes->addWidget(vehiculo, 4);
    boxes->addWidget(otros, 3);

    auto* layout = new QVBoxLayout(general);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addLayout(top);
    layout->addLayout(boxes);
    return general;
}

void ReceptionTab::setTabOrder()
{
    QList<QWidget*> chain;
    chain << dblClientes->lineEdit() << dblClaveCliente->lineEdit() << edMarca << edTipo << edAnno << edPlacas
          << edVehiculo << edKilometraje << edColor << dblCondicionPago->lineEdit() << cbClasificacion
          << edTiempoEntrega << dblVendedor->lineEdit() << dbgServicios->view() << memObservaciones;
    // Each widget is chained to the one before it, from the customer lookup down to the remarks.
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void ReceptionTab::showError(const QString& text) { dialogs::error(text, editor_.messageParent()); }

// An open record with a current row; every handler below that writes to the order checks it first.
bool ReceptionTab::hasRecord() const { return order_.isOpen() && order_.currentRow() >= 0; }

// --- the editor's steps -------------------------------------------------------

void ReceptionTab::showing() { dtpFechaRecepcion->setEnabled(true); }

void ReceptionTab::reread(const QVariant& orderId)
{
    reception.reread(orderId);
    // The lists are read again after the lines, each through the same rereadList step.
    for (DataSet* list : {&dsClientes, &dsClavesClientes, &dsCondicionesPago, &dsArticulos, &dsVendedores, &dsClavesArt})
        rereadList(*list);
    // The reception date is only shown, never typed into.
    dtpFechaRecepcion->setReadOnly(true);
    // The lists may have been closed when the record was read.
    showConditionOfRecord();
    refreshLookups();
}

bool ReceptionTab::beforeOrderPost(DataSet& order)
{
    // The widgets' text goes into the record first; when the binder refuses, the order is not
    // stored.
    if (!binder_->commit())
        return false;
    // The header rule gets the selected customer, the customer list and conditionText_, so
    // setConditionText must have run for the current choice.
    headerRule_.apply(order, editor_.selectedCustomer(), dsClientes, conditionText_);
    return true;
}

bool ReceptionTab::postEdited()
{
    // A line appended and left blank would stop every save without a word.
    if (!dbgServicios->commitEdit())
        return false;
    // commitEdit above has put a cell being typed into the line, so this test sees what was typed.
    if (ReceptionLines::isBlank(reception.dsServicios)) {
        dbgServicios->cancelRow();
        return true;
    }
    return dbgServicios->postRow();
}

void ReceptionTab::cancelEdits() { dbgServicios->cancelRow(); }

void ReceptionTab::opened() { dblClientes->setFocus(); }

// --- the header ---------------------------------------------------------------

void ReceptionTab::customerClosedUp(grid::LookupEdit* lookup, bool chosen)
{
    // Cancelling the dialog leaves the order's customer as it was.
    if (!chosen || !hasRecord())
        return;
    try {
        // The id comes from the current row of that lookup's own list, so the name and the key
        // lookups each work with their own list.
        const QVariant id = lookup->list()->value(kCliente);
        order_.setValue(kCliente, id);
        // The editor keeps the choice; customerFill and beforeOrderPost read it back from there.
        editor_.setSelectedCustomer(id.toInt());
        customerFill();
    } catch (const DbError& e) {
        showError(e.text());
    }
}

void ReceptionTab::customerFill()
{
    // The customer's address and payment condition are read in the editor's transaction.
    const CustomerData customer = CustomerData::read(editor_.transaction(), editor_.selectedCustomer());
    // Kept until the record is opened again, so the shown address is the customer's and not the
    // record's old one.
    filledAddress_ = customer;
    refreshAddress();
    // Pending edits are stored first; when that post fails, the fill stops with the address
    // already shown.
    if (order_.isEditing() && !order_.post())
        return;
    order_.edit();
    // Only the list's position and the shown text change here; the condition reaches the header
    // rule through conditionText_ when the order is stored.
    if (!isNull(customer.condPagoId))
        dsCondicionesPago.locate(QStringLiteral("COND_PAGO_ID"), customer.condPagoId);
    setConditionText(customer.condicionPago);
    order_.post();
}

void ReceptionTab::dblCondicionPagoCloseUp(bool chosen)
{
    if (!chosen || !hasRecord())
        return;
    try {
        // The text is set first so conditionText_ matches the row just chosen.
        setConditionText(dsCondicionesPago.value(QStringLiteral("NOMBRE")).toString());
        // A choice is a change: the next save stores it even when nothing else changed.
        order_.setValue(QStringLiteral("COND_PAGO_ID"), dsCondicionesPago.value(QStringLiteral("COND_PAGO_ID")));
    } catch (const DbError& e) {
        showError(e.text());
    }
}

void ReceptionTab::dblVendedorCloseUp(bool chosen)
{
    if (!chosen || !hasRecord())
        return;
    try {
        // The current row of dsVendedores is the one chosen in the lookup.
        order_.setValue(QStringLiteral("VENDEDOR_ID"), dsVendedores.value(QStringLiteral("VENDEDOR_ID")));
    } catch (const DbError& e) {
        showError(e.text());
    }
}

void ReceptionTab::showConditionOfRecord()
{
    // No record or no COND_PAGO_ID column shows an empty condition.
    const bool has = hasRecord() && order_.hasColumn(QStringLiteral("COND_PAGO_ID"));
    setConditionText(has ? listText(dsCondicionesPago, QStringLiteral("COND_PAGO_ID"),
                                    order_.value(QStringLiteral("COND_PAGO_ID")), QStringLiteral("NOMBRE"))
                         : QString());
}

void ReceptionTab::setConditionText(const QString& text)
{
    // The member feeds the header rule, the text is shown, and the locate marks the row when the
    // lookup opens; all three stay in step.
    conditionText_ = text;
    dblCondicionPago->setText(text);
    dblCondicionPago->setLocate(QStringLiteral("NOMBRE"), text);
}

void ReceptionTab::refreshLookups()
{
    const bool has = hasRecord();
    // Without a record every id is null, so each lookup shows empty text.
    auto field = [&](const QString& name) { return has && order_.hasColumn(name) ? order_.value(name) : QVariant(); };
    const QVariant customer = field(kCliente);
    // CLIENTE_ID 42 found in dsClientes shows that row's NOMBRE; an id missing from the list shows
    // nothing.
    dblClientes->setText(listText(dsClientes, kCliente, customer, QStringLiteral("NOMBRE")));
    dblClientes->setLocate(kCliente, customer);
    dblClaveCliente->setText(listText(dsClavesClientes, kCliente, customer, QStringLiteral("CLAVE_CLIENTE")));
    dblClaveCliente->setLocate(kCliente, customer);
    const QVariant seller = field(QStringLiteral("VENDEDOR_ID"));
    dblVendedor->setText(listText(dsVendedores, QStringLiteral("VENDEDOR_ID"), seller, QStringLiteral("NOMBRE")));
    dblVendedor->setLocate(QStringLiteral("VENDEDOR_ID"), seller);
}

void ReceptionTab::refreshAddress()
{
    const QStringList& fields = CustomerData::addressFields();
    const bool has = hasRecord();
    // Widget i shows field i; the loop stops at the shorter of the two lists.
    for (int i = 0; i < addressFields_.size() && i < fields.size(); ++i) {
        QString text;
        // A customer just filled wins over the record's stored address.
        if (filledAddress_)
            text = filledAddress_->address.value(i);
        else if (has && order_.hasColumn(fields[i]))
            text = order_.value(fields[i]).toString();
        // Text is set only when it differs, and the cursor put at 0 shows the start of a long
        // value.
        if (addressFields_[i]->text() != text) {
            addressFields_[i]->setText(text);
            addressFields_[i]->setCursorPosition(0);
        }
    }
}

// --- "Guardar y salir" ----------------------------------------------------------

bool ReceptionTab::receptionSave()
{
    if (!hasRecord())
        return false;
    try {
        // The lines are stored first: a blank new line is dropped, any other refusal stops the
        // save.
        if (!postEdited())
            return false;
        // The record is put in edit when it is not, so a post is made even when nothing changed.
        if (!order_.isEditing())
            order_.edit();
        if (!order_.post())
            return false;
    } catch (const DbError& e) {
        // The error of the lines or the header is told through the editor's save text, and the
        // order save is not run.
        showError(editor_.saveErrorText(e));
        return false;
    }
    // The editor's order save stores and commits the rest; its result decides whether the editor
    // closes.
    return editor_.orderSave();
}

void ReceptionTab::tbGuardarSalirClick()
{
    // On failure the editor stays open with everything typed still pending.
    if (receptionSave())
        editor_.closeEditor(EditorExit::Saved);
}

} // namespace vx::orders
