// What the order editor does: opening an order, the customer lookups and
// fill, the header post rule, the saves, the re-read and the ways out.
#include "ordereditor.h"

#include "fieldbinder.h"
#include "headerrule.h"
#include "ordersave.h"
#include "orderstatements.h"
#include "ordersync.h"

#include "data/dberror.h"
#include "data/formats.h"
#include "data/query.h"
#include "dialogs/messagebox.h"
#include "grid/datagrid.h"
#include "grid/lookupedit.h"

#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTabWidget>

namespace vx::orders {

using data::DataSet;
using data::DbError;

namespace {

// Key column of the order record, and the parameter name that binds the order on the record, its
// line lists and the opening queries.
const QString kId = QStringLiteral("ORDEN_SERVICIO_ID");
const QString kCliente = QStringLiteral("CLIENTE_ID");

// Orders older than this predate the synchronisations.
const QDate kSyncSince(2012, 2, 11);

// Treats an invalid QVariant (nothing read) the same as a SQL NULL, so callers need only one test
// for "no value".
bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// The text of `textField` in the first row of `list` whose `keyField` holds
// `key`; empty when none does.
QString listText(const DataSet& list, const QString& keyField, const QVariant& key, const QString& textField)
{
    // A null key never matches, so an order with no customer or seller shows empty text instead of
    // a list row that also has a null key. Example: key 7 in rows with keys 3 and 7 gives row 1,
    // and that row's textField.
    const int row = isNull(key) ? -1 : list.findRow(keyField, key);
    return row < 0 ? QString() : list.value(row, list.columnIndex(textField)).toString();
}

} // namespace

// Every DbError caught by the handlers below is shown here, with this window as its parent.
void TfmOrdenDeServicio::showError(const QString& text) { dialogs::error(text, this); }

// Run before the window shows. It binds the id and reads the record in the editor's transaction.
// It then marks the record fresh, so the first rereadOrderAndLists() in FormShow does not read it
// a second time.
void TfmOrdenDeServicio::prepareOrder(const QVariant& orderId)
{
    trWriteOrden.startIfNeeded();
    dsOrdenesServicios.setParam(kId, orderId);
    // The lines follow with everything else when the window shows.
    reread(dsOrdenesServicios);
    recordFresh_ = true;
}

// The registration order is the order in which orderSave() posts the tabs' lines and
// rereadDetails() re-reads them.
void TfmOrdenDeServicio::addLineList(DataSet* lines, std::function<bool()> postEdited)
{
    lineLists_.push_back(LineList{lines, std::move(postEdited)});
}

// Locking disables the whole tab control and shows the costs label in its place. FormShow unlocks
// it at each opening.
void TfmOrdenDeServicio::setCostLock(bool locked)
{
    pcOrdenServicio->setEnabled(!locked);
    lblCostos->setVisible(locked);
}

// --- opening ----------------------------------------------------------------

void TfmOrdenDeServicio::showEvent(QShowEvent* event)
{
    // Only programmatic shows reload the order. Spontaneous shows from the window system, such as
    // restoring a minimised window, keep what is on screen.
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfmOrdenDeServicio::FormShow()
{
    setCostLock(false);
    dtpFechaRecepcion->setEnabled(true);
    // Zeroed before any read, so a failed read leaves no id from an earlier opening.
    currentOrderId_ = 0;
    try {
        trWriteOrden.startIfNeeded();
        pcOrdenServicio->setCurrentWidget(tsRecepcion);
        rereadOrderAndLists();
        // An empty record means the id bound by prepareOrder found no row, so a new order is
        // started instead.
        if (dsOrdenesServicios.isEmpty())
            openNewOrder();
        else
            openExistingOrder();
    } catch (const DbError& e) {
        showError(e.text());
    }
    // Runs even after an error, so the customer lookup always gets the focus.
    dblClientes->setFocus();
}

void TfmOrdenDeServicio::openNewOrder()
{
    lblTitulo->setText(QStringLiteral("Nueva Orden de servicio."));
    selectedCustomer_ = 0;
    salesOrder_ = SalesOrder{};
    // A new order has no sales order yet, so the parts request tab stays hidden.
    pcOrdenServicio->setTabVisible(pcOrdenServicio->indexOf(tsSolicitudPiezas), false);
    data::Query spGenDoctoId(trWriteOrden, sql::newOrderId());
    spGenDoctoId.execute();
    // The id comes from the DOCTO_ID output of the stored procedure, run in the editor's write
    // transaction.
    currentOrderId_ = spGenDoctoId.value(QStringLiteral("DOCTO_ID")).toInt();
    // A re-read after a commit must find the order once it is stored.
    dsOrdenesServicios.setParam(kId, currentOrderId_);
    // The folio is left empty, so the first OrderSave::run() draws one through postWithNewFolio().
    // FECHA is filled by the insert statement itself.
    dsOrdenesServicios.insert();
    dsOrdenesServicios.setValue(kId, currentOrderId_);
    dsOrdenesServicios.setValue(QStringLiteral("FECHA_HORA_RECEPCION"), QDateTime::currentDateTime());
    dsOrdenesServicios.setValue(QStringLiteral("ESTATUS"), QStringLiteral("RECEPCION"));
}

void TfmOrdenDeServicio::openExistingOrder()
{
    currentOrderId_ = dsOrdenesServicios.value(kId).toInt();
    // selectedCustomer_ is what the header post rule receives for this order.
    selectedCustomer_ = dsOrdenesServicios.value(kCliente).toInt();
    const QVariant fecha = dsOrdenesServicios.value(QStringLiteral("FECHA"));
    // A null FECHA counts as not synchronised. Such an order skips the sync calls below and may
    // import its sales order instead.
    const bool synchronised = !isNull(fecha) && fecha.toDate() >= kSyncSince;
    // sync_ may be null, and then every sync step in this method is skipped.
    if (synchronised && sync_) {
        sync_->sincronizaCotizacion(*this);
        sync_->sincronizaOrdenesCompra(*this);
    }
    lookUpSalesOrder();
    const int partsTab = pcOrdenServicio->indexOf(tsSolicitudPiezas);
    // No sales order for the quotation folio: the parts tab stays hidden and the status is left as
    // it is.
    if (!salesOrder_.found()) {
        pcOrdenServicio->setTabVisible(partsTab, false);
    } else {
        if (!synchronised && sync_) {
            data::Query links(trWriteOrden, sql::salesOrderLinks());
            links.setParam(kId, currentOrderId_);
            links.setParam(QStringLiteral("FOLIO_PEDIDO"), salesOrder_.folio);
            links.execute();
            // COUNT(*) returns one row; a missing row is taken as zero. The sales order is
            // imported only when no purchase-order row links it to this order and its total
            // differs.
            const int count = links.next() ? links.value(0).toInt() : 0;
            links.close();
            if (count == 0 && sync_->totalPedidoDifiere(*this, salesOrder_.doctoVeId))
                sync_->importaPedido(*this);
        }
        pcOrdenServicio->setTabVisible(partsTab, true);
        // Stamps the sales order's creation time. The record stays in editing until a later post.
        dsOrdenesServicios.edit();
        dsOrdenesServicios.setValue(QStringLiteral("FECHA_HORA_CREA_PED"), salesOrder_.fecha);
        // Only an order in SOLICITUD (surrounding blanks ignored) can move on to TRABAJO.
        if (dsOrdenesServicios.value(QStringLiteral("ESTATUS")).toString().trimmed() == QLatin1String("SOLICITUD")) {
            data::Query pending(trWriteOrden, sql::pendingPurchaseOrders());
            pending.setParam(kId, currentOrderId_);
            pending.execute();
            const int total = pending.next() ? pending.value(QStringLiteral("TOTAL")).toInt() : 0;
            pending.close();
            // Any pending purchase order clears the purchase-order time, because the wait is not
            // over.
            if (total > 0) {
                dsOrdenesServicios.setValue(QStringLiteral("FECHA_HORA_OC"), QVariant());
            } else {
                // With nothing pending, the latest reception time is read. It is null when nothing
                // has been received, and then nothing changes.
                const QVariant received = data::selectValue(trWriteOrden, sql::latestReception(),
                                                            {{kId, currentOrderId_}}, QStringLiteral("FECHA"));
                if (!isNull(received)) {
                    // Everything bought has arrived: the work can start.
                    dsOrdenesServicios.setValue(QStringLiteral("FECHA_HORA_OC"), received);
                    dsOrdenesServicios.setValue(QStringLiteral("ESTATUS"), QStringLiteral("TRABAJO"));
                    // A refused post leaves the record in editing and skips the rest of the
                    // opening, including the title.
                    if (!dsOrdenesServicios.post())
                        return;
                    // Commit and restart so the new status is stored at once. The re-read that
                    // follows shows what was stored, since recordFresh_ is already false.
                    trWriteOrden.commit();
                    trWriteOrden.start();
                    rereadOrderAndLists();
                }
            }
        }
    }
    if (sync_)
        sync_->validaPrecios(*this);
    pcOrdenServicio->setCurrentWidget(tsRecepcion);
    // Uses the stored folio, so a new order, whose folio is still empty, keeps the "Nueva" title
    // set by openNewOrder.
    lblTitulo->setText(QStringLiteral("Orden de servicio No.: ")
                       + data::formatValue(dsOrdenesServicios.value(QStringLiteral("FOLIO")), QString()));
}

void TfmOrdenDeServicio::lookUpSalesOrder()
{
    // Read once per opening. Because the statement gives one row per sales order line, the header
    // values come from the first row.
    dsPedido.setParam(QStringLiteral("FOLIO_COTIZACION"), dsOrdenesServicios.value(QStringLiteral("FOLIO_COTIZACION")));
    reread(dsPedido);
    // Reset before the check, so a sales order from an earlier opening never carries over.
    salesOrder_ = SalesOrder{};
    if (dsPedido.isEmpty())
        return;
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
    // Cleared on every call, so only the first re-read after prepareOrder is skipped.
    recordFresh_ = false;
    // The lines are read before the lookup lists. With no current row they get a null id and come
    // back empty, not holding the previous order's lines.
    rereadDetails();
    for (DataSet* list : {&dsClientes, &dsClavesClientes, &dsCondicionesPago, &dsArticulos, &dsArticulosCot,
                          &dsMecanicos, &dsMecanicos2, &dsProveedores, &dsVendedores, &dsClavesArt, &dsClavesArtCot})
        reread(*list);
    // Once the order is loaded, its reception date can be seen but not edited.
    dtpFechaRecepcion->setReadOnly(true);
    // The lists may have been closed when the record was read.
    showConditionOfRecord();
    // The lookup texts are derived from the lists just read, so they must come after them.
    refreshLookups();
}

void TfmOrdenDeServicio::rereadDetails()
{
    const bool has = dsOrdenesServicios.isOpen() && dsOrdenesServicios.currentRow() >= 0;
    const QVariant id = has ? dsOrdenesServicios.value(kId) : QVariant();
    reception.reread(id);
    for (const LineList& l : lineLists_) {
        l.lines->setParam(kId, id);
        reread(*l.lines);
    }
}

// Starts the transaction again if a commit ended it. Errors are shown and reported as false.
bool TfmOrdenDeServicio::editorReread()
{
    try {
        trWriteOrden.startIfNeeded();
        rereadOrderAndLists();
        return true;
    } catch (const DbError& e) {
        showError(e.text());
        return false;
    }
}

// --- the header ---------------------------------------------------------------

bool TfmOrdenDeServicio::dsOrdenesServiciosBeforePost(DataSet& ds)
{
    // Pending widget edits go into the record first; a refusal here stops the post.
    if (!binder_->commit())
        return false;
    // conditionText_ and selectedCustomer_ hold what the user last chose. The rule applies them to
    // the row being posted.
    headerRule_.apply(ds, selectedCustomer_, dsClientes, conditionText_);
    return true;
}

void TfmOrdenDeServicio::customerClosedUp(grid::LookupEdit* lookup, bool chosen)
{
    // Cancelling the dialog leaves the order's customer as it was.
    if (!chosen || !dsOrdenesServicios.isOpen() || dsOrdenesServicios.currentRow() < 0)
        return;
    try {
        // The id comes from the current row of the lookup's own list.
        const QVariant id = lookup->list()->value(kCliente);
        dsOrdenesServicios.setValue(kCliente, id);
        selectedCustomer_ = id.toInt();
        customerFill();
    } catch (const DbError& e) {
        showError(e.text());
    }
}

void TfmOrdenDeServicio::customerFill()
{
    // filledAddress_ takes precedence over the record's address columns in refreshAddress until it
    // is replaced.
    const CustomerData customer = CustomerData::read(trWriteOrden, selectedCustomer_);
    filledAddress_ = customer;
    refreshAddress();
    // A pending edit is posted first. If that is refused, the fill stops with only the address
    // shown.
    if (dsOrdenesServicios.isEditing() && !dsOrdenesServicios.post())
        return;
    dsOrdenesServicios.edit();
    // A customer with no condition leaves the list where it was, but the condition text still
    // takes the customer's value, possibly empty.
    if (!isNull(customer.condPagoId))
        dsCondicionesPago.locate(QStringLiteral("COND_PAGO_ID"), customer.condPagoId);
    setConditionText(customer.condicionPago);
    // This post runs the header rule with the new condition text.
    dsOrdenesServicios.post();
}

void TfmOrdenDeServicio::dblCondicionPagoCloseUp(bool chosen)
{
    if (!chosen || !dsOrdenesServicios.isOpen() || dsOrdenesServicios.currentRow() < 0)
        return;
    try {
        setConditionText(dsCondicionesPago.value(QStringLiteral("NOMBRE")).toString());
        // A choice is a change: the next save stores it even when nothing else changed.
        dsOrdenesServicios.setValue(QStringLiteral("COND_PAGO_ID"),
                                    dsCondicionesPago.value(QStringLiteral("COND_PAGO_ID")));
    } catch (const DbError& e) {
        showError(e.text());
    }
}

void TfmOrdenDeServicio::dblVendedorCloseUp(bool chosen)
{
    if (!chosen || !dsOrdenesServicios.isOpen() || dsOrdenesServicios.currentRow() < 0)
        return;
    try {
        dsOrdenesServicios.setValue(QStringLiteral("VENDEDOR_ID"), dsVendedores.value(QStringLiteral("VENDEDOR_ID")));
    } catch (const DbError& e) {
        showError(e.text());
    }
}

// Shows the condition whose COND_PAGO_ID the record holds. The text is empty when there is no
// record, no such column or no match.
void TfmOrdenDeServicio::showConditionOfRecord()
{
    const bool has = dsOrdenesServicios.isOpen() && dsOrdenesServicios.currentRow() >= 0
        && dsOrdenesServicios.hasColumn(QStringLiteral("COND_PAGO_ID"));
    setConditionText(has ? listText(dsCondicionesPago, QStringLiteral("COND_PAGO_ID"),
                                    dsOrdenesServicios.value(QStringLiteral("COND_PAGO_ID")), QStringLiteral("NOMBRE"))
                         : QString());
}

void TfmOrdenDeServicio::setConditionText(const QString& text)
{
    // Stored for the header rule on the next post, and also shown and located in the lookup.
    conditionText_ = text;
    dblCondicionPago->setText(text);
    dblCondicionPago->setLocate(QStringLiteral("NOMBRE"), text);
}

void TfmOrdenDeServicio::refreshLookups()
{
    const bool has = dsOrdenesServicios.isOpen() && dsOrdenesServicios.currentRow() >= 0;
    auto field = [&](const QString& name) {
        // With no current row or no such column the id is null. Example: no customer gives empty
        // text in both customer lookups.
        return has && dsOrdenesServicios.hasColumn(name) ? dsOrdenesServicios.value(name) : QVariant();
    };
    const QVariant customer = field(kCliente);
    dblClientes->setText(listText(dsClientes, kCliente, customer, QStringLiteral("NOMBRE")));
    dblClientes->setLocate(kCliente, customer);
    dblClaveCliente->setText(listText(dsClavesClientes, kCliente, customer, QStringLiteral("CLAVE_CLIENTE")));
    dblClaveCliente->setLocate(kCliente, customer);
    const QVariant seller = field(QStringLiteral("VENDEDOR_ID"));
    dblVendedor->setText(listText(dsVendedores, QStringLiteral("VENDEDOR_ID"), seller, QStringLiteral("NOMBRE")));
    dblVendedor->setLocate(QStringLiteral("VENDEDOR_ID"), seller);
}

void TfmOrdenDeServicio::refreshAddress()
{
    const QStringList& fields = CustomerData::addressFields();
    const bool has = dsOrdenesServicios.isOpen() && dsOrdenesServicios.currentRow() >= 0;
    // Widget i shows address field i and runs over the shorter of the two lists. The text comes
    // from the customer just filled when there is one, otherwise from the record.
    for (int i = 0; i < addressFields_.size() && i < fields.size(); ++i) {
        QString text;
        if (filledAddress_)
            text = filledAddress_->address.value(i);
        else if (has && dsOrdenesServicios.hasColumn(fields[i]))
            text = dsOrdenesServicios.value(fields[i]).toString();
        // Only changed text is set, with the cursor placed at the start so long values show from
        // their beginning.
        if (addressFields_[i]->text() != text) {
            addressFields_[i]->setText(text);
            addressFields_[i]->setCursorPosition(0);
        }
    }
}

// --- saves and the ways out ---------------------------------------------------

bool TfmOrdenDeServicio::orderSave()
{
    if (!dsOrdenesServicios.isOpen() || dsOrdenesServicios.currentRow() < 0)
        return false;
    try {
        // The reception line is posted first, then each tab's edited line in registration order.
        // The first refusal stops the save.
        OrderSave save(dsOrdenesServicios, trWriteOrden);
        save.addLinePost([this] { return postReceptionLine(); });
        for (const LineList& l : lineLists_)
            save.addLinePost(l.postEdited);
        return save.run();
    } catch (const DbError& e) {
        showError(e.text());
        return false;
    }
}

bool TfmOrdenDeServicio::postReceptionLine()
{
    // A line appended and left blank would stop every save without a word.
    if (!dbgServicios->commitEdit())
        return false;
    // A blank row is dropped and counts as posted.
    if (ReceptionLines::isBlank(reception.dsServicios)) {
        dbgServicios->cancelRow();
        return true;
    }
    return dbgServicios->postRow();
}

bool TfmOrdenDeServicio::receptionSave()
{
    if (!dsOrdenesServicios.isOpen() || dsOrdenesServicios.currentRow() < 0)
        return false;
    try {
        if (!postReceptionLine())
            return false;
        // The record is put through edit and post even when unchanged, so its before-post steps
        // run at every save.
        if (!dsOrdenesServicios.isEditing())
            dsOrdenesServicios.edit();
        if (!dsOrdenesServicios.post())
            return false;
    } catch (const DbError& e) {
        showError(e.text());
        return false;
    }
    return orderSave();
}

void TfmOrdenDeServicio::tbGuardarSalirClick()
{
    // A failed save keeps the window open with what was typed.
    if (receptionSave())
        done(QDialog::Accepted);
}

void TfmOrdenDeServicio::tbSalirClick()
{
    // Nothing of this visit is kept: what was typed goes with the rollback.
    dbgServicios->cancelRow();
    // The grid row, the record and every line list are cancelled before the rollback. The window
    // closes even when the rollback fails.
    dsOrdenesServicios.cancel();
    for (const LineList& l : lineLists_)
        l.lines->cancel();
    try {
        if (trWriteOrden.isActive())
            trWriteOrden.rollback();
    } catch (const DbError& e) {
        showError(e.text());
    }
    done(QDialog::Rejected);
}

void TfmOrdenDeServicio::tbSalirSeguimientoClick()
{
    // The transaction stays open: the next showing continues it.
    done(QDialog::Rejected);
}

} // namespace vx::orders
