// The parts-request tab: the order's lines with their suppliers and the
// delivery of their purchase orders, the status change that writes the
// Kordalis purchase orders, and the administrator's removal of a line.
#include "partsrequesttab.h"

#include "orderstatements.h"
#include "host/generaordenescompra.h"

#include "data/dberror.h"
#include "data/formats.h"
#include "data/savepoint.h"
#include "data/transaction.h"
#include "dialogs/messagebox.h"
#include "grid/datagrid.h"
#include "grid/fieldbinder.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::orders {

using data::DataSet;
using data::DbError;

namespace {

const QString kEstatus = QStringLiteral("ESTATUS");

// A date and time of the order, shown and never typed into.
QLineEdit* dateField(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00 p.m.")) + 16);
    return e;
}

// The tool bar shows images only; the text stays as the button's name for
// the reader of the screen and the hint says what it does.
void showAsImage(QToolButton* b, const QIcon& icon, const QString& hint)
{
    b->setIcon(icon);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

} // namespace

PartsRequestTab::PartsRequestTab(EditorContext& editor)
    : OrderTab(editor, QStringLiteral("tsSolicitudPiezas"), QStringLiteral("Solicitud de piezas")),
      parts(editor.transaction())
{
    dsProveedores.setTransaction(&editor.transaction());
    dsProveedores.setSelectSql(sql::suppliers());
    binder_ = new grid::FieldBinder(editor.orderRecord(), this);

    tbSolicitudPiezas = newToolBar(this);
    tbSolicitudPiezas->setIconSize(QSize(32, 32));
    ToolButton4 = addButton(tbSolicitudPiezas, QStringLiteral("Generar Cotización Kordalis"), QStringLiteral("ToolButton4"));
    showAsImage(ToolButton4, style()->standardIcon(QStyle::SP_DialogApplyButton),
                QStringLiteral("Generar Orden de compra Kordalis"));
    btnServicio = addButton(tbSolicitudPiezas, QStringLiteral("Eliminar servicio"), QStringLiteral("btnServicio"));
    showAsImage(btnServicio, style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Eliminar servicio"));
    ToolButton7 = addSalir(tbSolicitudPiezas, QStringLiteral("ToolButton7"), EditorExit::Discarded);
    showAsImage(ToolButton7, style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Salir"));

    dtpFechaCreaPed = dateField(this, QStringLiteral("dtpFechaCreaPed"));
    dtpFechaOC = dateField(this, QStringLiteral("dtpFechaOC"));
    binder_->bindDisplay(dtpFechaCreaPed, QStringLiteral("FECHA_HORA_CREA_PED"));
    binder_->bindDisplay(dtpFechaOC, QStringLiteral("FECHA_HORA_OC"));
    auto* fechas = new QHBoxLayout;
    fechas->addWidget(new QLabel(QStringLiteral("Fecha y hora de creación de Pedido:"), this));
    fechas->addWidget(dtpFechaCreaPed);
    fechas->addSpacing(24);
    fechas->addWidget(new QLabel(QStringLiteral("Fecha y hora de fin de estatus:"), this));
    fechas->addWidget(dtpFechaOC);
    fechas->addStretch(1);

    auto* detalle = new QGroupBox(QStringLiteral("Detalle Orden de Compra"), this);
    dbgOrdenCompra = new grid::DataGrid(detalle);
    dbgOrdenCompra->setObjectName(QStringLiteral("dbgOrdenCompra"));
    parts.setUpGrid(*dbgOrdenCompra, dsProveedores);
    auto* dl = new QVBoxLayout(detalle);
    dl->setContentsMargins(4, 4, 4, 4);
    dl->addWidget(dbgOrdenCompra);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbSolicitudPiezas);
    layout->addLayout(fechas);
    layout->addWidget(detalle, 1);

    connect(ToolButton4, &QToolButton::clicked, this, &PartsRequestTab::ToolButton4Click);
    connect(btnServicio, &QToolButton::clicked, this, &PartsRequestTab::btnServicioClick);
    connect(dbgOrdenCompra, &grid::DataGrid::updateFooter, this, &PartsRequestTab::dbgOrdenCompraUpdateFooter);
}

// The grid goes before the data sets it shows.
PartsRequestTab::~PartsRequestTab() { delete dbgOrdenCompra; }

void PartsRequestTab::showError(const QString& text) { dialogs::error(text, editor_.messageParent()); }

void PartsRequestTab::showInformation(const QString& text) { dialogs::information(text, editor_.messageParent()); }

// --- the editor's steps -------------------------------------------------------

void PartsRequestTab::reread(const QVariant& orderId)
{
    rereadList(dsProveedores);
    parts.reread(orderId);
    dbgOrdenCompraUpdateFooter();
}

void PartsRequestTab::showEvent(QShowEvent* event)
{
    OrderTab::showEvent(event);
    // The other tabs store changes to the same lines; storing a supplier
    // writes the whole line back, so it must not carry what they replaced.
    DataSet& ds = parts.dsOC;
    if (event->spontaneous() || !editor_.transaction().isActive() || !ds.isOpen() || ds.isEditing())
        return;
    try {
        ds.reopen();
    } catch (const DbError& e) {
        showError(e.text());
    }
}

bool PartsRequestTab::postEdited() { return dbgOrdenCompra->postRow(); }

void PartsRequestTab::cancelEdits() { dbgOrdenCompra->cancelRow(); }

void PartsRequestTab::dbgOrdenCompraUpdateFooter()
{
    const QString format = QStringLiteral("#,#0.00");
    dbgOrdenCompra->setFooterText(QStringLiteral("CANTIDAD"), data::formatValue(parts.totalCantidad(), format));
    dbgOrdenCompra->setFooterText(QStringLiteral("IMPORTE_TOTAL"), data::formatValue(parts.totalImporte(), format));
}

// --- the status change ----------------------------------------------------------

void PartsRequestTab::ToolButton4Click() { statusChange(QDateTime::currentDateTime()); }

void PartsRequestTab::statusChange(const QDateTime& now)
{
    DataSet& order = editor_.orderRecord();
    if (!order.isOpen() || order.currentRow() < 0)
        return;
    if (order.value(kEstatus).toString().trimmed() != QLatin1String("COTIZACION")) {
        showInformation(QStringLiteral("El estatus debe estar en cotización."));
        return;
    }
    data::Transaction& tr = editor_.transaction();
    try {
        if (!dbgOrdenCompra->postRow())
            return;
        // Stored before the attempt, so that a failed one leaves them pending
        // with everything else the user did since the last commit.
        if (order.isEditing() && !order.post())
            return;
    } catch (const DbError& e) {
        showError(e.text());
        return;
    }

    const auto confirm = [this](const QString& question) {
        return dialogs::show(dialogs::Icon::Question, dialogs::Buttons::OkCancel, question, editor_.messageParent())
            == dialogs::Answer::Ok;
    };
    host::GeneraOrdenesCompra::Result r;
    bool done = false;
    try {
        tr.startIfNeeded();
        // The generation undoes itself when refused; this one also takes back
        // a generation whose order could not be stored after it.
        data::Savepoint savepoint(tr, QStringLiteral("VX_CAMBIO_ESTATUS"));
        r = host::GeneraOrdenesCompra(tr).run({editor_.currentOrderId(), editor_.salesOrder().folio}, confirm, now);
        if (r.host.ok() && storeStatus(r.estatus, now)) {
            savepoint.release();
            done = true;
        }
    } catch (const DbError& e) {
        showError(e.text());
        editor_.editorReread();
        return;
    }
    if (!done) {
        const host::HostResult& h = r.host;
        if (!h.editorError.isEmpty())
            editor_.errorText() = h.editorError;
        for (const QString& text : {h.text, h.secondText}) {
            if (text.isEmpty())
                continue;
            if (h.icon == host::HostResult::Icon::Information)
                showInformation(text);
            else
                showError(text);
        }
        // The suppliers chosen here and every other pending change stay.
        editor_.editorReread();
        return;
    }
    try {
        tr.commit();
    } catch (const DbError& e) {
        showError(e.text());
        return;
    }
    if (editor_.editorReread())
        showInformation(QStringLiteral("El cambio de estatus se generó correctamente."));
}

bool PartsRequestTab::storeStatus(const QString& estatus, const QDateTime& now)
{
    DataSet& order = editor_.orderRecord();
    if (!order.isEditing())
        order.edit();
    order.setValue(QStringLiteral("FECHA_HORA_CREA_PED"), editor_.salesOrder().fecha);
    order.setValue(kEstatus, estatus);
    if (estatus == QLatin1String("TRABAJO"))
        order.setValue(QStringLiteral("FECHA_HORA_OC"), now);
    return order.post();
}

// --- "Eliminar servicio" ----------------------------------------------------------

void PartsRequestTab::btnServicioClick()
{
    DataSet& ds = parts.dsOC;
    if (!ds.isOpen() || ds.currentRow() < 0 || ds.value(QStringLiteral("ARTICULO_ID")).toInt() <= 0)
        return;
    const QString folio = ds.value(QStringLiteral("FOLIO_OC")).toString();
    try {
        if (!parts.hasReceivedDocument(folio)) {
            showInformation(QStringLiteral("La orden de compra no tiene una recepción o compra relacionada.\rFolio: ")
                            + folio);
            return;
        }
    } catch (const DbError& e) {
        showError(e.text());
        return;
    }
    if (!editor_.checkAdminPassword())
        return;
    data::Transaction& tr = editor_.transaction();
    try {
        // A supplier being picked for this line goes with it.
        dbgOrdenCompra->cancelRow();
        if (!ds.remove())
            return;
        if (tr.isActive())
            tr.commit();
        tr.start();
    } catch (const DbError& e) {
        showError(e.text());
        return;
    }
    editor_.editorReread();
}

} // namespace vx::orders
