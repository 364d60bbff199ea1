// The order and the customer's sales order following what Kordalis's
// purchasing staff did to the order's purchase orders.
#include "syncfixture.h"

#include "orders/sync/kordalissync.h"
#include "orders/sync/sincronizaordenescompra.h"

#include <functional>

using vx::orders::KordalisSync;
using vx::orders::SalesOrder;
using vx::orders::SyncResult;
using vx::orders::sync::SincronizaOrdenesCompra;

namespace {

// Three quoted parts bought from supplier 301 in purchase order OC0000001.
// Order lines: purchase position, article, supplier, quantity, amount, cost,
// mechanic, quotation ("cot" for the order's), quotation position, GEN_CM.
const QStringList kOrder = {"1 212 301 1.00 116.00 116.00 401 cot 1 S", "2 213 301 2.00 232.00 116.00 401 cot 2 S",
                            "3 214 301 1.00 58.00 58.00 401 cot 3 S"};
// Sales-order lines: position, article, key, units, unit price, net amount.
const QStringList kSales = {"1 212 FIL-ACE 1.00 100.00 100.00", "2 213 FIL-AIR 2.00 100.00 200.00",
                            "3 214 ENC-BUJ 1.00 50.00 50.00"};

// Fixture whose SetUp builds the state every purchase test starts from: an order with three lines,
// its quotation, the sales order accepted from it, and a purchase of the order. The fields hold
// the generated id and folios so the row readers can filter by them.
class PurchaseSync : public SyncFixture {
public:
    int order = 0;
    // Folios returned by quote() and accept(). The quotation folio turns FOLIO_COT into 'cot' in
    // orderLines(), and the pedido folio selects the sales order in salesLines().
    QString quotation, pedido;

    // The steps depend on each other in this order: lines must exist before quoting, accept()
    // needs the quotation folio, and buy() needs the accepted folio.
    void SetUp() override
    {
        SyncFixture::SetUp();
        order = newOrder();
        // The third value matches the COSTO column of kOrder. For example, article 213 at 2 units
        // and 116 shows an amount of 232.00 and a cost of 116.00.
        for (const LineSpec& l : {LineSpec{212, 1, 116}, LineSpec{213, 2, 116}, LineSpec{214, 1, 58}})
            addLine(order, l);
        quotation = quote(order);
        pedido = accept(quotation);
        buy(order, pedido);
    }
    // The CASE shows the fixture's own quotation as 'cot' and an empty folio as 'vacio', so
    // expected rows never contain a generated folio. Sorting by POSICION_OC first and SERVICIO_ID
    // second keeps lines that share a position in a fixed order.
    QStringList orderLines()
    {
        return rows(QStringLiteral("SELECT POSICION_OC, ARTICULO_ID, PROVEEDOR_ID, CANTIDAD, IMPORTE_TOTAL, COSTO, "
                                   "MECANICO_ID, CASE WHEN FOLIO_COT = :Q THEN 'cot' WHEN FOLIO_COT = '' THEN 'vacio' "
                                   "ELSE FOLIO_COT END, POSICION_COT, GEN_CM FROM DORVA_SERVICIOS "
                                   "WHERE ORDEN_SERVICIO_ID = :O ORDER BY POSICION_OC, SERVICIO_ID"),
                    {{QStringLiteral("O"), order}, {QStringLiteral("Q"), quotation}});
    }
    QStringList salesLines()
    {
        // The join plus the filter on FOLIO and TIPO_DOCTO 'P' reads only the detail of the
        // accepted sales order, in position order.
        return rows(QStringLiteral("SELECT D.POSICION, D.ARTICULO_ID, D.CLAVE_ARTICULO, D.UNIDADES, D.PRECIO_UNITARIO, "
                                   "D.PRECIO_TOTAL_NETO FROM DOCTOS_VE_DET D JOIN DOCTOS_VE V ON (V.DOCTO_VE_ID = "
                                   "D.DOCTO_VE_ID) WHERE V.FOLIO = :P AND V.TIPO_DOCTO = 'P' ORDER BY D.POSICION"),
                    {{QStringLiteral("P"), pedido}});
    }
    // Runs the purchase synchronisation directly on the fixture's transaction. A failed result
    // fails the test with its message but does not stop it, so the row comparisons that follow
    // still run. Cases may also call it between their own steps.
    void synchronise()
    {
        const auto r = SincronizaOrdenesCompra(*tr).run(order);
        EXPECT_TRUE(r.ok()) << r.message.toStdString();
    }
};

// One parameter row: a name for printing and for the test name, the changes to make on the
// purchase side, and the rows expected afterwards.
struct PurchaseCase {
    const char* name;
    std::function<void(PurchaseSync&)> inKordalis;
    QStringList orderLines;
    QStringList salesLines;
};

// Lets googletest print a failing parameter by its name instead of by its bytes.
void PrintTo(const PurchaseCase& c, std::ostream* os) { *os << c.name; }

class PurchaseCases : public PurchaseSync, public ::testing::WithParamInterface<PurchaseCase> {};

// The two ASSERTs pin the starting state before anything is changed, so a mismatch at the end can
// only come from the changes or the synchronisation.
TEST_P(PurchaseCases, TheOrderAndTheSalesOrderFollowThePurchaseOrder)
{
    const PurchaseCase& c = GetParam();
    ASSERT_EQ(orderLines(), kOrder);
    ASSERT_EQ(salesLines(), kSales);
    c.inKordalis(*this);
    synchronise();
    EXPECT_EQ(orderLines(), c.orderLines);
    EXPECT_EQ(salesLines(), c.salesLines);
}

// Converts the UTF-8 statement and runs it through the fixture's kordalis() helper.
void oc(PurchaseSync& t, const char* sql) { t.kordalis(QString::fromUtf8(sql)); }

// The last argument names each instantiated test after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, PurchaseCases,
    ::testing::Values(
        PurchaseCase{"NothingChanged", [](PurchaseSync&) {}, kOrder, kSales},
        PurchaseCase{"ReceivedIsLeftAlone",
                     [](PurchaseSync& t) {
                         // The first statement runs before the article change and the line
                         // removal. The expected rows stay kOrder and kSales, so neither later
                         // change reaches the order or the sales order.
                         oc(t, "EXECUTE PROCEDURE SIM_OC_RECIBE('OC0000001')");
                         oc(t, "EXECUTE PROCEDURE SIM_OC_CAMBIA_ARTICULO('OC0000001', 1, 216)");
                         oc(t, "EXECUTE PROCEDURE SIM_OC_ELIMINA_RENGLON('OC0000001', 3)");
                     },
                     kOrder, kSales},
        PurchaseCase{"DeletedInKordalisTouchesNothing",
                     [](PurchaseSync& t) { oc(t, "EXECUTE PROCEDURE SIM_OC_ELIMINA('OC0000001')"); }, kOrder, kSales},
        PurchaseCase{"CancelledRemovesItsLinesAndAddsNothing",
                     [](PurchaseSync& t) {
                         // A line is added before the cancellation. Both expected lists are empty,
                         // so the synchronisation removes the three original lines and does not
                         // add the new one.
                         oc(t, "EXECUTE PROCEDURE SIM_OC_AGREGA_RENGLON('OC0000001', 217, 4, 25)");
                         oc(t, "EXECUTE PROCEDURE SIM_OC_CANCELA('OC0000001')");
                     },
                     {}, {}},
        PurchaseCase{"QuantityAndPriceChangesAreNotTakenOver",
                     [](PurchaseSync& t) { oc(t, "EXECUTE PROCEDURE SIM_CM_CAMBIA_RENGLON('OC0000001', 'O', 2, 5, 80)"); },
                     kOrder, kSales},
        PurchaseCase{"SupplierChanged",
                     [](PurchaseSync& t) { oc(t, "EXECUTE PROCEDURE SIM_OC_CAMBIA_PROVEEDOR('OC0000001', 304)"); },
                     {"1 212 304 1.00 116.00 116.00 401 cot 1 S", "2 213 304 2.00 232.00 116.00 401 cot 2 S",
                      "3 214 304 1.00 58.00 58.00 401 cot 3 S"},
                     kSales},
        PurchaseCase{"ArticleReplacedInOrderAndSalesOrder",
                     [](PurchaseSync& t) { oc(t, "EXECUTE PROCEDURE SIM_OC_CAMBIA_ARTICULO('OC0000001', 2, 216)"); },
                     {kOrder[0], "2 216 301 2.00 232.00 116.00 401 cot 2 S", kOrder[2]},
                     {kSales[0], "2 216 SUS-AMO 2.00 100.00 200.00", kSales[2]}},
        PurchaseCase{"LineAddedFourUnitsForOneHundred",
                     [](PurchaseSync& t) { oc(t, "EXECUTE PROCEDURE SIM_OC_AGREGA_RENGLON('OC0000001', 217, 4, 25)"); },
                     kOrder + QStringList{"4 217 301 4.00 116.00 29.00 401 cot 4 S"},
                     kSales + QStringList{"4 217 FRE-DIS 4.00 25.00 100.00"}},
        PurchaseCase{"LineAddedAtPositionOneHasNoTemplate",
                     [](PurchaseSync& t) {
                         oc(t, "EXECUTE PROCEDURE SIM_OC_ELIMINA_RENGLON('OC0000001', 1)");
                         // Synchronising here removes position 1 from the order and the sales
                         // order before a line is added back at that position.
                         t.synchronise();
                         // The fifth argument places the new line at position 1. Its expected row
                         // shows 4 units, an amount of 116.00 and a cost of 29.00 (4 × 29), with
                         // mechanic 0, quotation 'vacio' and no quotation position. Unlike the
                         // line appended at position 4, it gets no sales-order line, which leaves
                         // only kSales[1] and kSales[2].
                         oc(t, "EXECUTE PROCEDURE SIM_OC_AGREGA_RENGLON('OC0000001', 217, 4, 25, 1)");
                     },
                     {"1 217 301 4.00 116.00 29.00 0 vacio - S", kOrder[1], kOrder[2]}, {kSales[1], kSales[2]}},
        PurchaseCase{"LastLineRemoved",
                     [](PurchaseSync& t) { oc(t, "EXECUTE PROCEDURE SIM_OC_ELIMINA_RENGLON('OC0000001', 3)"); },
                     {kOrder[0], kOrder[1]}, {kSales[0], kSales[1]}},
        PurchaseCase{"MiddleLineRemoved",
                     [](PurchaseSync& t) { oc(t, "EXECUTE PROCEDURE SIM_OC_ELIMINA_RENGLON('OC0000001', 2)"); },
                     {kOrder[0], kOrder[2]}, {kSales[0], kSales[2]}},
        PurchaseCase{"EveryLineRemovedTouchesNothing",
                     [](PurchaseSync& t) {
                         // Removes positions 1 to 3 one by one. The expected rows stay kOrder and
                         // kSales, so a purchase order emptied of every line changes nothing.
                         for (int p = 1; p <= 3; ++p)
                             t.kordalis(QStringLiteral("EXECUTE PROCEDURE SIM_OC_ELIMINA_RENGLON('OC0000001', %1)").arg(p));
                     },
                     kOrder, kSales}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PurchaseSync, TheOpeningCommitsAndReadsAgainAfterIt)
{
    // Goes through sincronizaOrdenesCompra with an empty SalesOrder and no change on the purchase
    // side. It still reports changed, with no messages.
    const SyncResult r = KordalisSync().sincronizaOrdenesCompra(*tr, order, SalesOrder{});
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(r.messages.isEmpty());
}

// A part bought without having been quoted has no sales-order line: its
// replaced article is taken over, and no sales order is totalled for it.
TEST_F(PurchaseSync, APartBoughtWithoutQuotationTakesAReplacedArticleAlone)
{
    // The extra line is added after the purchase, so it has no quotation position and no
    // sales-order line. Supplier 304 differs from the 301 of the first purchase.
    const int extra = addLine(order, {215, 1, 232});
    exec(QStringLiteral("UPDATE DORVA_SERVICIOS SET PROVEEDOR_ID = 304 WHERE SERVICIO_ID = :S"),
         {{QStringLiteral("S"), extra}});
    const auto bought = vx::orders::host::GeneraOrdenesCompra(*tr).run({order, pedido},
                                                                        [](const QString&) { return true; });
    ASSERT_TRUE(bought.host.ok()) << bought.host.text.toStdString();
    kordalis(QStringLiteral("EXECUTE PROCEDURE SIM_OC_CAMBIA_ARTICULO('OC0000002', 1, 217)"));

    synchronise();
    EXPECT_EQ(one(QStringLiteral("SELECT ARTICULO_ID FROM DORVA_SERVICIOS WHERE SERVICIO_ID = :S"),
                  {{QStringLiteral("S"), extra}})
                  .toInt(),
              217);
    // The replaced article reaches the order line, while the sales order keeps its three original
    // lines.
    EXPECT_EQ(salesLines(), kSales);
}

// The sales order refuses its totals after a line was added to it: the
// user's message, and nothing of the synchronisation left behind.
TEST_F(PurchaseSync, ASalesOrderThatCannotBeTotalledUndoesTheWholeSynchronisation)
{
    // Changing the supplier alone would turn every order line to 304, as the SupplierChanged case
    // expects. The final check against kOrder, still showing 301, therefore proves that this
    // change was undone as well.
    oc(*this, "EXECUTE PROCEDURE SIM_OC_CAMBIA_PROVEEDOR('OC0000001', 304)");
    oc(*this, "EXECUTE PROCEDURE SIM_OC_AGREGA_RENGLON('OC0000001', 217, 4, 25)");
    // A trigger that raises on any update of DOCTOS_VE makes the totalling of the sales order fail
    // after the order lines were already written.
    asAdministrator(QStringLiteral("CREATE TRIGGER PRUEBA_BLOQUEO FOR DOCTOS_VE ACTIVE BEFORE UPDATE AS "
                                   "BEGIN EXCEPTION EX_KORDALIS 'Documento bloqueado.'; END"));

    const SyncResult r = KordalisSync().sincronizaOrdenesCompra(*tr, order, SalesOrder{});
    EXPECT_FALSE(r.changed);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].startsWith(QStringLiteral("Error al generar el documento. \n"))) << r.messages[0].toStdString();
    EXPECT_TRUE(r.messages[0].contains(QStringLiteral("Documento bloqueado."))) << r.messages[0].toStdString();
    // The caller's transaction remains active after the failure, so the reads below run on it and
    // see what is left of the synchronisation.
    ASSERT_TRUE(tr->isActive());
    EXPECT_EQ(orderLines(), kOrder);
    EXPECT_EQ(salesLines(), kSales);
}

} // namespace
