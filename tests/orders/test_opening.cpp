// Opening the editor on a new or a stored order, and the ways out of it.
#include "editorfixture.h"

#include "grid/gridprobe.h"
#include "grid/lookupedit.h"
#include "orders/assignmenttab.h"
#include "orders/followuptab.h"
#include "orders/partsrequesttab.h"
#include "orders/quotationtab.h"
#include "orders/sync/ordersync.h"
#include "orders/workstatustab.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using vx::data::Transaction;
using vx::grid::SearchCapture;
using vx::orders::AssignmentTab;
using vx::orders::FollowUpTab;
using vx::orders::PartsRequestTab;
using vx::orders::QuotationTab;
using vx::orders::SalesOrder;
using vx::orders::SyncResult;
using vx::orders::WorkStatusTab;
using vx::grid::SearchDialog;
using vx::grid::SearchProbe;

namespace {

using OpeningTest = EditorTest;

// Starting one second early lets a reception time stamped within the same second still pass the >=
// check.
TEST_F(OpeningTest, ANewOrderStartsInReceptionWithAFreshIdAndNothingStored)
{
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    openNew();
    auto& e = editor();
    EXPECT_EQ(e.lblTitulo->text(), "Nueva Orden de servicio.");
    EXPECT_EQ(e.lblEstatus->text(), "RECEPCION");
    EXPECT_TRUE(e.lblCostos->isHidden());
    QStringList tabs;
    for (int i = 0; i < e.pcOrdenServicio->count(); ++i)
        tabs << e.pcOrdenServicio->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Recepción", "Asignación", "Cotización", "Solicitud de piezas", "Estatus de Trabajo",
                                 "Seguimiento"}));
    EXPECT_EQ(e.pcOrdenServicio->currentWidget(), &reception());
    // A new order has no sales order, so the parts-request tab stays hidden.
    EXPECT_FALSE(e.isPartsTabShown());
    EXPECT_GT(e.currentOrderId(), 0);
    EXPECT_EQ(field("ORDEN_SERVICIO_ID").toInt(), e.currentOrderId());
    EXPECT_EQ(record().state(), vx::data::DataSet::State::Insert);
    EXPECT_EQ(field("IMPRESO").toString(), "N");
    const QDateTime received = field("FECHA_HORA_RECEPCION").toDateTime();
    EXPECT_TRUE(received >= before && received <= QDateTime::currentDateTime()) << received.toString().toStdString();
    EXPECT_FALSE(reception().dtpFechaRecepcion->text().isEmpty());
    // pending reads inside the editor's transaction. The new record is still in Insert state and
    // not posted, so even that sees no row.
    EXPECT_EQ(pending("SELECT COUNT(*) FROM DORVA_ORDENES_SERVICIOS").toInt(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(OpeningTest, ANewOrderLeftWithSalirLeavesNoRowAndUsesNoFolio)
{
    openNew();
    // Answers the customer search dialog by typing "Transportes" and accepting it, so the customer
    // fill runs without a user.
    SearchCapture pick([](SearchDialog& d) {
        SearchProbe(d).type("Transportes");
        return true;
    });
    // The customer fill stores the new order in the editor's transaction.
    reception().dblClientes->openSearch();
    ASSERT_EQ(pending("SELECT COUNT(*) FROM DORVA_ORDENES_SERVICIOS").toInt(), 1);
    const int id = editor().currentOrderId();
    reception().tbSalir->click();
    EXPECT_FALSE(editor().isVisible());
    // Salir rolled back the row posted by the customer fill: no transaction remains, nothing is
    // committed and no folio is used.
    EXPECT_FALSE(editor().trWriteOrden.isActive());
    EXPECT_EQ(editor().currentOrderId(), id);  // the list looks for it and stays on its first row
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DORVA_ORDENES_SERVICIOS").toInt(), 0);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DORVA_FOLIOS").toInt(), 0);

    openNew();
    EXPECT_NE(editor().currentOrderId(), id);  // an id is used up even when nothing is stored
    reception().tbGuardarSalir->click();
    EXPECT_FALSE(editor().isVisible());
    // The first order actually saved takes folio 1.
    EXPECT_EQ(stored("SELECT FOLIO FROM DORVA_ORDENES_SERVICIOS").toInt(), 1);
}

TEST_F(OpeningTest, EverySalirButFollowUpsRollsBackAndCloses)
{
    // The third argument is the folio, which the title shows, as in "Orden de servicio No.: 3"
    // further down.
    addOrder(900001, "RECEPCION", "4");
    open(900001);
    auto& e = editor();
    // Five Salir buttons, one per tab except follow-up. Each round reopens the order, types a
    // colour and leaves.
    for (QToolButton* salir : {reception().tbSalir, e.tab<AssignmentTab>()->tbSalirAsignacion,
                               e.tab<QuotationTab>()->tbSalirCotizacion, e.tab<PartsRequestTab>()->ToolButton7,
                               e.tab<WorkStatusTab>()->tbSalirEstatus}) {
        open(900001);
        QTest::keyClicks(reception().edColor, "Rojo");
        // Typing puts the record into editing, so each Salir has a change to throw away.
        ASSERT_TRUE(record().isEditing());
        salir->click();
        EXPECT_FALSE(e.isVisible());
        EXPECT_FALSE(e.trWriteOrden.isActive()) << salir->parentWidget()->objectName().toStdString();
    }
    // After all five rounds the colour was never committed.
    EXPECT_TRUE(stored("SELECT COLOR FROM DORVA_ORDENES_SERVICIOS").isNull());
}

TEST_F(OpeningTest, TheCloseBoxAndFollowUpsSalirLeaveTheTransactionForTheNextShowing)
{
    openNew();
    SearchCapture pick([](SearchDialog& d) {
        SearchProbe(d).type("Transportes");
        return true;
    });
    reception().dblClientes->openSearch();
    const int id = editor().currentOrderId();
    // The close box hides the window but keeps the transaction, so the order posted by the
    // customer fill stays uncommitted.
    editor().close();
    EXPECT_FALSE(editor().isVisible());
    EXPECT_TRUE(editor().trWriteOrden.isActive());
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DORVA_ORDENES_SERVICIOS").toInt(), 0);

    // The next showing continues it: the order stored so far is there.
    open(id);
    EXPECT_EQ(editor().currentOrderId(), id);
    EXPECT_EQ(field("CLIENTE_ID").toInt(), 102);
    // Follow-up's Salir behaves like the close box and leaves the transaction open.
    editor().tab<FollowUpTab>()->tbSalirSeguimiento->click();
    EXPECT_TRUE(editor().trWriteOrden.isActive());
    open(id);
    // Guardar y salir commits what was posted during the first showing, customer 102 included.
    reception().tbGuardarSalir->click();
    EXPECT_EQ(stored("SELECT CLIENTE_ID FROM DORVA_ORDENES_SERVICIOS").toInt(), 102);
}

// Whether the parts-request tab shows: only when the order's quotation became a sales order.
struct PartsTabCase {
    const char* name;
    // Raw SQL for the order's quotation folio: NULL, or a quoted literal.
    const char* folioCotizacion;
    bool quotation;
    bool salesOrder;
};

class PartsTab : public EditorTest, public ::testing::WithParamInterface<PartsTabCase> {};

TEST_P(PartsTab, ShowsOnlyForAnOrderWhoseQuotationBecameASalesOrder)
{
    const PartsTabCase c = GetParam();
    addOrder(900001, "COTIZACION", "3", c.folioCotizacion);
    // Three setups: no quotation folio; a quotation without a sales order; a quotation turned into
    // a sales order.
    if (c.salesOrder)
        addSalesOrder("COT000001", 800001, "2022-07-03 10:15:00");
    else if (c.quotation)
        run("INSERT INTO DOCTOS_VE (DOCTO_VE_ID, TIPO_DOCTO, SUCURSAL_ID, FOLIO, FECHA, CLIENTE_ID) "
            "VALUES (800001, 'C', 1, 'COT000001', '2022-07-01', 102)");
    open(900001);
    EXPECT_EQ(editor().isPartsTabShown(), c.salesOrder);
    EXPECT_EQ(editor().salesOrder().found(), c.salesOrder);
    EXPECT_EQ(editor().lblTitulo->text(), "Orden de servicio No.: 3");
    if (c.salesOrder) {
        // Set in the record, stored by the next save only.
        EXPECT_EQ(field("FECHA_HORA_CREA_PED").toDateTime(), QDateTime(QDate(2022, 7, 3), QTime(10, 15)));
        EXPECT_TRUE(record().isEditing());
        EXPECT_TRUE(stored("SELECT FECHA_HORA_CREA_PED FROM DORVA_ORDENES_SERVICIOS").isNull());
    } else {
        EXPECT_FALSE(record().isEditing());
    }
}

INSTANTIATE_TEST_SUITE_P(Opening, PartsTab,
                         ::testing::Values(PartsTabCase{"sin_cotizacion", "NULL", false, false},
                                           PartsTabCase{"cotizacion_sin_pedido", "'COT000001'", true, false},
                                           PartsTabCase{"con_pedido", "'COT000001'", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One purchase order still pending: opening clears the time in the record and keeps status
// SOLICITUD. The stored value stays until a save.
TEST_F(OpeningTest, AnOrderWaitingForAPendingPurchaseOrderOpensWithItsEndTimeCleared)
{
    addOrder(900001, "SOLICITUD", "8", "'COT000001'");
    addSalesOrder("COT000001", 800001, "2022-07-03 10:15:00");
    addPurchaseOrder(900001, "OC0000001", 810001);
    open(900001);
    EXPECT_TRUE(field("FECHA_HORA_OC").isNull());
    EXPECT_EQ(field("ESTATUS").toString(), "SOLICITUD");
    EXPECT_TRUE(record().isEditing());
    EXPECT_TRUE(editor().trWriteOrden.isActive());
    EXPECT_FALSE(stored("SELECT FECHA_HORA_OC FROM DORVA_ORDENES_SERVICIOS").isNull());
}

// Both purchase orders received: opening moves the order to TRABAJO and commits at once.
// FECHA_HORA_OC takes the later of the two receipt times.
TEST_F(OpeningTest, AnOrderWhosePurchaseOrdersAllArrivedOpensInWorkAlreadyCommitted)
{
    addOrder(900001, "SOLICITUD", "8", "'COT000001'");
    addSalesOrder("COT000001", 800001, "2022-07-03 10:15:00");
    addPurchaseOrder(900001, "OC0000001", 810001);
    addPurchaseOrder(900001, "OC0000002", 820001);
    run("EXECUTE PROCEDURE SIM_OC_RECIBE('OC0000001', 'R', '2022-07-05 12:30:00')");
    run("EXECUTE PROCEDURE SIM_OC_RECIBE('OC0000002', 'R', '2022-07-06 08:45:00')");
    open(900001);
    EXPECT_EQ(editor().lblEstatus->text(), "TRABAJO");
    EXPECT_FALSE(record().isEditing());
    EXPECT_EQ(stored("SELECT ESTATUS FROM DORVA_ORDENES_SERVICIOS").toString(), "TRABAJO");
    // The newest document received.
    EXPECT_EQ(stored("SELECT FECHA_HORA_OC FROM DORVA_ORDENES_SERVICIOS").toDateTime(),
              QDateTime(QDate(2022, 7, 6), QTime(8, 45)));
    EXPECT_EQ(stored("SELECT FECHA_HORA_CREA_PED FROM DORVA_ORDENES_SERVICIOS").toDateTime(),
              QDateTime(QDate(2022, 7, 3), QTime(10, 15)));
    EXPECT_EQ(editor().lblTitulo->text(), "Orden de servicio No.: 8");
    EXPECT_TRUE(editor().isPartsTabShown());
    // Leaving now loses nothing of it.
    reception().tbSalir->click();
    EXPECT_EQ(stored("SELECT ESTATUS FROM DORVA_ORDENES_SERVICIOS").toString(), "TRABAJO");
}

// Records the opening's calls to the synchronisations, with the order and
// the sales order each was given.
class RecordingSync : public vx::orders::OrderSynchronisation {
public:
    SyncResult sincronizaCotizacion(Transaction& tr, int orderId, const SalesOrder& so) override
    {
        return record("SincronizaCotizacion", tr, orderId, so);
    }
    SyncResult sincronizaOrdenesCompra(Transaction& tr, int orderId, const SalesOrder& so) override
    {
        return record("SincronizaOrdenesCompra", tr, orderId, so);
    }
    bool totalPedidoDifiere(Transaction& tr, int orderId, const SalesOrder& so) override
    {
        // Puts the sales order's id into the call's name, so the test can check which sales order
        // was compared.
        record(QStringLiteral("TotalPedidoDifiere %1").arg(so.doctoVeId), tr, orderId, so);
        return differs;
    }
    SyncResult importaPedido(Transaction& tr, int orderId, const SalesOrder& so) override
    {
        return record("ImportaPedido", tr, orderId, so);
    }
    SyncResult validaPrecios(Transaction& tr, int orderId, const SalesOrder& so) override
    {
        SyncResult r = record("ValidaPrecios", tr, orderId, so);
        // The lock is reported on every call. The messages are reported only while lock is set.
        r.locked = lock;
        if (lock)
            r.messages = priceMessages;
        return r;
    }
    QStringList calls;
    QList<int> orderIds;
    QStringList salesOrders;  // the folio each call was given
    // Stays true only if every call was given an active transaction.
    bool activeEveryTime = true;
    bool differs = true;
    bool lock = false;
    QStringList priceMessages;

private:
    // Logs the call and returns a default-constructed SyncResult.
    SyncResult record(const QString& call, Transaction& tr, int orderId, const SalesOrder& so)
    {
        calls << call;
        orderIds << orderId;
        salesOrders << so.folio;
        activeEveryTime = activeEveryTime && tr.isActive();
        return {};
    }
};

struct SyncCase {
    const char* name;
    // Raw SQL for the order's date: a quoted literal, or NULL.
    const char* fecha;
    bool salesOrder;
    bool linked;   // a purchase order already generated for the sales order
    bool differs;
    QStringList calls;  // "%1" stands for the sales order's id
};

class SyncPoints : public EditorTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(SyncPoints, TheOpeningCallsTheSynchronisationsAtTheirSteps)
{
    const SyncCase c = GetParam();
    addOrder(900001, "COTIZACION", "3", "'COT000001'", c.fecha);
    if (c.salesOrder)
        addSalesOrder("COT000001", 800001, "2022-07-03 10:15:00");
    if (c.linked)
        addPurchaseOrder(900001, "OC0000001", 810001);
    RecordingSync sync;
    sync.differs = c.differs;
    editor().setOrderSynchronisation(&sync);
    open(900001);
    // The procedure assigns the sales order's id, so it is read back and put wherever an expected
    // call holds "%1".
    const QString salesOrderId = stored("SELECT MAX(DOCTO_VE_ID) FROM DOCTOS_VE WHERE TIPO_DOCTO = 'P'").toString();
    QStringList expected;
    for (const QString& call : c.calls)
        expected << (call.contains("%1") ? call.arg(salesOrderId) : call);
    EXPECT_EQ(sync.calls, expected);
    // Every call works on the order opened, in the editor's open transaction;
    // the sales order is known from the first call after its lookup.
    EXPECT_EQ(sync.orderIds, QList<int>(expected.size(), 900001));
    EXPECT_TRUE(sync.activeEveryTime);
    const QString folio = c.salesOrder ? stored("SELECT FOLIO FROM DOCTOS_VE WHERE DOCTO_VE_ID = " + salesOrderId).toString()
                                       : QString();
    // Calls whose names start with "Sincroniza" come before the sales-order lookup and get an
    // empty folio. All later calls get the sales order's folio, which is empty when there is none.
    for (int i = 0; i < sync.calls.size(); ++i) {
        const bool beforeLookup = sync.calls[i].startsWith("Sincroniza");
        EXPECT_EQ(sync.salesOrders[i], beforeLookup ? QString() : folio) << sync.calls[i].toStdString();
    }
    // Detaches the recorder before it goes out of scope.
    editor().setOrderSynchronisation(nullptr);
}

// The recent case and the cutoff case run both Sincroniza calls, then ValidaPrecios. Older or
// undated orders with a sales order compare its total and import it only when it differs. A linked
// purchase order, or no sales order on an older order, leaves only ValidaPrecios.
INSTANTIATE_TEST_SUITE_P(
    Opening, SyncPoints,
    ::testing::Values(
        SyncCase{"reciente", "'2022-07-01'", true, false, true,
                 {"SincronizaCotizacion", "SincronizaOrdenesCompra", "ValidaPrecios"}},
        SyncCase{"desde_el_11_de_febrero_de_2012", "'2012-02-11'", false, false, true,
                 {"SincronizaCotizacion", "SincronizaOrdenesCompra", "ValidaPrecios"}},
        SyncCase{"antigua_con_pedido_distinto", "'2012-02-10'", true, false, true,
                 {"TotalPedidoDifiere %1", "ImportaPedido", "ValidaPrecios"}},
        SyncCase{"antigua_con_pedido_igual", "'2011-05-01'", true, false, false, {"TotalPedidoDifiere %1", "ValidaPrecios"}},
        SyncCase{"antigua_con_orden_de_compra", "'2011-05-01'", true, true, true, {"ValidaPrecios"}},
        SyncCase{"sin_fecha", "NULL", true, false, false, {"TotalPedidoDifiere %1", "ValidaPrecios"}},
        SyncCase{"antigua_sin_pedido", "'2011-05-01'", false, false, true, {"ValidaPrecios"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpeningTest, ThePriceCheckLocksTheTabsUntilTheNextOpening)
{
    addOrder(900001, "TRABAJO", "3");
    RecordingSync sync;
    sync.lock = true;
    sync.priceMessages = QStringList{"Primera línea", "Segunda línea"};
    editor().setOrderSynchronisation(&sync);
    open(900001);
    // A locked price check disables every tab and shows the costs label.
    EXPECT_FALSE(editor().pcOrdenServicio->isEnabled());
    EXPECT_FALSE(editor().lblCostos->isHidden());
    // Every offending line told, one box each.
    ASSERT_EQ(messages.messages().size(), 2u);
    EXPECT_EQ(messages.messages()[0].text, "Primera línea");
    EXPECT_EQ(messages.messages()[1].text, "Segunda línea");
    EXPECT_EQ(messages.last().icon, vx::dialogs::Icon::Error);
    editor().close();
    // Unlocking and reopening enables the tabs and hides the label again, so the lock lasts only
    // until the next opening.
    sync.lock = false;
    open(900001);
    EXPECT_TRUE(editor().pcOrdenServicio->isEnabled());
    EXPECT_TRUE(editor().lblCostos->isHidden());
    editor().setOrderSynchronisation(nullptr);
}

} // namespace

namespace {

// Writes into the order in the transaction it is given and says so.
class WritingSync : public RecordingSync {
public:
    SyncResult sincronizaCotizacion(Transaction& tr, int orderId, const SalesOrder& so) override
    {
        RecordingSync::sincronizaCotizacion(tr, orderId, so);
        // Writes through the transaction it is given and reports the order as changed.
        vx::data::Query q(tr, QStringLiteral("UPDATE DORVA_ORDENES_SERVICIOS SET COLOR = 'Azul' "
                                             "WHERE ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID"));
        q.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), orderId);
        q.execute();
        SyncResult changed;
        changed.changed = true;
        return changed;
    }
};

TEST_F(OpeningTest, WhatASynchronisationChangedIsCommittedAndShown)
{
    addOrder(900001, "COTIZACION", "3");
    WritingSync sync;
    editor().setOrderSynchronisation(&sync);
    open(900001);
    // The opening committed the change, reloaded the record so the field shows it, and still holds
    // an active transaction afterwards.
    EXPECT_EQ(stored("SELECT COLOR FROM DORVA_ORDENES_SERVICIOS").toString(), "Azul");
    EXPECT_EQ(reception().edColor->text(), "Azul");
    EXPECT_TRUE(editor().trWriteOrden.isActive());
    EXPECT_TRUE(messages.empty());
    editor().setOrderSynchronisation(nullptr);
}

} // namespace
