// The order following what Kordalis's users did to the sales order made
// from its quotation, and the older orders rebuilt from their sales order.
#include "syncfixture.h"

#include "orders/sync/importapedido.h"
#include "orders/sync/kordalissync.h"
#include "orders/sync/sincronizacotizacion.h"

#include <functional>

using vx::orders::KordalisSync;
using vx::orders::SalesOrder;
using vx::orders::SyncResult;
using vx::orders::sync::ImportaPedido;
using vx::orders::sync::SincronizaCotizacion;
using vx::orders::sync::TotalPedidoDifiere;

namespace {

// Five quoted lines, tax-inclusive amounts; Kordalis holds them at 100, 200,
// 50, 200 and 300 without taxes.
const QStringList kQuoted = {
    "1 212 1.00 1.00 116.00 116.00 0.00", "2 213 2.00 2.00 232.00 116.00 0.00", "3 214 1.00 1.00 58.00 58.00 0.00",
    "4 215 1.00 1.00 232.00 232.00 0.00", "5 216 1.00 1.00 348.00 348.00 0.00"};

// One parameter row for the quotation synchronisation: the name, whether the quotation is
// accepted, the changes made to the sales order, and the expected rows and order status.
struct QuotationCase {
    const char* name;
    bool accepted;                                              // carried into a sales order
    // Receives the fixture, the order id and the sales-order folio. The folio is empty when the
    // case is not accepted.
    std::function<void(SyncFixture&, int order, const QString& pedido)> inKordalis;
    QStringList lines;                                          // position article qty ini amount cost margin
    const char* status;
};

void PrintTo(const QuotationCase& c, std::ostream* os) { *os << c.name; }

// Used both as a parameterised suite and as a plain fixture. Building the order is left to
// quoteFiveLines() so each test decides when it happens.
class QuotationSync : public SyncFixture, public ::testing::WithParamInterface<QuotationCase> {
public:
    int order = 0;
    QString quotation;

    // Creates five lines and quotes them, keeping the quotation folio for accept() and for the
    // FOLIO_COT check.
    void quoteFiveLines()
    {
        order = newOrder();
        for (const LineSpec& l : {LineSpec{212, 1, 116}, LineSpec{213, 2, 116}, LineSpec{214, 1, 58},
                                  LineSpec{215, 1, 232}, LineSpec{216, 1, 348}})
            addLine(order, l);
        quotation = quote(order);
    }
    QStringList lines()
    {
        // Sorted by quotation position, so lines keep their slots when a case removes one, and
        // additions come last.
        return rows(QStringLiteral("SELECT POSICION_COT, ARTICULO_ID, CANTIDAD, CANTIDAD_INI, IMPORTE_TOTAL, COSTO, "
                                   "MARGEN FROM DORVA_SERVICIOS WHERE ORDEN_SERVICIO_ID = :O ORDER BY POSICION_COT"),
                    {{QStringLiteral("O"), order}});
    }
};

// Asserts the five quoted lines before any change. It accepts the quotation only when the case
// asks for it, so inKordalis receives an empty folio otherwise. The synchronisation's own result
// is not checked, only the rows and the status it leaves.
TEST_P(QuotationSync, TheOrderFollowsItsSalesOrderPositionByPosition)
{
    const QuotationCase& c = GetParam();
    quoteFiveLines();
    ASSERT_EQ(lines(), kQuoted);
    const QString pedido = c.accepted ? accept(quotation) : QString();
    c.inKordalis(*this, order, pedido);

    SincronizaCotizacion(*tr).run(order);

    EXPECT_EQ(lines(), c.lines);
    EXPECT_EQ(status(order), QString::fromLatin1(c.status));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuotationSync,
    ::testing::Values(
        QuotationCase{"NothingChanged", true, [](SyncFixture&, int, const QString&) {}, kQuoted, "ASIGNACION"},
        QuotationCase{"SecondLineFromTwoToThreeUnits", true,
                      [](SyncFixture& t, int, const QString& p) {
                          // Position 2 becomes "2 213 3.00 2.00 348.00 116.00 0.00": CANTIDAD
                          // follows to 3 while CANTIDAD_INI keeps 2. The amount becomes 3 × 116 =
                          // 348 and the cost stays 116.
                          t.kordalis("EXECUTE PROCEDURE SIM_PEDIDO_CAMBIA_RENGLON('" + p + "', 2, 3)");
                      },
                      {kQuoted[0], "2 213 3.00 2.00 348.00 116.00 0.00", kQuoted[2], kQuoted[3], kQuoted[4]},
                      "ASIGNACION"},
        QuotationCase{"LineAddedAfterTheLast", true,
                      [](SyncFixture& t, int, const QString& p) {
                          // The new line takes the next quotation position, 6. Two units at 50
                          // appear as a cost of 58.00 and an amount of 116.00. This is the only
                          // case that expects the status to change, to COTIZACION.
                          t.kordalis("EXECUTE PROCEDURE SIM_PEDIDO_AGREGA_RENGLON('" + p + "', 217, 2, 50)");
                      },
                      kQuoted + QStringList{"6 217 2.00 2.00 116.00 58.00 0.00"}, "COTIZACION"},
        QuotationCase{"ThirdAndLastRemoved", true,
                      [](SyncFixture& t, int, const QString& p) {
                          // Removing positions 3 and 5 leaves positions 1, 2 and 4 unrenumbered.
                          t.kordalis("EXECUTE PROCEDURE SIM_PEDIDO_ELIMINA_RENGLON('" + p + "', 3)");
                          t.kordalis("EXECUTE PROCEDURE SIM_PEDIDO_ELIMINA_RENGLON('" + p + "', 5)");
                      },
                      {kQuoted[0], kQuoted[1], kQuoted[3]}, "ASIGNACION"},
        QuotationCase{"ArticleReplacedWithEqualAmounts", true,
                      [](SyncFixture& t, int, const QString& p) {
                          // Only the article changes (NULL quantity and price). The expected row
                          // keeps quantity, amount and cost, with article 217.
                          t.kordalis("EXECUTE PROCEDURE SIM_PEDIDO_CAMBIA_RENGLON('" + p + "', 1, NULL, NULL, 217)");
                      },
                      {"1 217 1.00 1.00 116.00 116.00 0.00", kQuoted[1], kQuoted[2], kQuoted[3], kQuoted[4]},
                      "ASIGNACION"},
        QuotationCase{"ZeroUnitsGiveCostZero", true,
                      [](SyncFixture& t, int, const QString& p) {
                          // Zero units give a CANTIDAD of 0, an amount of 0 and a cost of 0, while
                          // CANTIDAD_INI keeps 2.
                          t.kordalis("EXECUTE PROCEDURE SIM_PEDIDO_CAMBIA_RENGLON('" + p + "', 2, 0)");
                      },
                      {kQuoted[0], "2 213 0.00 2.00 0.00 0.00 0.00", kQuoted[2], kQuoted[3], kQuoted[4]},
                      "ASIGNACION"},
        QuotationCase{"OneLineAlreadyBoughtFreezesTheQuotation", true,
                      [](SyncFixture& t, int order, const QString& p) {
                          // Marks only position 5 as bought, directly in the order. The expected
                          // rows stay kQuoted, so the change to position 2 and the removal of
                          // position 3 are both ignored.
                          t.exec(QStringLiteral("UPDATE DORVA_SERVICIOS SET FOLIO_OC = 'OC0000009' "
                                                "WHERE ORDEN_SERVICIO_ID = :O AND POSICION_COT = 5"),
                                 {{QStringLiteral("O"), order}});
                          t.kordalis("EXECUTE PROCEDURE SIM_PEDIDO_CAMBIA_RENGLON('" + p + "', 2, 3)");
                          t.kordalis("EXECUTE PROCEDURE SIM_PEDIDO_ELIMINA_RENGLON('" + p + "', 3)");
                      },
                      kQuoted, "ASIGNACION"},
        QuotationCase{"NotYetASalesOrder", false, [](SyncFixture&, int, const QString&) {}, kQuoted, "ASIGNACION"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuotationSync, ALineAddedInKordalisIsQuotedNotBought)
{
    quoteFiveLines();
    const QString pedido = accept(quotation);
    // The line is added to the sales order after acceptance, and becomes quotation position 6 in
    // the order.
    kordalis("EXECUTE PROCEDURE SIM_PEDIDO_AGREGA_RENGLON('" + pedido + "', 217, 2, 50)");
    SincronizaCotizacion(*tr).run(order);
    // The new line is marked as quoted (GEN_COT 'S') and not bought (GEN_CM 'N'). It carries the
    // order's quotation folio and REVISION 'N', and has no mechanic, supplier, purchase folio or
    // ULT_MODIF_COT.
    EXPECT_EQ(rows(QStringLiteral("SELECT GEN_COT, GEN_CM, FOLIO_COT, REVISION, MECANICO_ID, PROVEEDOR_ID, FOLIO_OC, "
                                  "ULT_MODIF_COT FROM DORVA_SERVICIOS WHERE ORDEN_SERVICIO_ID = :O AND POSICION_COT = 6"),
                   {{QStringLiteral("O"), order}}),
              QStringList{"S N " + quotation + " N - - - -"});
}

// The opening commits and reads the order again after this synchronisation,
// also when nothing changed.
TEST_F(QuotationSync, AQuotationWithoutSalesOrderIsStillCommittedAndReadAgain)
{
    quoteFiveLines();
    // An empty SalesOrder stands for a quotation that was never accepted. The result is still
    // changed, not locked and silent, and the lines stay as quoted.
    const SyncResult r = KordalisSync().sincronizaCotizacion(*tr, order, SalesOrder{});
    EXPECT_TRUE(r.changed);
    EXPECT_FALSE(r.locked);
    EXPECT_TRUE(r.messages.isEmpty());
    EXPECT_EQ(lines(), kQuoted);
}

// A database error in the middle leaves nothing of the synchronisation, is
// told, and the order opens as it is, with what the user had pending.
TEST_F(QuotationSync, ADatabaseErrorInTheMiddleLeavesNothingOfItAndIsTold)
{
    quoteFiveLines();
    const QString pedido = accept(quotation);
    // Two pending changes: position 2 goes to 3 units and a line is added. The MARCA update below
    // is the user's own unsaved edit.
    kordalis("EXECUTE PROCEDURE SIM_PEDIDO_CAMBIA_RENGLON('" + pedido + "', 2, 3)");
    kordalis("EXECUTE PROCEDURE SIM_PEDIDO_AGREGA_RENGLON('" + pedido + "', 217, 2, 50)");
    exec(QStringLiteral("UPDATE DORVA_ORDENES_SERVICIOS SET MARCA = 'Editado a mano' WHERE ORDEN_SERVICIO_ID = :O"),
         {{QStringLiteral("O"), order}});
    // The new line meets a refusal after position 2 was already updated.
    asAdministrator(QStringLiteral("CREATE TRIGGER PRUEBA_BLOQUEO FOR DORVA_SERVICIOS ACTIVE BEFORE INSERT AS "
                                   "BEGIN EXCEPTION EX_KORDALIS 'Renglon bloqueado.'; END"));

    // The insert of the new line hits the trigger after the position 2 update. One message carries
    // the trigger's text and changed is false.
    const SyncResult r = KordalisSync().sincronizaCotizacion(*tr, order, SalesOrder{});
    EXPECT_FALSE(r.changed);
    EXPECT_FALSE(r.locked);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].contains(QStringLiteral("Renglon bloqueado."))) << r.messages[0].toStdString();
    ASSERT_TRUE(tr->isActive());
    // Position 2 is back at 2 units, and the status is still ASIGNACION rather than the COTIZACION
    // an added line brings. Both of the synchronisation's writes are therefore gone.
    EXPECT_EQ(lines(), kQuoted);
    EXPECT_EQ(status(order), QStringLiteral("ASIGNACION"));
    // The manual MARCA edit survives, so the undo removes only the synchronisation's own writes,
    // not earlier work in the same transaction.
    EXPECT_EQ(one(QStringLiteral("SELECT MARCA FROM DORVA_ORDENES_SERVICIOS WHERE ORDEN_SERVICIO_ID = :O"),
                  {{QStringLiteral("O"), order}})
                  .toString(),
              QStringLiteral("Editado a mano"));
}

// Orders older than the synchronisations: rebuilt from their sales order
// when its net total differs from the order's lines.
class OlderOrder : public SyncFixture {
public:
    // The order id, the GEN_CM line added after acceptance, and the accepted sales order's folio
    // and DOCTO_VE_ID.
    int order = 0;
    int bought = 0;
    QString pedido;
    int pedidoId = 0;

    // Builds an order with an early FECHA whose two untaxed lines (1 × 100 and 2 × 50) give both
    // sides a total of 200. It then adds a bought line with an amount of 0.
    void SetUp() override
    {
        SyncFixture::SetUp();
        order = newOrder();
        exec(QStringLiteral("UPDATE DORVA_ORDENES_SERVICIOS SET FECHA = '2012-02-10' WHERE ORDEN_SERVICIO_ID = :O"),
             {{QStringLiteral("O"), order}});
        // Article 299 carries no tax: the order's amounts equal Kordalis's.
        addLine(order, {299, 1, 100});
        addLine(order, {299, 2, 50});
        quote(order);
        // The return value of quote() is not used. The folio is read back from the order header
        // instead.
        pedido = accept(one(QStringLiteral("SELECT FOLIO_COTIZACION FROM DORVA_ORDENES_SERVICIOS WHERE "
                                           "ORDEN_SERVICIO_ID = :O"),
                            {{QStringLiteral("O"), order}})
                            .toString());
        // TotalPedidoDifiere and the SalesOrder value both need the numeric document id, not the
        // folio.
        pedidoId = one(QStringLiteral("SELECT DOCTO_VE_ID FROM DOCTOS_VE WHERE FOLIO = :F AND TIPO_DOCTO = 'P'"),
                       {{QStringLiteral("F"), pedido}})
                       .toInt();
        // A part bought before: the import keeps it.
        bought = addLine(order, {212, 1, 0});
        // GEN_CM 'S' marks this line as bought, which keeps it out of the rebuild.
        exec(QStringLiteral("UPDATE DORVA_SERVICIOS SET GEN_CM = 'S' WHERE SERVICIO_ID = :S"),
             {{QStringLiteral("S"), bought}});
    }
    QStringList lines()
    {
        // Sorting by GEN_CM puts the rebuilt 'N' lines first and the kept 'S' line last, with
        // article and quantity fixing the rest.
        return rows(QStringLiteral("SELECT ARTICULO_ID, CANTIDAD, CANTIDAD_INI, COSTO, MARGEN, IMPORTE_TOTAL, "
                                   "MECANICO_ID, GEN_COT, GEN_CM, FOLIO_COT, POSICION_COT FROM DORVA_SERVICIOS "
                                   "WHERE ORDEN_SERVICIO_ID = :O ORDER BY GEN_CM, ARTICULO_ID, CANTIDAD"),
                    {{QStringLiteral("O"), order}});
    }
};

TEST_F(OlderOrder, EqualTotalsImportNothing)
{
    // Both sides total 200, so there is nothing to import.
    EXPECT_FALSE(TotalPedidoDifiere(*tr).run(order, pedidoId));
}

TEST_F(OlderOrder, DifferentTotalsReplaceTheLinesNotBoughtByTheSalesOrdersWithoutTaxes)
{
    // The sales order becomes 100 + 3 × 40 + 100 = 320 against the order's 200, so the totals
    // differ.
    kordalis("EXECUTE PROCEDURE SIM_PEDIDO_CAMBIA_RENGLON('" + pedido + "', 2, 3, 40)");
    kordalis("EXECUTE PROCEDURE SIM_PEDIDO_AGREGA_RENGLON('" + pedido + "', 212, 1, 100)");
    ASSERT_TRUE(TotalPedidoDifiere(*tr).run(order, pedidoId));
    const SyncResult r = KordalisSync().importaPedido(*tr, order, SalesOrder{pedido, {}, pedidoId, 0});
    // Read again, not committed: the user's next save stores it, Salir drops it.
    EXPECT_TRUE(r.reread);
    EXPECT_FALSE(r.changed);
    EXPECT_TRUE(r.messages.isEmpty());
    // The three sales-order lines come in with mechanic 401, quoted but not bought, and with no
    // quotation folio or position. The bought 212 line stays as it was. Comparing again afterwards
    // gives equal totals of 320.
    EXPECT_EQ(lines(), QStringList({"212 1.00 1.00 100.00 0.00 100.00 401 S N - -",
                                    "299 1.00 1.00 100.00 0.00 100.00 401 S N - -",
                                    "299 3.00 3.00 40.00 0.00 120.00 401 S N - -",
                                    "212 1.00 1.00 0.00 0.00 0.00 - N S - -"}));
    EXPECT_FALSE(TotalPedidoDifiere(*tr).run(order, pedidoId));
}

// The comparison's answer has no room for a message: a failure answers no
// and is told with the opening's next result.
TEST_F(OlderOrder, AFailedComparisonImportsNothingAndIsToldNext)
{
    // The same object answers both calls. Its comparison failure on the missing document 999999 is
    // held and delivered by the following validaPrecios call.
    KordalisSync sync;
    EXPECT_FALSE(sync.totalPedidoDifiere(*tr, order, SalesOrder{pedido, {}, 999999, 0}));
    const SyncResult r = sync.validaPrecios(*tr, order, SalesOrder{pedido, {}, 999999, 0});
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].contains(QStringLiteral("No existe el documento de ventas 999999."))) << r.messages[0].toStdString();
    EXPECT_FALSE(r.locked);
    // A second call returns no message, so the held failure is delivered only once.
    EXPECT_TRUE(sync.validaPrecios(*tr, order, SalesOrder{}).messages.isEmpty());
}

} // namespace
