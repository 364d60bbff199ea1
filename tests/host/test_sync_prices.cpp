// The price check: a sale price less than 10 % over the cost of the part
// bought for it locks the order, one message per offending line.
#include "syncfixture.h"

#include "orders/sync/kordalissync.h"
#include "orders/sync/validaprecios.h"

using vx::orders::KordalisSync;
using vx::orders::SalesOrder;
using vx::orders::SyncResult;
using vx::orders::sync::ValidaPrecios;

namespace {

// Quoted, accepted, bought from 301 and received: sale and cost both 100.
class PriceCheck : public SyncFixture {
public:
    // Set by prepare: the service order, and the folio of the sales order its accepted quotation
    // became.
    int order = 0;
    QString pedido;

    void prepare(const std::vector<LineSpec>& lines, const QString& tipoRecibo = QStringLiteral("R"))
    {
        order = newOrder();
        for (const LineSpec& l : lines)
            addLine(order, l);
        // The order is quoted, the quotation accepted, and the sales order's folio kept before the
        // purchase is made for it.
        pedido = accept(quote(order));
        buy(order, pedido);
        // Receives purchase order OC0000001 with tipoRecibo, R or C as PriceCase describes.
        exec(QStringLiteral("EXECUTE PROCEDURE SIM_OC_RECIBE('OC0000001', :T)"), {{QStringLiteral("T"), tipoRecibo}});
    }
    QString recibo(const QString& tipo)
    {
        return one(QStringLiteral("SELECT FOLIO FROM DOCTOS_CM WHERE TIPO_DOCTO = :T"), {{QStringLiteral("T"), tipo}})
            .toString();
    }
    // Sets the sale line's price; NULL goes in the third place, where the zero-units test passes
    // 0.
    void salePrice(int posicion, const QString& precio)
    {
        kordalis(QStringLiteral("EXECUTE PROCEDURE SIM_PEDIDO_CAMBIA_RENGLON('%1', %2, NULL, %3)")
                     .arg(pedido)
                     .arg(posicion)
                     .arg(precio));
    }
    // Does the same on a line of the receiving document, which is found by its type.
    void cost(const QString& tipo, int posicion, const QString& precio)
    {
        kordalis(QStringLiteral("EXECUTE PROCEDURE SIM_CM_CAMBIA_RENGLON('%1', '%2', %3, NULL, %4)")
                     .arg(recibo(tipo), tipo)
                     .arg(posicion)
                     .arg(precio));
    }
};

struct PriceCase {
    const char* name;
    const char* tipo;     // what received the purchase order: R reception, C purchase
    const char* sale;
    const char* cost;
    const char* message;  // %P the sales order, %R the receiving document; empty: passes
};

void PrintTo(const PriceCase& c, std::ostream* os) { *os << c.name; }

class PriceCases : public PriceCheck, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(PriceCases, ASalePriceUnderTenPercentOverCostLocksTheOrder)
{
    const PriceCase& c = GetParam();
    prepare({{212, 1, 116}}, QString::fromLatin1(c.tipo));
    salePrice(1, QString::fromLatin1(c.sale));
    cost(QString::fromLatin1(c.tipo), 1, QString::fromLatin1(c.cost));

    // r.changed stays false because the check only reports.
    const SyncResult r = KordalisSync().validaPrecios(*tr, order, SalesOrder{});
    // The placeholders are replaced with the real sales order and receiving folios.
    const QString expected = QString::fromUtf8(c.message).replace("%P", pedido).replace("%R", recibo(c.tipo));
    EXPECT_EQ(r.messages, expected.isEmpty() ? QStringList() : QStringList{expected});
    EXPECT_EQ(r.locked, !expected.isEmpty());
    EXPECT_FALSE(r.changed);
}

// The percent is (sale − cost) / cost × 100: 105 over 100 gives 5.00 %, 90 gives −10.00 %, and
// 104.5 over 99.99 gives 4.51 %; exactly 10 % passes, and a purchase (C) is named Compra instead
// of Recepción.
INSTANTIATE_TEST_SUITE_P(
    Cases, PriceCases,
    ::testing::Values(
        PriceCase{"FivePercentOver", "R", "105", "100",
                  "El precio de venta es 5.00% mayor que costo.\nArtículo :Filtro de aceite\n"
                  "Pedido: %P  $ 105   Recepción: %R  $ 100"},
        PriceCase{"TenPercentOverPasses", "R", "110", "100", ""},
        PriceCase{"TenPercentUnder", "R", "90", "100",
                  "El precio de venta es -10.00% mayor que costo.\nArtículo :Filtro de aceite\n"
                  "Pedido: %P  $ 90   Recepción: %R  $ 100"},
        PriceCase{"BoughtStraightFromTheOrder", "C", "104.5", "99.99",
                  "El precio de venta es 4.51% mayor que costo.\nArtículo :Filtro de aceite\n"
                  "Pedido: %P  $ 104.5   Compra: %R  $ 99.99"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PriceCheck, LinesWithoutUnitsAreLeftOutAndTheOthersStillChecked)
{
    prepare({{212, 1, 116}, {213, 1, 116}, {214, 1, 116}});
    kordalis("EXECUTE PROCEDURE SIM_PEDIDO_CAMBIA_RENGLON('" + pedido + "', 1, 0)");
    kordalis("EXECUTE PROCEDURE SIM_CM_CAMBIA_RENGLON('" + recibo("R") + "', 'R', 2, 0)");
    salePrice(2, "50");
    salePrice(3, "90");

    const auto r = ValidaPrecios(*tr).run(order);
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].startsWith("El precio de venta es -10.00% mayor que costo.\nArtículo :Bujía de iridio\n"))
        << r.messages[0].toStdString();
}

TEST_F(PriceCheck, EveryOffendingLineIsToldAndACorrectedPriceLiftsTheLock)
{
    prepare({{212, 1, 116}, {213, 1, 116}});
    salePrice(1, "100");
    salePrice(2, "105");
    auto r = ValidaPrecios(*tr).run(order);
    ASSERT_EQ(r.messages.size(), 2);
    const QString both = r.messages.join(QLatin1Char('|'));
    EXPECT_TRUE(both.contains("Artículo :Filtro de aceite\n") && both.contains("Artículo :Filtro de aire\n"))
        << both.toStdString();

    // Both prices are now well over 10 % above cost, so the lock is lifted.
    salePrice(1, "120");
    salePrice(2, "120");
    r = ValidaPrecios(*tr).run(order);
    EXPECT_FALSE(r.locked());
}

TEST_F(PriceCheck, APurchaseOrderNotYetReceivedHasNoCostToCompare)
{
    order = newOrder();
    addLine(order, {212, 1, 116});
    pedido = accept(quote(order));
    buy(order, pedido);
    // Even a sale price of 50 passes, because no receiving document exists yet to give a cost.
    salePrice(1, "50");
    EXPECT_FALSE(ValidaPrecios(*tr).run(order).locked());
}

} // namespace
