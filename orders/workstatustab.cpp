// The work-status tab: its lines with the footers, the work-status save and
// the closing of the order.
#include "workstatustab.h"

#include "orderstatements.h"

#include "data/dberror.h"
#include "data/formats.h"
#include "data/query.h"
#include "data/transaction.h"
#include "dialogs/messagebox.h"
#include "grid/datagrid.h"
#include "grid/fieldbinder.h"

#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::orders {

using data::DataSet;
using data::DbError;

// lines works in the editor's transaction, and order_ refers to the editor's order record, which
// the binder ties to the tab's widgets.
WorkStatusTab::WorkStatusTab(EditorContext& editor)
    : OrderTab(editor, QStringLiteral("tsEstatusTrabajo"), QStringLiteral("Estatus de Trabajo")),
      lines(editor.transaction()),
      order_(editor.orderRecord())
{
    // The mechanics list that the grid's mechanic lookup picks from.
    dsMecanicos2.setTransaction(&editor.transaction());
    dsMecanicos2.setSelectSql(sql::mechanics());
    binder_ = new grid::FieldBinder(order_, this);

    tbEstatusTrabajo = newToolBar(this);
    ToolButton8 = addButton(tbEstatusTrabajo, QString(), QStringLiteral("ToolButton8"));
    ToolButton8->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ToolButton8->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolButton8->setToolTip(QStringLiteral("Guardar"));
    tbCerrarOrden = addButton(tbEstatusTrabajo, QStringLiteral("Cerrar la Orden de Servicio"),
                              QStringLiteral("tbCerrarOrden"));
    // Leaving through this button ends the editor as Discarded.
    tbSalirEstatus = addSalir(tbEstatusTrabajo, QStringLiteral("tbSalirEstatus"), EditorExit::Discarded);

    // The closing date is only displayed, never focused. Its width fits a sample date-time text
    // plus 16 pixels.
    dtpFechaCierre = new QLineEdit(this);
    dtpFechaCierre->setObjectName(QStringLiteral("dtpFechaCierre"));
    dtpFechaCierre->setFocusPolicy(Qt::NoFocus);
    dtpFechaCierre->setMinimumWidth(dtpFechaCierre->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00 p.m."))
                                    + 16);
    binder_->bindDisplay(dtpFechaCierre, QStringLiteral("FECHA_HORA_CIERRE_OS"));

    dbgEstatus = new grid::DataGrid(this);
    dbgEstatus->setObjectName(QStringLiteral("dbgEstatus"));
    lines.setUpGrid(*dbgEstatus, dsMecanicos2);

    auto* recomendaciones = new QGroupBox(QStringLiteral("Recomendaciones"), this);
    memRecomendaciones = new QPlainTextEdit(recomendaciones);
    memRecomendaciones->setObjectName(QStringLiteral("memRecomendaciones"));
    memRecomendaciones->setTabChangesFocus(true);
    // Room for three text lines plus 12 pixels.
    memRecomendaciones->setMinimumHeight(memRecomendaciones->fontMetrics().lineSpacing() * 3 + 12);
    binder_->bindMemo(memRecomendaciones, QStringLiteral("OBSERVACIONES_TRABAJO"));
    auto* rl = new QVBoxLayout(recomendaciones);
    rl->setContentsMargins(4, 4, 4, 4);
    rl->addWidget(memRecomendaciones);

    auto* top = new QHBoxLayout;
    top->addWidget(tbEstatusTrabajo);
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("Fecha y hora de fin de Orden de Servicio:"), this));
    top->addWidget(dtpFechaCierre);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // The grid takes three parts of the spare height, the recommendations one.
    layout->addWidget(dbgEstatus, 3);
    layout->addWidget(recomendaciones, 1);

    // Each footer update the grid asks for reads the open times again.
    connect(dbgEstatus, &grid::DataGrid::updateFooter, this, &WorkStatusTab::footerRefresh);
    connect(ToolButton8, &QToolButton::clicked, this, [this] { workStatusSave(); });
    // Only a completed closing ends the editor as Saved.
    connect(tbCerrarOrden, &QToolButton::clicked, this, [this] {
        if (closeOrder())
            editor_.closeEditor(EditorExit::Saved);
    });
    QWidget::setTabOrder(dbgEstatus->view(), memRecomendaciones);
}

// The grid goes before the data sets it shows.
WorkStatusTab::~WorkStatusTab() { delete dbgEstatus; }

void WorkStatusTab::showError(const QString& text) { dialogs::error(text, editor_.messageParent()); }

void WorkStatusTab::showEvent(QShowEvent* event)
{
    OrderTab::showEvent(event);
    footerRefresh();
}

// --- the editor's steps -------------------------------------------------------

void WorkStatusTab::reread(const QVariant& orderId)
{
    // The mechanics list is read again, then the amount total and the lines of the order.
    rereadList(dsMecanicos2);
    lines.reread(orderId);
}

// Writes the bound widgets into the order record and returns whether that commit succeeded.
bool WorkStatusTab::beforeOrderPost(DataSet&) { return binder_->commit(); }

bool WorkStatusTab::postEdited() { return postLine(); }

void WorkStatusTab::cancelEdits() { dbgEstatus->cancelRow(); }

bool WorkStatusTab::postLine() { return dbgEstatus->postRow(); }

// --- footers --------------------------------------------------------------------

void WorkStatusTab::footerRefresh()
{
    // Between a rollback and the next showing there is nothing to read.
    if (!editor_.transaction().isActive() || !lines.dsServiciosEst.isOpen())
        return;
    // A database error while summing is shown, and the footers keep what they last showed.
    QString remaining;
    try {
        remaining = lines.remainingTime();
    } catch (const DbError& e) {
        showError(e.text());
        return;
    }
    dbgEstatus->setFooterText(QStringLiteral("TIEMPO_ESTIMADO"), remaining);
    // The amount total is the one read at the last reread, not read again here.
    dbgEstatus->setFooterText(QStringLiteral("IMPORTE_TOTAL"), data::formatNumber(lines.amountTotal(), QStringLiteral("#,#0.00")));
    // Only a saved order, with an id above 0, passes the time to the editor; workStatusSave stores
    // that value.
    if (editor_.currentOrderId() > 0)
        editor_.remainingTime() = remaining;
}

// --- the save and the closing ---------------------------------------------------

bool WorkStatusTab::workStatusSave()
{
    // Without an open order on a current row there is nothing to save.
    if (!order_.isOpen() || order_.currentRow() < 0)
        return false;
    try {
        // The order is posted first; if that fails, the line is not posted.
        if (order_.isEditing() && !order_.post())
            return false;
        if (!postLine())
            return false;
        // What the footer shows for this order now, whatever was drawn last.
        footerRefresh();
        // footerRefresh handles its own database errors, so after one the value stored here is the
        // one set earlier.
        data::Query update(editor_.transaction(), sql::remainingTimeUpdate());
        update.setParam(QStringLiteral("TIEMPO_TOTAL_RESTA"), editor_.remainingTime());
        update.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), editor_.currentOrderId());
        update.execute();
        // Commits only while the transaction is still active.
        if (editor_.transaction().isActive())
            editor_.transaction().commit();
    } catch (const DbError& e) {
        showError(e.text());
        return false;
    }
    // Reached only after a successful commit; the reread's result is the save's. Errors return
    // false without a reread.
    return editor_.editorReread();
}

bool WorkStatusTab::closeOrder()
{
    if (!order_.isOpen() || order_.currentRow() < 0)
        return false;
    // Any answer other than Yes leaves the order untouched.
    if (dialogs::confirm(QStringLiteral("¿Esta seguro de cerrar la Orden de Servicio?"), editor_.messageParent())
        != dialogs::Answer::Yes)
        return false;
    try {
        // A time or a mechanic typed into a line is not lost with the closing.
        if (!postLine())
            return false;
        // The order is put into edit mode only when it is not already there.
        if (!order_.isEditing())
            order_.edit();
        // The closing time is the local clock at this moment, and the status becomes CERRADO.
        order_.setValue(QStringLiteral("FECHA_HORA_CIERRE_OS"), QDateTime::currentDateTime());
        order_.setValue(QStringLiteral("ESTATUS"), QStringLiteral("CERRADO"));
        // A failed post returns false before anything is committed here.
        if (!order_.post())
            return false;
        if (editor_.transaction().isActive())
            editor_.transaction().commit();
    } catch (const DbError& e) {
        showError(e.text());
        return false;
    }
    return true;
}

} // namespace vx::orders
