// The order editor's window: the title strip and the tabs, opening an order
// with its synchronisation points, the order save, the re-read and the ways out.
#include "ordereditor.h"

#include "data/lockprobe.h"

#include "assignmenttab.h"
#include "followuptab.h"
#include "ordersave.h"
#include "orderstatements.h"
#include "partsrequesttab.h"
#include "quotationtab.h"
#include "receptiontab.h"
#include "sync/ordersync.h"
#include "workstatustab.h"

#include "data/dberror.h"
#include "data/formats.h"
#include "data/query.h"
#include "data/session.h"
#include "data/transaction.h"
#include "dialogs/messagebox.h"
#include "grid/fieldbinder.h"

#include <QDate>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vx::orders {

using data::DataSet;
using data::DbError;

namespace {

// Names both the order's key column and the order statement's parameter, so setParam and value use
// the same text.
const QString kId = QStringLiteral("ORDEN_SERVICIO_ID");

// Orders older than this predate the synchronisations.
const QDate kSyncSince(2012, 2, 11);

// An invalid QVariant counts as null too, so a field that was never read and a SQL NULL are
// treated alike.
bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

void reread(DataSet& ds)
{
    // Closed first, so that a list starts again at its first row.
    ds.close();
    ds.open();
}

} // namespace

// The window's own transaction is made on the session's database. session_ is kept for the main
// transaction and for holderOf's separate monitoring transaction.
TfmOrdenDeServicio::TfmOrdenDeServicio(data::Session& session, QWidget* parent)
    : QDialog(parent), trWriteOrden(session.IBDatabase1, QStringLiteral("trWriteOrden")), session_(session)
{
    setObjectName(QStringLiteral("fmOrdenDeServicio"));
    setWindowTitle(QStringLiteral("Orden de Servicio"));
    setModal(true);
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    dsOrdenesServicios.setTransaction(&trWriteOrden);
    configureOrderRecord(dsOrdenesServicios);
    // Every post of the order record first passes through the tabs' checks in
    // dsOrdenesServiciosBeforePost; a false return stops the post.
    dsOrdenesServicios.beforePost = [this](DataSet& ds) { return dsOrdenesServiciosBeforePost(ds); };
    // What another workstation stored since the order was read is taken
    // before a save, so that it does not put back the values it replaced.
    dsOrdenesServicios.setGuardStoredChanges(
        true, QStringLiteral("Otra estación de trabajo guardó cambios en esta orden mientras usted la editaba (%1). "
                             "Ahora se muestran sus valores en lo que usted no había modificado; lo que usted "
                             "escribió se conserva. Revise la orden y guarde de nuevo."));
    // dsPedido shares trWriteOrden, so the sales-order lookup sees what this window has written
    // before any commit.
    dsPedido.setTransaction(&trWriteOrden);
    dsPedido.setSelectSql(sql::salesOrder());
    // The binder is parented to the window, which deletes it; below, it feeds lblEstatus from
    // ESTATUS.
    binder_ = new grid::FieldBinder(dsOrdenesServicios, this);

    // Title strip.
    lblTitulo = new QLabel(QStringLiteral("Nueva Orden de servicio."), this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont heading = lblTitulo->font();
    heading.setBold(true);
    // The heading is 1.4 times the default size; for example, 9 points become 12.6.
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
    // Stays hidden until setCostLock(true) shows it.
    lblCostos->hide();
    binder_->bindDisplay(lblEstatus, QStringLiteral("ESTATUS"));
    auto* strip = new QHBoxLayout;
    strip->addWidget(lblTitulo);
    strip->addStretch(1);
    strip->addWidget(lblCostos);
    strip->addSpacing(24);
    strip->addWidget(lblEstatus);

    // The tabs, always in this order: a new tab is its class and one line here.
    pcOrdenServicio = new QTabWidget(this);
    pcOrdenServicio->setObjectName(QStringLiteral("pcOrdenServicio"));
    // Each tab gets the window as its EditorContext. addTab makes the tab widget their parent,
    // which is why deleting pcOrdenServicio in the destructor deletes them.
    tabs_ = {new ReceptionTab(*this),   new AssignmentTab(*this), new QuotationTab(*this),
             new PartsRequestTab(*this), new WorkStatusTab(*this), new FollowUpTab(*this)};
    for (OrderTab* t : tabs_)
        pcOrdenServicio->addTab(t, t->caption());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(2);
    layout->addLayout(strip);
    layout->addWidget(pcOrdenServicio, 1);

    // Any row move, row change or state change of the order record clears recordFresh_. The next
    // rereadOrderAndLists then reads the record again instead of relying on prepareOrder's read.
    for (auto signal : {&DataSet::rowChanged, &DataSet::currentRowChanged})
        connect(&dsOrdenesServicios, signal, this, [this] { recordFresh_ = false; });
    connect(&dsOrdenesServicios, &DataSet::stateChanged, this, [this] { recordFresh_ = false; });

    // Whole on a 1366x768 screen below its task bar; usable down to 1280x720.
    resize(1220, 680);
    setMinimumSize(960, 600);
}

TfmOrdenDeServicio::~TfmOrdenDeServicio()
{
    // The tabs' grids go before the data sets they show.
    delete pcOrdenServicio;
    pcOrdenServicio = nullptr;
}

// The main transaction is the session's trTrans, not trWriteOrden.
data::Transaction& TfmOrdenDeServicio::mainTransaction() { return session_.trTrans; }

void TfmOrdenDeServicio::showError(const QString& text) { dialogs::error(text, this); }

bool TfmOrdenDeServicio::isPartsTabShown() const
{
    // indexOf gives -1 when the tab is not in the widget.
    return pcOrdenServicio->isTabVisible(pcOrdenServicio->indexOf(tab<PartsRequestTab>()));
}

void TfmOrdenDeServicio::keyPressEvent(QKeyEvent* event)
{
    // Escape belongs to the grid and the fields: it never closes the order.
    if (event->key() == Qt::Key_Escape) {
        // Accepting and returning keeps the event away from QDialog::keyPressEvent, which would
        // reject the dialog on Escape.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmOrdenDeServicio::prepareOrder(const QVariant& orderId)
{
    // The read needs an active transaction; one still open from an earlier showing is continued
    // rather than restarted.
    trWriteOrden.startIfNeeded();
    dsOrdenesServicios.setParam(kId, orderId);
    // The lines follow with everything else when the window shows.
    reread(dsOrdenesServicios);
    // Set after the read because the read's own signals clear the flag.
    recordFresh_ = true;
}

void TfmOrdenDeServicio::setCostLock(bool locked)
{
    // Disabling the tab widget disables every tab and its fields at once.
    pcOrdenServicio->setEnabled(!locked);
    lblCostos->setVisible(locked);
}

bool TfmOrdenDeServicio::checkAdminPassword()
{
    // Without a check wired in, nobody is the administrator.
    return adminCheck_ && adminCheck_(trWriteOrden);
}

void TfmOrdenDeServicio::printForm(const QString& form)
{
    // With no printer wired in, nothing is printed.
    if (printer_)
        printer_(form, currentOrderId_);
}

// --- opening ----------------------------------------------------------------

void TfmOrdenDeServicio::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show requested by the program runs the opening. A spontaneous show from the window
    // system, such as restoring a minimised window, keeps the current state.
    if (!event->spontaneous())
        FormShow();
}

void TfmOrdenDeServicio::FormShow()
{
    // The lock is lifted and the tabs are prepared before any read, so a failing read still leaves
    // them unlocked. The current tab's opened() runs even after an error.
    setCostLock(false);
    for (OrderTab* t : tabs_)
        t->showing();
    currentOrderId_ = 0;
    try {
        trWriteOrden.startIfNeeded();
        pcOrdenServicio->setCurrentIndex(0);
        rereadOrderAndLists();
        // A NULL order parameter gives no row, so an empty record means a new order.
        if (dsOrdenesServicios.isEmpty())
            openNewOrder();
        else
            openExistingOrder();
    } catch (const DbError& e) {
        showError(e.text());
    }
    if (auto* current = qobject_cast<OrderTab*>(pcOrdenServicio->currentWidget()))
        current->opened();
}

void TfmOrdenDeServicio::openNewOrder()
{
    lblTitulo->setText(QStringLiteral("Nueva Orden de servicio."));
    selectedCustomer_ = 0;
    salesOrder_ = SalesOrder{};
    // A new order has no sales order yet, so the parts tab is hidden.
    pcOrdenServicio->setTabVisible(pcOrdenServicio->indexOf(tab<PartsRequestTab>()), false);
    data::Query spGenDoctoId(trWriteOrden, sql::newOrderId());
    spGenDoctoId.execute();
    // The new id is the DOCTO_ID output of the id procedure.
    currentOrderId_ = spGenDoctoId.value(QStringLiteral("DOCTO_ID")).toInt();
    // A re-read after a commit must find the order once it is stored.
    dsOrdenesServicios.setParam(kId, currentOrderId_);
    dsOrdenesServicios.insert();
    dsOrdenesServicios.setValue(kId, currentOrderId_);
    dsOrdenesServicios.setValue(QStringLiteral("FECHA_HORA_RECEPCION"), QDateTime::currentDateTime());
    dsOrdenesServicios.setValue(QStringLiteral("ESTATUS"), QStringLiteral("RECEPCION"));
}

void TfmOrdenDeServicio::apply(const SyncResult& result)
{
    if (result.changed) {
        // A change is committed and a new transaction started before everything is read again, so
        // the synchronisation's writes are kept even if the user later discards. Messages are
        // shown only after the re-read.
        trWriteOrden.commit();
        trWriteOrden.start();
        rereadOrderAndLists();
    } else if (result.reread) {
        rereadOrderAndLists();
    }
    for (const QString& text : result.messages)
        showError(text);
    if (result.locked)
        setCostLock(true);
}

void TfmOrdenDeServicio::openExistingOrder()
{
    currentOrderId_ = dsOrdenesServicios.value(kId).toInt();
    selectedCustomer_ = dsOrdenesServicios.value(QStringLiteral("CLIENTE_ID")).toInt();
    const QVariant fecha = dsOrdenesServicios.value(QStringLiteral("FECHA"));
    // An order with a NULL FECHA counts as older than kSyncSince and gets neither synchronisation.
    const bool synchronised = !isNull(fecha) && fecha.toDate() >= kSyncSince;
    if (synchronised && sync_) {
        // The quotation synchronisation runs and is applied, possibly with a commit, before the
        // purchase-order synchronisation starts.
        apply(sync_->sincronizaCotizacion(trWriteOrden, currentOrderId_, salesOrder_));
        apply(sync_->sincronizaOrdenesCompra(trWriteOrden, currentOrderId_, salesOrder_));
    }
    // The sales order is looked up after the synchronisations, which may change what it finds.
    lookUpSalesOrder();
    const int partsTab = pcOrdenServicio->indexOf(tab<PartsRequestTab>());
    if (!salesOrder_.found()) {
        pcOrdenServicio->setTabVisible(partsTab, false);
    } else {
        // For orders older than kSyncSince, the sales order is imported only when no link to its
        // folio exists and the totals differ.
        if (!synchronised && sync_) {
            data::Query links(trWriteOrden, sql::salesOrderLinks());
            links.setParam(kId, currentOrderId_);
            links.setParam(QStringLiteral("FOLIO_PEDIDO"), salesOrder_.folio);
            links.execute();
            // No returned row counts as no link.
            const int count = links.next() ? links.value(0).toInt() : 0;
            links.close();
            if (count == 0 && sync_->totalPedidoDifiere(trWriteOrden, currentOrderId_, salesOrder_))
                apply(sync_->importaPedido(trWriteOrden, currentOrderId_, salesOrder_));
        }
        pcOrdenServicio->setTabVisible(partsTab, true);
        // The record goes into edit before the sales order's date is copied into
        // FECHA_HORA_CREA_PED.
        dsOrdenesServicios.edit();
        dsOrdenesServicios.setValue(QStringLiteral("FECHA_HORA_CREA_PED"), salesOrder_.fecha);
        // Trimmed so that a status padded with spaces still compares equal.
        if (dsOrdenesServicios.value(QStringLiteral("ESTATUS")).toString().trimmed() == QLatin1String("SOLICITUD")) {
            data::Query pending(trWriteOrden, sql::pendingPurchaseOrders());
            pending.setParam(kId, currentOrderId_);
            pending.execute();
            const int total = pending.next() ? pending.value(QStringLiteral("TOTAL")).toInt() : 0;
            pending.close();
            // Any purchase order still pending, for example TOTAL 2, clears FECHA_HORA_OC.
            if (total > 0) {
                dsOrdenesServicios.setValue(QStringLiteral("FECHA_HORA_OC"), QVariant());
            } else {
                const QVariant received = data::selectValue(trWriteOrden, sql::latestReception(),
                                                            {{kId, currentOrderId_}}, QStringLiteral("FECHA"));
                if (!isNull(received)) {
                    // Everything bought has arrived: the work can start.
                    dsOrdenesServicios.setValue(QStringLiteral("FECHA_HORA_OC"), received);
                    dsOrdenesServicios.setValue(QStringLiteral("ESTATUS"), QStringLiteral("TRABAJO"));
                    // A refused post ends the opening here, without the price check or the title.
                    if (!dsOrdenesServicios.post())
                        return;
                    apply(SyncResult{true, false, {}});
                }
            }
        }
    }
    // The price check runs for every existing order when sync_ is set, whatever the order's date.
    if (sync_)
        apply(sync_->validaPrecios(trWriteOrden, currentOrderId_, salesOrder_));
    pcOrdenServicio->setCurrentIndex(0);
    lblTitulo->setText(QStringLiteral("Orden de servicio No.: ")
                       + data::formatValue(dsOrdenesServicios.value(QStringLiteral("FOLIO")), QString()));
}

void TfmOrdenDeServicio::lookUpSalesOrder()
{
    dsPedido.setParam(QStringLiteral("FOLIO_COTIZACION"), dsOrdenesServicios.value(QStringLiteral("FOLIO_COTIZACION")));
    reread(dsPedido);
    // Reset after the re-read, so an empty lookup leaves salesOrder_ at its defaults.
    salesOrder_ = SalesOrder{};
    if (dsPedido.isEmpty())
        return;
    // Only the first row's values are kept.
    dsPedido.first();
    salesOrder_.folio = dsPedido.value(QStringLiteral("FOLIO")).toString();
    salesOrder_.fecha = dsPedido.value(QStringLiteral("FECHA"));
    salesOrder_.doctoVeId = dsPedido.value(QStringLiteral("DOCTO_VE_ID")).toInt();
    salesOrder_.idCot = dsPedido.value(QStringLiteral("ID_COT")).toInt();
}

// --- re-reads ---------------------------------------------------------------

void TfmOrdenDeServicio::rereadOrderAndLists()
{
    // Just read by prepareOrder() in this same transaction: once is enough.
    if (!recordFresh_)
        reread(dsOrdenesServicios);
    // Cleared whether or not a read happened, so only the first call after prepareOrder skips the
    // read.
    recordFresh_ = false;
    // With no current row, the tabs are given a null id.
    const bool has = dsOrdenesServicios.isOpen() && dsOrdenesServicios.currentRow() >= 0;
    const QVariant id = has ? dsOrdenesServicios.value(kId) : QVariant();
    for (OrderTab* t : tabs_)
        t->reread(id);
}

bool TfmOrdenDeServicio::editorReread()
{
    // On a database error the text is shown and false is returned, and the window stays open.
    try {
        trWriteOrden.startIfNeeded();
        rereadOrderAndLists();
        return true;
    } catch (const DbError& e) {
        showError(e.text());
        return false;
    }
}

// --- saves and the ways out ---------------------------------------------------

bool TfmOrdenDeServicio::dsOrdenesServiciosBeforePost(DataSet& ds)
{
    // The first tab that refuses stops the post; the tabs after it are not asked.
    for (OrderTab* t : tabs_)
        if (!t->beforeOrderPost(ds))
            return false;
    return true;
}

QString TfmOrdenDeServicio::holderOf(qint64 transactionId)
{
    // A non-positive id gives an empty text, and saveErrorText then leaves out the parentheses.
    if (transactionId <= 0)
        return {};
    // The monitoring tables show other users' connections only to an
    // administrator; anyone else learns the transaction alone.
    try {
        // A separate read-only transaction keeps this lookup out of trWriteOrden; it is committed
        // once read.
        data::Transaction tr(session_.IBDatabase1, QStringLiteral("trMonitor"));
        tr.setReadOnly(true);
        tr.start();
        QString user;
        {
            data::Query q(tr, sql::transactionHolder());
            q.setParam(QStringLiteral("TRANSACCION"), transactionId);
            q.execute();
            if (q.next()) {
                // Column 0 is the user and column 1 the address. With no address the result reads
                // like "usuario SUPERVISOR, transacción 57".
                user = q.value(0).toString().trimmed();
                const QString address = q.value(1).toString().trimmed();
                if (!address.isEmpty())
                    user += QStringLiteral(" desde %1").arg(address);
            }
            q.close();
        }
        tr.commit();
        if (!user.isEmpty())
            return QStringLiteral("usuario %1, transacción %2").arg(user).arg(transactionId);
    } catch (const DbError&) {
        // Who holds it is a courtesy; the message stands without it.
    }
    return QStringLiteral("transacción %1").arg(transactionId);
}

bool TfmOrdenDeServicio::orderStillHeld()
{
    const QVariant id = dsOrdenesServicios.isOpen() ? dsOrdenesServicios.value(kId) : QVariant();
    if (isNull(id))
        return false;
    try {
        // A returned value means some transaction still holds the order's lock.
        return data::lockHolder(session_.IBDatabase1, sql::lockOrder(), QStringLiteral("ORDEN_SERVICIO_ID"), id)
            .has_value();
    } catch (const DbError&) {
        // No answer: the message without the distinction stands.
        return false;
    }
}

QString TfmOrdenDeServicio::saveErrorText(const DbError& e)
{
    // An order without its folio yet is a new one, no one else's: its
    // conflicts are the folio counter's.
    if (e.isConnectionLost() || !e.isLockConflict() || !dsOrdenesServicios.isOpen()
        || dsOrdenesServicios.currentRow() < 0 || isNull(dsOrdenesServicios.value(QStringLiteral("FOLIO"))))
        return e.text();
    // Firebird 3 answers a wait that ran out and a commit met while waiting
    // with the same codes; whether the order is still held tells them apart.
    if (e.isUpdateConflict() && !orderStillHeld())
        return QStringLiteral(
            "No se guardaron los cambios: otra estación de trabajo guardó cambios en esta orden mientras usted la "
            "editaba. Lo que usted escribió sigue en pantalla; al guardar de nuevo se leerán primero los cambios de "
            "la otra estación para que usted los revise.");
    // holderOf may return an empty text, in which case no parentheses are added to the message.
    const QString holder = holderOf(e.concurrentTransaction());
    return QStringLiteral(
               "No se guardaron los cambios: otra estación de trabajo está modificando esta orden%1 y aún no termina. "
               "Lo que usted escribió sigue en pantalla; guarde de nuevo cuando la otra estación haya guardado o "
               "cancelado sus cambios.")
        .arg(holder.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(holder));
}

bool TfmOrdenDeServicio::orderSave()
{
    // Without a current row there is nothing to save, and no message is shown.
    if (!dsOrdenesServicios.isOpen() || dsOrdenesServicios.currentRow() < 0)
        return false;
    try {
        OrderSave save(dsOrdenesServicios, trWriteOrden);
        // Each tab's pending line edits are handed to the save as one of its steps.
        for (OrderTab* t : tabs_)
            save.addLinePost([t] { return t->postEdited(); });
        return save.run();
    } catch (const DbError& e) {
        showError(saveErrorText(e));
        return false;
    }
}

bool TfmOrdenDeServicio::postEdits()
{
    if (!dsOrdenesServicios.isOpen() || dsOrdenesServicios.currentRow() < 0)
        return false;
    try {
        // The record is posted only while it is in edit. Each tab then posts its own edits, and
        // the first refusal stops the rest.
        if (dsOrdenesServicios.isEditing() && !dsOrdenesServicios.post())
            return false;
        for (OrderTab* t : tabs_)
            if (!t->postEdited())
                return false;
        return true;
    } catch (const DbError& e) {
        showError(saveErrorText(e));
        return false;
    }
}

void TfmOrdenDeServicio::closeEditor(EditorExit how)
{
    switch (how) {
    case EditorExit::Saved:
        // No commit happens here; Saved only closes the window.
        done(QDialog::Accepted);
        return;
    case EditorExit::KeepTransaction:
        // The next showing continues it.
        done(QDialog::Rejected);
        return;
    case EditorExit::Discarded:
        break;
    }
    // Nothing of this visit is kept: what was typed goes with the rollback.
    for (OrderTab* t : tabs_)
        t->cancelEdits();
    // The tabs' edits are cancelled first, then the record's, and then the transaction is rolled
    // back.
    dsOrdenesServicios.cancel();
    try {
        // The rollback runs only on an active transaction. A rollback error is shown, but the
        // window still closes.
        if (trWriteOrden.isActive())
            trWriteOrden.rollback();
    } catch (const DbError& e) {
        showError(e.text());
    }
    done(QDialog::Rejected);
}

} // namespace vx::orders
