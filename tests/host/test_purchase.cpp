// Writing an order's pending parts as Kordalis purchase orders, one per supplier.
#include "hostfixture.h"

#include "orders/host/generaordenescompra.h"

#include "data/dberror.h"

#include <QDate>
#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

using namespace vx::data;
using vx::orders::host::GeneraOrdenesCompra;
using vx::orders::host::HostResult;
using Code = HostResult::Code;
using Icon = HostResult::Icon;

namespace {

// A fixed moment handed to every generation, so that the header's FECHA and FECHA_ENTREGA can be
// compared against a known day.
const QDateTime kNow(QDate(2026, 3, 14), QTime(9, 30));

// In SetUp, sets series OC and warehouse 2 for purchase orders in the test's write transaction,
// uncommitted, so each test starts with purchasing configured.
class PurchaseOrders : public HostWriters {
public:
    void SetUp() override
    {
        HostWriters::SetUp();
        exec(QStringLiteral("UPDATE DORVA_CONFIGURACION SET SERIE_OC = 'OC', ALMACEN_OC = 2 WHERE CONFIGURACION_ID = -1"));
    }
    // Stores a line with the supplier and the exact amount. The cost is importe / cantidad: for 5
    // units of 580.00 the cost is 116.00, and quantity 0 gives cost 0 instead of a division by
    // zero. The genCot default is "S", unlike the addLine default.
    int line(int order, int articulo, double cantidad, double importe, const QVariant& proveedor,
             const QString& genCot = QStringLiteral("S"))
    {
        const int id = addLine(order, {articulo, cantidad, cantidad == 0 ? 0 : importe / cantidad}, genCot);
        // Writes PROVEEDOR_ID, which addLine cannot set. IMPORTE_TOTAL is overwritten with the
        // given amount rather than addLine's recomputed product, which could differ by rounding.
        exec(QStringLiteral("UPDATE DORVA_SERVICIOS SET PROVEEDOR_ID = :P, IMPORTE_TOTAL = :T WHERE SERVICIO_ID = :ID"),
             {{QStringLiteral("P"), proveedor}, {QStringLiteral("T"), importe}, {QStringLiteral("ID"), id}});
        return id;
    }
    // Splices the column name into the statement text, so callers pass fixed column names only.
    // The value is read in the test's transaction and therefore sees its uncommitted writes.
    QVariant field(int servicio, const char* column)
    {
        return one(QStringLiteral("SELECT %1 FROM DORVA_SERVICIOS WHERE SERVICIO_ID = :ID").arg(QLatin1String(column)),
                   {{QStringLiteral("ID"), servicio}});
    }
    // The purchase series counter. The tests expect it to hold the next number to use: 3 after
    // OC0000001 and OC0000002 were issued.
    int purchaseCounter()
    {
        return one(QStringLiteral("SELECT CONSECUTIVO FROM FOLIOS_COMPRAS WHERE SERIE = 'OC' AND TIPO_DOCTO = 'O'")).toInt();
    }
    // Runs a generation for the order with pedido "000000001" and the fixed clock. The callback
    // copies any question into *asked and returns answer, so asked stays empty when nothing is
    // asked.
    GeneraOrdenesCompra::Result generate(int order, bool answer = true, QString* asked = nullptr)
    {
        return GeneraOrdenesCompra(*tr).run({order, QStringLiteral("000000001")},
                                             [&](const QString& q) {
                                                 if (asked)
                                                     *asked = q;
                                                 return answer;
                                             },
                                             kNow);
    }
};

TEST_F(PurchaseOrders, OnePurchaseOrderPerSupplierWithLinksAndLineMarks)
{
    const int order = newOrder();
    const int filtro = line(order, 212, 5, 580.00, 301);
    const int balatas = line(order, 215, 2, 232.00, 304, QStringLiteral("N"));
    const int servicio = line(order, 201, 1, 500.00, 301);

    // With purchase orders written, the order's state is expected to become SOLICITUD.
    const auto r = generate(order);
    ASSERT_TRUE(r.host.ok()) << r.host.text.toStdString();
    EXPECT_EQ(r.estatus, QStringLiteral("SOLICITUD"));

    // The headers are ordered by folio: supplier 301, with the earliest line, draws OC0000001 and
    // supplier 304 draws OC0000002.
    Query h(*tr, QStringLiteral("SELECT FOLIO, PROVEEDOR_ID, FECHA, FECHA_ENTREGA, CLAVE_PROV, ALMACEN_ID, COND_PAGO_ID, "
                                "VIA_EMBARQUE_ID, SISTEMA_ORIGEN, SUCURSAL_ID, ESTATUS, APLICADO, FOLIO_PROV, DOCTO_CM_ID "
                                "FROM DOCTOS_CM WHERE TIPO_DOCTO = 'O' ORDER BY FOLIO"));
    h.execute();
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toString(), QStringLiteral("OC0000001"));
    EXPECT_EQ(h.value(1).toInt(), 301);
    // Both the document date and the delivery date come from kNow.
    EXPECT_EQ(h.value(2).toDate(), QDate(2026, 3, 14));
    EXPECT_EQ(h.value(3).toDate(), QDate(2026, 3, 14));
    EXPECT_EQ(h.value(4).toString(), QStringLiteral("PRV-HER"));
    EXPECT_EQ(h.value(5).toInt(), 2);
    EXPECT_EQ(h.value(6).toInt(), 3);
    EXPECT_EQ(h.value(7).toInt(), 1);
    EXPECT_EQ(h.value(8).toString(), QStringLiteral("CM"));
    EXPECT_EQ(h.value(9).toInt(), 1);
    EXPECT_EQ(h.value(10).toString(), QStringLiteral("P"));
    EXPECT_EQ(h.value(11).toString(), QStringLiteral("S"));
    EXPECT_EQ(h.value(12).toString(), QString());
    // The first document's id, used below to read only its lines.
    const int first = h.value(13).toInt();
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toString(), QStringLiteral("OC0000002"));
    EXPECT_EQ(h.value(1).toInt(), 304);
    // Exactly two headers: the service line on supplier 301 adds no document of its own.
    EXPECT_FALSE(h.next());

    // 5 units of 580.00 with one factor 0.16: 5 units at 100, in the purchase unit.
    Query l(*tr, QStringLiteral("SELECT ARTICULO_ID, UNIDADES, PRECIO_UNITARIO, POSICION, UMED, CONTENIDO_UMED, "
                                "CLAVE_ARTICULO, PRECIO_TOTAL_NETO FROM DOCTOS_CM_DET WHERE DOCTO_CM_ID = :ID"));
    l.setParam(QStringLiteral("ID"), first);
    l.execute();
    ASSERT_TRUE(l.next());
    EXPECT_EQ(l.value(0).toInt(), 212);
    EXPECT_DOUBLE_EQ(l.value(1).toDouble(), 5);
    EXPECT_NEAR(l.value(2).toDouble(), 100.00, 0.000001);
    EXPECT_EQ(l.value(3).toInt(), 1);
    EXPECT_EQ(l.value(4).toString(), QStringLiteral("Pieza"));
    EXPECT_DOUBLE_EQ(l.value(5).toDouble(), 1);
    EXPECT_EQ(l.value(6).toString(), QStringLiteral("FIL-ACE"));
    EXPECT_NEAR(l.value(7).toDouble(), 500.00, 0.005);
    // One detail line only: the service, although on supplier 301, is not written to that
    // supplier's document.
    EXPECT_FALSE(l.next());
    l.close();

    EXPECT_EQ(field(filtro, "FOLIO_OC").toString(), QStringLiteral("OC0000001"));
    EXPECT_EQ(field(filtro, "POSICION_OC").toInt(), 1);
    EXPECT_EQ(field(filtro, "GEN_CM").toString(), QStringLiteral("S"));
    EXPECT_TRUE(field(filtro, "ULT_MODIF_OC").toDateTime().isValid());
    // Bought while not quoted: folio and position, but GEN_CM stays N.
    EXPECT_EQ(field(balatas, "FOLIO_OC").toString(), QStringLiteral("OC0000002"));
    EXPECT_EQ(field(balatas, "GEN_CM").toString(), QStringLiteral("N"));
    // A service is not bought and loses its supplier.
    EXPECT_TRUE(field(servicio, "PROVEEDOR_ID").isNull());
    EXPECT_TRUE(field(servicio, "FOLIO_OC").isNull());

    // One link row per purchase order, each carrying the pedido folio given to run.
    Query links(*tr, QStringLiteral("SELECT FOLIO_OC, FOLIO_PEDIDO FROM DORVA_OC WHERE ORDEN_SERVICIO_ID = :O ORDER BY FOLIO_OC"));
    links.setParam(QStringLiteral("O"), order);
    links.execute();
    ASSERT_TRUE(links.next());
    EXPECT_EQ(links.value(0).toString(), QStringLiteral("OC0000001"));
    EXPECT_EQ(links.value(1).toString(), QStringLiteral("000000001"));
    ASSERT_TRUE(links.next());
    EXPECT_EQ(links.value(0).toString(), QStringLiteral("OC0000002"));
    EXPECT_FALSE(links.next());
    links.close();

    // Commits and restarts before reading the counter, so the value checked is the one the
    // generation left committed.
    tr->commit();
    tr->start();
    EXPECT_EQ(purchaseCounter(), 3);
}

// Supplier 301's only line has quantity 0 with stock on hand, so 301 gets no document. Supplier
// 304 therefore takes OC0000001, and the counter advances once, to 2.
TEST_F(PurchaseOrders, ASupplierWithoutLinesToBuyGivesItsFolioToTheNext)
{
    const int order = newOrder();
    line(order, 212, 0, 0, 301);  // quantity 0, six in the purchasing warehouse
    line(order, 215, 1, 116.00, 304);
    const auto r = generate(order);
    ASSERT_TRUE(r.host.ok()) << r.host.text.toStdString();
    EXPECT_EQ(count(QStringLiteral("DOCTOS_CM")), 1);
    EXPECT_EQ(one(QStringLiteral("SELECT PROVEEDOR_ID FROM DOCTOS_CM WHERE FOLIO = 'OC0000001'")).toInt(), 304);
    EXPECT_EQ(count(QStringLiteral("DORVA_OC")), 1);
    EXPECT_EQ(purchaseCounter(), 2);
}

// answer is what the confirmation callback returns. asked says whether the question must have been
// put. code and estatus are the expected outcome.
struct ToWorkCase {
    const char* name;
    std::function<void(PurchaseOrders&, int order)> lines;
    bool answer;
    bool asked;
    Code code;
    const char* estatus;
};

void PrintTo(const ToWorkCase& c, std::ostream* os) { *os << c.name; }

class NothingToBuy : public PurchaseOrders, public ::testing::WithParamInterface<ToWorkCase> {};

// In every case nothing is written to the purchase tables, and the result carries no message text.
TEST_P(NothingToBuy, TheOrderGoesToWorkWithoutPurchaseOrders)
{
    const ToWorkCase& c = GetParam();
    const int order = newOrder();
    c.lines(*this, order);
    QString asked;
    const auto r = generate(order, c.answer, &asked);
    EXPECT_EQ(r.host.code, c.code);
    EXPECT_EQ(r.host.text, QString());
    EXPECT_EQ(r.estatus, QString::fromLatin1(c.estatus));
    // The question text is expected exactly, and only in cases marked asked.
    EXPECT_EQ(asked, c.asked ? QStringLiteral("No se ha seleccionado ningún proveedor.\n¿Desea cambiar el estatus a trabajo?")
                             : QString());
    EXPECT_EQ(count(QStringLiteral("DOCTOS_CM")), 0);
    EXPECT_EQ(count(QStringLiteral("DORVA_OC")), 0);
}

// Only services go to TRABAJO without a question. Supplier 0 or an unknown supplier 999 triggers
// the question, and confirming gives TRABAJO. A null supplier with the answer no is Cancelled and
// stays SOLICITUD. A zero quantity with stock is NothingBought, without asking.
INSTANTIATE_TEST_SUITE_P(
    Cases, NothingToBuy,
    ::testing::Values(
        ToWorkCase{"OnlyServices", [](PurchaseOrders& t, int o) { t.line(o, 201, 1, 100, 301); }, true, false, Code::Ok,
                   "TRABAJO"},
        ToWorkCase{"NoSupplierChosenConfirmed", [](PurchaseOrders& t, int o) { t.line(o, 212, 1, 100, 0); }, true, true,
                   Code::Ok, "TRABAJO"},
        ToWorkCase{"SupplierGoneConfirmed", [](PurchaseOrders& t, int o) { t.line(o, 212, 1, 100, 999); }, true, true,
                   Code::Ok, "TRABAJO"},
        ToWorkCase{"NoSupplierChosenCancelled", [](PurchaseOrders& t, int o) { t.line(o, 212, 1, 100, QVariant()); },
                   false, true, Code::Cancelled, "SOLICITUD"},
        ToWorkCase{"AllZeroWithStock", [](PurchaseOrders& t, int o) { t.line(o, 212, 0, 0, 301); }, true, false,
                   Code::NothingBought, "SOLICITUD"}),
    [](const auto& info) { return std::string(info.param.name); });

// text is matched as a prefix of the message. secondText, empty by default, must match exactly.
struct RefusalCase {
    const char* name;
    std::function<void(PurchaseOrders&, int order)> setup;
    Code code;
    QString text;        // how the message begins
    QString secondText = {};
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PurchaseRefused : public PurchaseOrders, public ::testing::WithParamInterface<RefusalCase> {};

// The baseline counts are taken after the case's setup, so rows the setup itself inserts, such as
// an existing header, do not count as leftovers of the attempt.
TEST_P(PurchaseRefused, LeavesNothingOfTheAttemptAndKeepsTheChosenSuppliers)
{
    const RefusalCase& c = GetParam();
    const int order = newOrder();
    const int a = line(order, 212, 2, 232.00, 301);
    const int b = line(order, 215, 1, 116.00, 304);
    c.setup(*this, order);
    const int headers = count(QStringLiteral("DOCTOS_CM")), lines = count(QStringLiteral("DOCTOS_CM_DET"));
    const int counter = purchaseCounter();

    const auto r = generate(order);
    EXPECT_EQ(r.host.code, c.code);
    EXPECT_EQ(r.host.icon, Icon::Error);
    EXPECT_TRUE(r.host.text.startsWith(c.text)) << r.host.text.toStdString();
    EXPECT_EQ(r.host.secondText, c.secondText);

    // A refusal must leave the caller's transaction open, with the chosen suppliers kept and the
    // line neither given a folio nor marked bought.
    ASSERT_TRUE(tr->isActive());
    EXPECT_EQ(count(QStringLiteral("DOCTOS_CM")), headers);
    EXPECT_EQ(count(QStringLiteral("DOCTOS_CM_DET")), lines);
    EXPECT_EQ(count(QStringLiteral("DORVA_OC")), 0);
    EXPECT_EQ(purchaseCounter(), counter);
    EXPECT_EQ(field(a, "PROVEEDOR_ID").toInt(), 301);
    EXPECT_EQ(field(b, "PROVEEDOR_ID").toInt(), 304);
    EXPECT_TRUE(field(a, "FOLIO_OC").isNull());
    EXPECT_EQ(field(a, "GEN_CM").toString(), QStringLiteral("N"));
}

// Runs as SYSDBA on its own connection, committed at once, so the preparation is not part of what
// the generation's refusal could undo.
void admin(PurchaseOrders& t, const char* sql) { t.asAdministrator(QString::fromUtf8(sql)); }

// The first four cases refuse before any line is written: no branch named Matriz, no series, an
// unknown warehouse, and a folio already taken. The zero-quantity case adds a line for article
// 216, with no stock, to supplier 304.
INSTANTIATE_TEST_SUITE_P(
    Cases, PurchaseRefused,
    ::testing::Values(
        RefusalCase{"NoBranchNamedMatriz",
                    [](PurchaseOrders& t, int) { admin(t, "UPDATE SUCURSALES SET NOMBRE = 'Centro' WHERE SUCURSAL_ID = 1"); },
                    Code::NoMainBranch,
                    QStringLiteral("No es posible generar el documento, no existe la sucursal Matriz en Kordalis.")},
        RefusalCase{"SeriesNotConfigured",
                    [](PurchaseOrders& t, int) { t.exec(QStringLiteral("UPDATE DORVA_CONFIGURACION SET SERIE_OC = NULL")); },
                    Code::NoPreferences, QStringLiteral("Es necesario configurar las Preferencias del Módulo.")},
        RefusalCase{"WarehouseNotInKordalis",
                    [](PurchaseOrders& t, int) { t.exec(QStringLiteral("UPDATE DORVA_CONFIGURACION SET ALMACEN_OC = 99")); },
                    Code::HeaderFailed, QStringLiteral("Error NuevoDoctoCMAlmacén inexistente.")},
        RefusalCase{"FolioAlreadyTaken",
                    [](PurchaseOrders& t, int) {
                        // Occupies OC0000001 with an existing document, so the first header the
                        // generation tries to create collides with it.
                        admin(t, "INSERT INTO DOCTOS_CM (DOCTO_CM_ID, TIPO_DOCTO, SUCURSAL_ID, FOLIO, FECHA, PROVEEDOR_ID) "
                                 "VALUES (500, 'O', 1, 'OC0000001', '2026-01-02', 301)");
                    },
                    Code::HeaderFailed,
                    QStringLiteral("Error NuevoDoctoCMEl siguiente consecutivo ya existe como documento Kordalis. "
                                   "Verifique sus Consecutifos de Folios en el Módulo de Compras.")},
        RefusalCase{"ZeroQuantityWithoutStock", [](PurchaseOrders& t, int o) { t.line(o, 216, 0, 0, 304); },
                    Code::ZeroWithoutStock,
                    QStringLiteral("La cantidad es igual a cero y no hay existencia.\nAmortiguador delantero")},
        RefusalCase{"DatabaseRefusesALine",
                    [](PurchaseOrders& t, int) {
                        // Rejects detail inserts of article 215. Supplier 301's document is
                        // written first; the test still expects no new header, so that document
                        // must not remain either.
                        admin(t, "CREATE TRIGGER PRUEBA_BLOQUEO FOR DOCTOS_CM_DET ACTIVE BEFORE INSERT AS BEGIN "
                                 "IF (NEW.ARTICULO_ID = 215) THEN EXCEPTION EX_KORDALIS 'Articulo bloqueado.'; END");
                    },
                    Code::LineFailed, QStringLiteral("Error al crear el renglón del documento:  "),
                    QStringLiteral("Error RenglonDoctoCm")},
        RefusalCase{"ApplyProcedureFails",
                    [](PurchaseOrders& t, int) {
                        // Rejects applying (APLICADO set to 'S') supplier 304's document, which is
                        // the last step, after both documents and their lines exist.
                        admin(t, "CREATE TRIGGER PRUEBA_BLOQUEO FOR DOCTOS_CM ACTIVE BEFORE UPDATE AS BEGIN "
                                 "IF (NEW.APLICADO = 'S' AND NEW.PROVEEDOR_ID = 304) THEN "
                                 "EXCEPTION EX_KORDALIS 'Documento bloqueado.'; END");
                    },
                    Code::CloseFailed, QStringLiteral("Error 1")}),
    [](const auto& info) { return std::string(info.param.name); });

// Two workstations generating purchase orders on one series at once: the
// second waits for the first to commit and draws the next number.
TEST(PurchaseConcurrency, TwoWorkstationsOnOneSeriesGetTwoFolios)
{
    // The series is committed through an administrator connection, so both stations' separate
    // connections see it.
    vx::test::TestCompany company;
    {
        auto admin = company.connect();
        admin->executeImmediate(QStringLiteral(
            "UPDATE DORVA_CONFIGURACION SET SERIE_OC = 'OC', ALMACEN_OC = 2 WHERE CONFIGURACION_ID = -1"));
    }
    std::mutex lock;
    std::vector<QString> folios;
    std::vector<std::string> errors;
    std::atomic<int> ready{0};
    // Each station writes its own order line directly with its own connection and transaction. The
    // fixture's transaction belongs to neither thread.
    auto station = [&](int proveedor) {
        try {
            auto db = company.connect(QStringLiteral("ASESOR"), QStringLiteral("asesor"));
            Transaction tr(*db, QStringLiteral("trWriteOrden"));
            tr.start();
            const int order = selectValue(tr, QStringLiteral("EXECUTE PROCEDURE GEN_DOCTO_ID")).toInt();
            const int line = selectValue(tr, QStringLiteral("EXECUTE PROCEDURE GEN_CATALOGO_ID")).toInt();
            Query ins(tr, QStringLiteral("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, "
                                         "CANTIDAD, CANTIDAD_INI, COSTO, MARGEN, IMPORTE_TOTAL, PROVEEDOR_ID, GEN_COT) "
                                         "VALUES (:ID, :O, 212, 1, 1, 116, 0, 116, :P, 'S')"));
            ins.setParam(QStringLiteral("ID"), line);
            ins.setParam(QStringLiteral("O"), order);
            ins.setParam(QStringLiteral("P"), proveedor);
            ins.execute();
            // A spin barrier: both stations have written their line before either starts
            // generating, so the two generations overlap.
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            // No pedido folio is given. The callback answers no, and with a valid supplier no
            // question is expected.
            const auto r = GeneraOrdenesCompra(tr).run({order, QString()}, [](const QString&) { return false; });
            // A refused generation becomes an exception, so the catch below records it like any
            // database error.
            if (!r.host.ok())
                throw DbError(r.host.text);
            // Keeps the transaction open after the counter was raised, so the other station has to
            // wait for this commit before drawing its number.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const QString folio = selectValue(tr, QStringLiteral("SELECT FOLIO_OC FROM DORVA_OC WHERE ORDEN_SERVICIO_ID = :O"),
                                              {{QStringLiteral("O"), order}})
                                      .toString();
            tr.commit();
            // Both threads append to the shared vectors, hence the mutex.
            std::lock_guard<std::mutex> g(lock);
            folios.push_back(folio);
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> g(lock);
            errors.push_back(e.what());
        }
    };
    std::thread a(station, 301), b(station, 304);
    a.join();
    b.join();
    // Errors collected from the threads are reported here, on the test's own thread, after both
    // have joined.
    for (const std::string& e : errors)
        ADD_FAILURE() << e;
    // Finishing order is not fixed, so the folios are sorted before comparing.
    std::sort(folios.begin(), folios.end());
    EXPECT_EQ(folios, (std::vector<QString>{QStringLiteral("OC0000001"), QStringLiteral("OC0000002")}));

    auto db = company.connect();
    Transaction tr(*db, QStringLiteral("t"));
    tr.start();
    // The counter ends at 3, the next number after the two folios drawn, and the two stations
    // leave two detail lines, one each.
    EXPECT_EQ(selectValue(tr, QStringLiteral("SELECT CONSECUTIVO FROM FOLIOS_COMPRAS WHERE SERIE = 'OC' AND TIPO_DOCTO = 'O'"))
                  .toInt(),
              3);
    EXPECT_EQ(selectValue(tr, QStringLiteral("SELECT COUNT(*) FROM DOCTOS_CM_DET")).toInt(), 2);
    tr.commit();
}

} // namespace
