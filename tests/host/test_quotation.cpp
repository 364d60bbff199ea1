// Writing an order's lines as a Kordalis quotation.
#include "hostfixture.h"

#include "orders/host/generacotizacion.h"
#include "orders/host/salesdocument.h"
#include "orders/host/salesstatements.h"

#include "data/dberror.h"

#include <QDate>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

using namespace vx::data;
using vx::orders::host::GeneraCotizacion;
using vx::orders::host::HostResult;

namespace {

// Fixed clock handed to every run that takes one, so FECHA and FECHA_ORDEN_COMPRA can be checked
// against a known day and the test does not depend on when it runs.
const QDateTime kNow(QDate(2026, 3, 14), QTime(9, 30));

// Fields go in the order id, cliente, vendedor, mecanico; a null QVariant for cliente or vendedor
// is how these tests pass an absent value.
GeneraCotizacion::Order orderOf(int id, const QVariant& cliente, const QVariant& vendedor, const QVariant& mecanico)
{
    return {id, cliente, vendedor, mecanico};
}

} // namespace

TEST_F(HostWriters, ThreeUnquotedLinesAndOneQuotedMakeAQuotationOfThreeLines)
{
    // Series A with warehouse 1: this run's folio comes out as A00000057, and the committed
    // counter reads 58 at the end.
    configure(QStringLiteral("A"), 1);
    // The order's cliente, vendedor and mecanico (102, 2, 401) are the same values handed to run
    // below.
    const int order = newOrder(102, 2, 401);
    // LineSpec is article, quantity, cost and an optional margin; article 201's 116.00 is stored
    // as 100.00 once its 16 % tax is taken out.
    const int s1 = addLine(order, {201, 1, 116.00});
    // Already quoted under folio A00000001 at position 4: run must skip it and leave those marks
    // as they are, which the end of the test checks.
    const int quoted = addLine(order, {212, 2, 50.00}, QStringLiteral("S"), QStringLiteral("A00000001"), 4);
    // Margin 20 lifts 150.00 to 180.00 a unit, 360.00 for two; the article's tax then gives a net
    // of 360 / 1.16 = 310.34.
    const int s2 = addLine(order, {215, 2, 150.00, 20});
    // Article 299 has no tax rows, so three units at 100.00 stay 300.00 net.
    const int s3 = addLine(order, {299, 3, 100.00});

    // On failure the result's text goes into the assertion message, so the reason shows in the
    // test output.
    const HostResult r = GeneraCotizacion(*tr).run(orderOf(order, 102, 2, 401), kNow);
    ASSERT_TRUE(r.ok()) << r.text.toStdString();
    EXPECT_EQ(r.folio, QStringLiteral("A00000057"));

    // Only the quotation (TIPO_DOCTO 'C') with the new folio; its DOCTO_VE_DET rows are found
    // through its id.
    Query h(*tr, QStringLiteral("SELECT * FROM DOCTOS_VE WHERE FOLIO = 'A00000057' AND TIPO_DOCTO = 'C'"));
    h.execute();
    ASSERT_TRUE(h.next());
    const int docto = h.value(QStringLiteral("DOCTO_VE_ID")).toInt();
    // Customer key, address ids, payment condition and shipping method are not passed to run; they
    // come from the company data the fixture sets up for customer 102.
    const std::vector<std::pair<const char*, QVariant>> header = {
        {"SUBTIPO_DOCTO", QStringLiteral("N")},      {"FECHA", QDate(2026, 3, 14)},
        {"CLAVE_CLIENTE", QStringLiteral("CLI-0102")}, {"CLIENTE_ID", 102},
        {"ALMACEN_ID", 1},                           {"DIR_CLI_ID", 1202},
        {"DIR_CONSIG_ID", 1202},                     {"TIPO_CAMBIO", 1.0},
        {"TIPO_DSCTO", QStringLiteral("P")},         {"DSCTO_PCTJE", 0.0},
        {"ESTATUS", QStringLiteral("P")},            {"ORDEN_COMPRA", QString()},
        {"FECHA_ORDEN_COMPRA", QDate(2026, 3, 14)},  {"SISTEMA_ORIGEN", QStringLiteral("VE")},
        {"COND_PAGO_ID", 3},                         {"VIA_EMBARQUE_ID", 1},
        {"DESCRIPCION", QString()},                  {"VENDEDOR_ID", 2},
        {"SUCURSAL_ID", 1},                          {"APLICADO", QStringLiteral("S")},
        // The sum of the lines' net amounts, as the totals procedure stores it.
        {"IMPORTE_NETO", 100.00 + 360.00 / 1.16 + 300.00},
    };
    // Doubles are compared within 0.006 because amounts are stored rounded; everything else is
    // compared as text, so dates and integers compare through their string forms.
    for (const auto& [column, expected] : header) {
        const QVariant v = h.value(QString::fromLatin1(column));
        if (expected.typeId() == QMetaType::Double)
            EXPECT_NEAR(v.toDouble(), expected.toDouble(), 0.006) << column;
        else
            EXPECT_EQ(v.toString(), expected.toString()) << column;
    }
    // The validity date stays null, and the creation time is kept so the line marks can be
    // compared with it.
    EXPECT_TRUE(h.value(QStringLiteral("FECHA_VIGENCIA_ENTREGA")).isNull());
    const QDateTime created = h.value(QStringLiteral("FECHA_HORA_CREACION")).toDateTime();
    h.close();

    // The lines in SERVICIO_ID order, prices without taxes.
    Query l(*tr, QStringLiteral("SELECT DOCTO_VE_DET_ID, ARTICULO_ID, UNIDADES, PRECIO_UNITARIO, PRECIO_TOTAL_NETO, "
                                "POSICION, CLAVE_ARTICULO, ROL, NOTAS FROM DOCTOS_VE_DET WHERE DOCTO_VE_ID = :ID "
                                "ORDER BY POSICION"));
    l.setParam(QStringLiteral("ID"), docto);
    l.execute();
    struct Expected {
        int articulo;
        double unidades, precio, neto;
        const char* clave;
    };
    const std::vector<Expected> lines = {
        {201, 1, 100.00, 100.00, "SRV-AFI"}, {215, 2, 155.172414, 310.34, "FRE-BAL"}, {299, 3, 100.00, 300.00, "SRV-CORT"}};
    // The position is counted here, so POSICION must rise by exactly one from 1 in the query's
    // order.
    int position = 0;
    for (const Expected& e : lines) {
        ASSERT_TRUE(l.next());
        ++position;
        EXPECT_EQ(l.value(1).toInt(), e.articulo);
        EXPECT_DOUBLE_EQ(l.value(2).toDouble(), e.unidades);
        EXPECT_NEAR(l.value(3).toDouble(), e.precio, 0.000001);
        EXPECT_NEAR(l.value(4).toDouble(), e.neto, 0.005);
        EXPECT_EQ(l.value(5).toInt(), position);
        EXPECT_EQ(l.value(6).toString(), QString::fromLatin1(e.clave));
        // Every written line carries ROL 'N' and empty NOTAS.
        EXPECT_EQ(l.value(7).toString(), QStringLiteral("N"));
        EXPECT_EQ(l.value(8).toString(), QString());
    }
    // Exactly three rows: nothing beyond the three unquoted lines.
    EXPECT_FALSE(l.next());

    // Line marks: folio, the position read back and the header's creation time.
    Query m(*tr, QStringLiteral("SELECT GEN_COT, FOLIO_COT, POSICION_COT, ULT_MODIF_COT, MECANICO_ID, CANTIDAD "
                                "FROM DORVA_SERVICIOS WHERE SERVICIO_ID = :ID"));
    // Each newly quoted line records the position its copy received on the quotation.
    const std::vector<std::pair<int, int>> marked = {{s1, 1}, {s2, 2}, {s3, 3}};
    for (const auto& [servicio, pos] : marked) {
        m.setParam(QStringLiteral("ID"), servicio);
        m.execute();
        ASSERT_TRUE(m.next());
        EXPECT_EQ(m.value(0).toString(), QStringLiteral("S"));
        EXPECT_EQ(m.value(1).toString(), QStringLiteral("A00000057"));
        EXPECT_EQ(m.value(2).toInt(), pos);
        // ULT_MODIF_COT must equal the header's stored creation time, read back from the header
        // rather than taken from the fixed clock.
        EXPECT_EQ(m.value(3).toDateTime(), created);
        // MECANICO_ID comes from the mecanico value 401 given in the Order.
        EXPECT_EQ(m.value(4).toInt(), 401);
        m.close();
    }
    // The line quoted earlier keeps its old folio and position and gets no modification time.
    m.setParam(QStringLiteral("ID"), quoted);
    m.execute();
    ASSERT_TRUE(m.next());
    EXPECT_EQ(m.value(1).toString(), QStringLiteral("A00000001"));
    EXPECT_EQ(m.value(2).toInt(), 4);
    EXPECT_TRUE(m.value(3).isNull());
    m.close();

    // Commit and restart so the counter is read as stored: 57 was used, so it now holds 58.
    tr->commit();
    tr->start();
    EXPECT_EQ(consecutivo(QStringLiteral("A")), 58);
}

TEST_F(HostWriters, ACustomerWithoutKeyAddressOrSellerStillGetsItsQuotation)
{
    // Customer 111 has no key, address or seller; the seller is null both on the order and in the
    // Order given to run.
    const int order = newOrder(111, QVariant(), 401);
    addLine(order, {201, 1, 50.00});
    const HostResult r = GeneraCotizacion(*tr).run(orderOf(order, 111, QVariant(), 401), kNow);
    ASSERT_TRUE(r.ok()) << r.text.toStdString();
    // There is no configure call here, so the series the fixture set yields the first folio
    // COT000001.
    EXPECT_EQ(r.folio, QStringLiteral("COT000001"));
    Query h(*tr, QStringLiteral("SELECT CLAVE_CLIENTE, DIR_CLI_ID, DIR_CONSIG_ID, VENDEDOR_ID, VIA_EMBARQUE_ID "
                                "FROM DOCTOS_VE WHERE FOLIO = 'COT000001'"));
    h.execute();
    ASSERT_TRUE(h.next());
    // The key is written as an empty string, not null, while the absent addresses become 0 and the
    // absent seller and shipping method stay null.
    EXPECT_EQ(h.value(0).toString(), QString());
    EXPECT_FALSE(h.value(0).isNull());
    EXPECT_EQ(h.value(1).toInt(), 0);
    EXPECT_EQ(h.value(2).toInt(), 0);
    EXPECT_TRUE(h.value(3).isNull());
    EXPECT_TRUE(h.value(4).isNull());
}

// One price case: article, quantity, cost and margin go in; the expected unit price and net total
// come out.
struct PriceCase {
    const char* name;
    int articulo;
    double cantidad, costo, margen;
    double precio, neto;
};

// gtest prints the case's name instead of a byte dump of the struct.
void PrintTo(const PriceCase& c, std::ostream* os) { *os << c.name; }

class QuotedPrice : public HostWriters, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(QuotedPrice, TaxInclusiveAmountBecomesANetUnitPrice)
{
    const PriceCase& c = GetParam();
    // Adds a second, 5 % tax to article 231 only; no other article gets it.
    asAdministrator(QStringLiteral("INSERT INTO IMPUESTOS (IMPUESTO_ID, NOMBRE, PCTJE_IMPUESTO) VALUES (2, 'IEPS 5%', 5)"));
    asAdministrator(QStringLiteral("INSERT INTO IMPUESTOS_ARTICULOS (ARTICULO_ID, IMPUESTO_ID) VALUES (231, 2)"));
    const int order = newOrder();
    addLine(order, {c.articulo, c.cantidad, c.costo, c.margen});
    const HostResult r = GeneraCotizacion(*tr).run(orderOf(order, 102, 2, 401), kNow);
    ASSERT_TRUE(r.ok()) << r.text.toStdString();
    Query l(*tr, QStringLiteral("SELECT D.PRECIO_UNITARIO, D.PRECIO_TOTAL_NETO FROM DOCTOS_VE_DET D "
                                "JOIN DOCTOS_VE V ON (V.DOCTO_VE_ID = D.DOCTO_VE_ID) WHERE V.FOLIO = :F"));
    l.setParam(QStringLiteral("F"), r.folio);
    l.execute();
    ASSERT_TRUE(l.next());
    EXPECT_NEAR(l.value(0).toDouble(), c.precio, 0.000001);
    EXPECT_NEAR(l.value(1).toDouble(), c.neto, 0.005);
}

// TwoTaxesDivideTwice: 121.80 / 1.05 = 116.00 for the added tax, and 116.00 / 1.16 = 100.00, so
// each tax row of the article divides the amount in turn.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedPrice,
    ::testing::Values(PriceCase{"OneTaxOfSixteenPercent", 201, 1, 116.00, 0, 100.00, 100.00},
                      PriceCase{"NoTaxRowsKeepsThePrice", 299, 1, 116.00, 0, 116.00, 116.00},
                      PriceCase{"QuantityDividesTheAmount", 299, 2, 150.00, 20, 180.00, 360.00},
                      PriceCase{"TwoTaxesDivideTwice", 231, 1, 121.80, 0, 100.00, 100.00}),
    [](const auto& info) { return std::string(info.param.name); });

// Two workstations generating on one series at once: the second waits for
// the first to commit and draws the next number; nothing is lost.
TEST(QuotationConcurrency, TwoWorkstationsOnOneSeriesGetTwoFolios)
{
    // Uses a company of its own, because each thread needs its own connection and the final counts
    // must see only these two quotations.
    vx::test::TestCompany company;
    {
        // The admin connection lives only inside this block, so it is gone before the workstations
        // connect.
        auto admin = company.connect();
        admin->executeImmediate(QStringLiteral(
            "UPDATE DORVA_CONFIGURACION SET SERIE_COTIZACION = 'A', ALMACEN_COTIZACION = 1 WHERE CONFIGURACION_ID = -1"));
    }
    std::mutex lock;
    std::vector<QString> folios;
    std::vector<std::string> errors;
    // Barrier: each station increments it after its line insert and spins until both have, so the
    // two generations start together.
    std::atomic<int> ready{0};
    auto station = [&](int articulo) {
        try {
            // Each thread opens its own connection and transaction; no database object is shared
            // between threads.
            auto db = company.connect(QStringLiteral("ASESOR"), QStringLiteral("asesor"));
            Transaction tr(*db, QStringLiteral("trWriteOrden"));
            tr.start();
            // Fresh ids from the generators; no order row is written, only a service line that
            // points at the order id.
            const int order = selectValue(tr, QStringLiteral("EXECUTE PROCEDURE GEN_DOCTO_ID")).toInt();
            const int line = selectValue(tr, QStringLiteral("EXECUTE PROCEDURE GEN_CATALOGO_ID")).toInt();
            Query ins(tr, QStringLiteral("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, "
                                         "CANTIDAD, CANTIDAD_INI, COSTO, MARGEN, IMPORTE_TOTAL) "
                                         "VALUES (:ID, :O, :A, 1, 1, 116, 0, 116)"));
            ins.setParam(QStringLiteral("ID"), line);
            ins.setParam(QStringLiteral("O"), order);
            ins.setParam(QStringLiteral("A"), articulo);
            ins.execute();
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            // A refusal becomes an exception so it ends up in errors, the same as a database
            // failure.
            const HostResult r = GeneraCotizacion(tr).run(orderOf(order, 101, 1, 401));
            if (!r.ok())
                throw DbError(r.text);
            // Hold the counter a moment so that the other side surely waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            tr.commit();
            // folios and errors are shared by both threads, so they are only touched under the
            // mutex.
            std::lock_guard<std::mutex> g(lock);
            folios.push_back(r.folio);
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> g(lock);
            errors.push_back(e.what());
        }
    };
    std::thread a(station, 201), b(station, 202);
    a.join();
    b.join();
    // Failures are reported from the main thread, after both joins.
    for (const std::string& e : errors)
        ADD_FAILURE() << e;
    // Sorted because either station may finish first.
    std::sort(folios.begin(), folios.end());
    EXPECT_EQ(folios, (std::vector<QString>{QStringLiteral("A00000057"), QStringLiteral("A00000058")}));

    auto db = company.connect();
    Transaction tr(*db, QStringLiteral("t"));
    tr.start();
    // Two folios were drawn starting at 57, so the stored counter is 59.
    EXPECT_EQ(selectValue(tr, QStringLiteral("SELECT CONSECUTIVO FROM FOLIOS_VENTAS WHERE SERIE = 'A' AND TIPO_DOCTO = 'C'"))
                  .toInt(),
              59);
    // One detail line per quotation.
    EXPECT_EQ(selectValue(tr, QStringLiteral("SELECT COUNT(*) FROM DOCTOS_VE_DET D JOIN DOCTOS_VE V ON "
                                             "(V.DOCTO_VE_ID = D.DOCTO_VE_ID) WHERE V.FOLIO IN ('A00000057', 'A00000058')"))
                  .toInt(),
              2);
    // Both service lines are marked as quoted.
    EXPECT_EQ(selectValue(tr, QStringLiteral("SELECT COUNT(*) FROM DORVA_SERVICIOS WHERE GEN_COT = 'S'")).toInt(), 2);
    tr.commit();
}

// counterRowsAfter also decides how the second run should end: 1 means the counter advanced and
// that run succeeds, 0 means it meets FolioTaken.
struct SeriesCase {
    const char* name;
    const char* serie;
    const char* folio;
    int counterRowsAfter;  // FOLIOS_VENTAS rows of the series after the commit
};

void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.name; }

class QuotationSeries : public HostWriters, public ::testing::WithParamInterface<SeriesCase> {};

// A series without a counter row uses number 0 and creates no row; a long
// series is the folio by itself, so the next generation meets it taken.
TEST_P(QuotationSeries, TheFolioComesFromTheConfiguredSeries)
{
    const SeriesCase& c = GetParam();
    configure(QString::fromLatin1(c.serie), 1);
    const int first = newOrder();
    addLine(first, {201, 1, 116.00});
    const HostResult r = GeneraCotizacion(*tr).run(orderOf(first, 102, 2, 401), kNow);
    ASSERT_TRUE(r.ok()) << r.text.toStdString();
    EXPECT_EQ(r.folio, QString::fromLatin1(c.folio));
    tr->commit();
    tr->start();
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM FOLIOS_VENTAS WHERE SERIE = :S"),
                  {{QStringLiteral("S"), QString::fromLatin1(c.serie)}})
                  .toInt(),
              c.counterRowsAfter);

    // A second order on the same series, now that the first quotation is committed.
    const int second = newOrder();
    addLine(second, {202, 1, 116.00});
    const HostResult again = GeneraCotizacion(*tr).run(orderOf(second, 102, 2, 401), kNow);
    // With a counter row the next folio is A00000058 and free; without one, the same folio as
    // before comes again and is already taken.
    if (c.counterRowsAfter == 1)
        EXPECT_TRUE(again.ok()) << again.text.toStdString();
    else
        EXPECT_EQ(again.code, HostResult::Code::FolioTaken);
}

// Zeros pad the number so the folio is nine characters, as in A00000057, B00000000 and COT000001.
INSTANTIATE_TEST_SUITE_P(Cases, QuotationSeries,
                         ::testing::Values(SeriesCase{"SeriesWithCounter", "A", "A00000057", 1},
                                           SeriesCase{"SeriesWithoutCounterRow", "B", "B00000000", 0},
                                           SeriesCase{"LongSeriesIsTheFolio", "ABCD", "ABCD", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The line insert alone, as the purchase-order synchronisation uses it on a
// sales order: positions follow one another, a refused line says so and
// leaves the transaction usable.
TEST_F(HostWriters, ALineInsertedAloneTakesTheNextPosition)
{
    using vx::orders::host::NuevoDoctoVE;
    using vx::orders::host::NuevoRenglonVE;
    // The server refuses article 213, so the second insert fails inside the database and not in
    // the client.
    asAdministrator(QStringLiteral("CREATE TRIGGER PRUEBA_BLOQUEO FOR DOCTOS_VE_DET ACTIVE BEFORE INSERT AS "
                                   "BEGIN IF (NEW.ARTICULO_ID = 213) THEN EXCEPTION EX_KORDALIS 'Articulo bloqueado.'; END"));
    vx::orders::host::SalesStatements st(*tr);
    NuevoDoctoVE::Input in;
    // Series '@' gives a folio made only of digits: 000000001 for the first document.
    in.serie = QStringLiteral("@");
    in.tipoDocto = QStringLiteral("P");
    in.fecha = in.fechaOrdenCompra = QDate(2026, 3, 14);
    in.clienteId = 101;
    in.almacenId = 1;
    const NuevoDoctoVE::Result doc = NuevoDoctoVE(st).run(in);
    ASSERT_EQ(doc.code, NuevoDoctoVE::Written);
    EXPECT_EQ(doc.folio, QStringLiteral("000000001"));

    NuevoRenglonVE renglon(st);
    // The arguments are document id, article, quantity, price and a last value; run returns the
    // new DOCTO_VE_DET_ID, or -1 when the line is refused.
    const int a = renglon.run(doc.doctoVeId, 212, 2, 100.00, 10);
    const int b = renglon.run(doc.doctoVeId, 213, 1, 50.00, 0);
    EXPECT_EQ(b, -1);
    // errorText holds the user's message, while databaseMessage keeps the server's words.
    EXPECT_EQ(renglon.errorText(), QStringLiteral("Error al crear el renglón del documento."));
    EXPECT_TRUE(renglon.databaseMessage().contains(QStringLiteral("Articulo bloqueado."))) << renglon.databaseMessage().toStdString();
    // After the refusal the same object and transaction still insert, and the refused line used up
    // no position.
    const int c = renglon.run(doc.doctoVeId, 215, 1, 50.00, 0);
    ASSERT_GT(a, 0);
    ASSERT_GT(c, 0);
    const auto row = [&](int id, const char* column) {
        return one(QStringLiteral("SELECT %1 FROM DOCTOS_VE_DET WHERE DOCTO_VE_DET_ID = :ID").arg(QLatin1String(column)),
                   {{QStringLiteral("ID"), id}});
    };
    EXPECT_EQ(row(a, "POSICION").toInt(), 1);
    EXPECT_EQ(row(c, "POSICION").toInt(), 2);
    // Two units at 100.00, with 10 as the last argument, store a net total of 180.00.
    EXPECT_DOUBLE_EQ(row(a, "PRECIO_TOTAL_NETO").toDouble(), 180.00);
    // CLAVE_ARTICULO is filled from article 212's own record.
    EXPECT_EQ(row(a, "CLAVE_ARTICULO").toString(), QStringLiteral("FIL-ACE"));
}
