// The quotation tab: its lines with quantity, cost and margin, "Guardar" and
// the action that writes the unquoted lines into a Kordalis quotation.
#include "quotationtab.h"

#include "orderstatements.h"
#include "host/generacotizacion.h"

#include "data/dberror.h"
#include "dialogs/messagebox.h"
#include "grid/datagrid.h"
#include "grid/fieldbinder.h"

#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vx::orders {

using data::DataSet;
using data::DbError;

namespace {

bool hasRow(const DataSet& ds) { return ds.isOpen() && ds.currentRow() >= 0; }

} // namespace

QuotationTab::QuotationTab(EditorContext& editor)
    : OrderTab(editor, QStringLiteral("tsCotizacion"), QStringLiteral("Cotización")),
      quotation(
          editor.transaction(), [&editor] { return editor.currentOrderId(); },
          [this] { return orderValue(QStringLiteral("MECANICO_ID")); }, editor.messageParent())
{
    dsArticulosCot.setTransaction(&editor.transaction());
    dsArticulosCot.setSelectSql(sql::articlesByName());
    dsClavesArtCot.setTransaction(&editor.transaction());
    dsClavesArtCot.setSelectSql(sql::articleKeys());
    binder_ = new grid::FieldBinder(editor.orderRecord(), this);

    tbCotizacion = newToolBar(this);
    tbGuardarCotizacion = addButton(tbCotizacion, QStringLiteral("Guardar"), QStringLiteral("tbGuardarCotizacion"));
    tbGenerarCotizacion = addButton(tbCotizacion, QStringLiteral("Generar Cotización Kordalis"),
                                    QStringLiteral("tbGenerarCotizacion"));
    tbSalirCotizacion = addSalir(tbCotizacion, QStringLiteral("tbSalirCotizacion"), EditorExit::Discarded);

    // Header row: what the last quotation left on the order.
    dtpFechaCotizacion = new QLineEdit(this);
    dtpFechaCotizacion->setObjectName(QStringLiteral("dtpFechaCotizacion"));
    binder_->bindDisplay(dtpFechaCotizacion, QStringLiteral("FECHA_HORA_COTIZACION"));
    const QFontMetrics fm = dtpFechaCotizacion->fontMetrics();
    dtpFechaCotizacion->setFixedWidth(fm.horizontalAdvance(QStringLiteral("00.00.0000 00:00 p.m.")) + 16);
    edFolioCotizacion = new QLineEdit(this);
    edFolioCotizacion->setObjectName(QStringLiteral("edFolioCotizacion"));
    binder_->bindDisplay(edFolioCotizacion, QStringLiteral("FOLIO_COTIZACION"));
    edFolioCotizacion->setFocusPolicy(Qt::ClickFocus);
    edFolioCotizacion->setFixedWidth(fm.horizontalAdvance(QStringLiteral("WWW000000")) + 16);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("Fecha y hora de Cotización:"), this));
    header->addWidget(dtpFechaCotizacion);
    header->addSpacing(24);
    header->addWidget(new QLabel(QStringLiteral("Folio Cotización Kordalis:"), this));
    header->addWidget(edFolioCotizacion);
    header->addStretch(1);

    auto* servicio = new QGroupBox(QStringLiteral("Servicio:"), this);
    auto* detalle = new QGroupBox(QStringLiteral("Detalle Cotización"), servicio);
    dbgCotizacion = new grid::DataGrid(detalle);
    dbgCotizacion->setObjectName(QStringLiteral("dbgCotizacion"));
    quotation.setUpGrid(*dbgCotizacion, dsArticulosCot, dsClavesArtCot);
    dbgCotizacion->setDeleteQuestion(QStringLiteral("¿Desea eliminar la línea de servicio?"));
    dbgCotizacion->view()->setWordWrap(true);
    auto* dl = new QVBoxLayout(detalle);
    dl->setContentsMargins(4, 4, 4, 4);
    dl->addWidget(dbgCotizacion);
    auto* sl = new QVBoxLayout(servicio);
    sl->setContentsMargins(4, 4, 4, 4);
    sl->addWidget(detalle);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbCotizacion);
    layout->addLayout(header);
    layout->addWidget(servicio, 1);

    connect(tbGuardarCotizacion, &QToolButton::clicked, this, [this] { GuardarClick(); });
    connect(tbGenerarCotizacion, &QToolButton::clicked, this, [this] { ToolButton5Click(); });
}

// The grid goes before the data sets it shows.
QuotationTab::~QuotationTab() { delete dbgCotizacion; }

QVariant QuotationTab::orderValue(const QString& field) const
{
    const DataSet& order = editor_.orderRecord();
    return hasRow(order) && order.hasColumn(field) ? order.value(field) : QVariant();
}

void QuotationTab::showError(const QString& text) { dialogs::error(text, editor_.messageParent()); }

// --- the editor's steps -------------------------------------------------------

void QuotationTab::reread(const QVariant& orderId)
{
    rereadList(dsArticulosCot);
    rereadList(dsClavesArtCot);
    quotation.reread(orderId);
    quotation.updateFooter(*dbgCotizacion);
}

bool QuotationTab::postEdited()
{
    if (!dbgCotizacion->commitEdit())
        return false;
    // A line appended and left blank would stop every save without a word.
    if (QuotationLines::isBlank(quotation.dsServiciosCot)) {
        dbgCotizacion->cancelRow();
        return true;
    }
    return dbgCotizacion->postRow();
}

void QuotationTab::cancelEdits() { dbgCotizacion->cancelRow(); }

void QuotationTab::showEvent(QShowEvent* event)
{
    OrderTab::showEvent(event);
    // The lines are shared with the other tabs: one just added or changed at
    // reception is priced here without a save first. The footer keeps the
    // sums of the last read of the order.
    DataSet& lines = quotation.dsServiciosCot;
    if (event->spontaneous() || !lines.isOpen() || lines.isEditing() || dbgCotizacion->cellEditor())
        return;
    try {
        lines.reopen();
    } catch (const DbError& e) {
        showError(e.text());
    }
}

// --- "Guardar" ------------------------------------------------------------------

bool QuotationTab::GuardarClick()
{
    if (!postEdited())
        return false;
    // The order save rather than a bare commit: a new order gets its folio
    // with its lines, and header changes are not dropped by the re-read below.
    if (!editor_.orderSave())
        return false;
    if (!editor_.editorReread())
        return false;
    dialogs::information(QStringLiteral("La información se guardo correctamente."), editor_.messageParent());
    return true;
}

// --- "Generar Cotización Kordalis" ------------------------------------------------

bool QuotationTab::ToolButton5Click()
{
    DataSet& order = editor_.orderRecord();
    if (!hasRow(order))
        return false;
    // The generation reads the lines as stored; and whatever was typed on any
    // tab must outlive a failed attempt and the re-read that follows it.
    if (!editor_.postEdits())
        return false;

    using host::HostResult;
    HostResult result;
    bool failed = false;
    try {
        host::GeneraCotizacion::Order o;
        o.ordenServicioId = editor_.currentOrderId();
        o.clienteId = orderValue(QStringLiteral("CLIENTE_ID"));
        o.vendedorId = orderValue(QStringLiteral("VENDEDOR_ID"));
        o.mecanicoId = orderValue(QStringLiteral("MECANICO_ID"));
        result = host::GeneraCotizacion(editor_.transaction()).run(o);
    } catch (const DbError& e) {
        // The generation has undone what it wrote; the rest stays pending.
        showError(e.text());
        failed = true;
    }

    bool written = false;
    if (!failed && result.ok()) {
        try {
            if (!order.isEditing())
                order.edit();
            order.setValue(QStringLiteral("FECHA_HORA_COTIZACION"), QDateTime::currentDateTime());
            order.setValue(QStringLiteral("FOLIO_COTIZACION"), result.folio);
            order.setValue(QStringLiteral("ESTATUS"), QStringLiteral("COTIZACION"));
        } catch (const DbError& e) {
            showError(e.text());
            return false;
        }
        dialogs::information(QStringLiteral("Se creó la Cotización Kordalis: ") + result.folio,
                             editor_.messageParent());
        // A save that failed has told why; the quotation and the order's marks
        // stay pending together so that the next save stores them.
        if (!editor_.orderSave())
            return false;
        written = true;
    } else if (!failed) {
        auto tell = [this, &result](const QString& text) {
            if (text.isEmpty())
                return;
            if (result.icon == HostResult::Icon::Error)
                showError(text);
            else if (result.icon == HostResult::Icon::Information)
                dialogs::information(text, editor_.messageParent());
        };
        tell(result.text);
        tell(result.secondText);
        if (!result.editorError.isEmpty())
            editor_.errorText() = result.editorError;
    }
    editor_.editorReread();
    return written;
}

} // namespace vx::orders
