// Purchase orders for an order of 200 lines over 10 suppliers, against the
// bare statements the same work needs, in the same run.
#include "benchdb.h"

#include "data/query.h"
#include "data/transaction.h"
#include "orders/host/generaordenescompra.h"
#include "orders/host/hostfolio.h"
#include "orders/host/purchasestatements.h"
#include "orders/host/salesstatements.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace vx::data;
namespace sql = vx::orders::host::sql;

namespace {

constexpr int kLines = 200;
constexpr int kSuppliers = 10;
constexpr int kOrderId = 900201;

Database& purchaseDb()
{
    // Copies the template once, on first call; both benchmarks share the file and roll back their
    // own writes.
    static std::unique_ptr<Database> db = [] {
        auto d = vx::bench::openBenchDb(vx::bench::copyCompanyTemplate(QStringLiteral("compras")));
        // Sets the purchase series OC and warehouse 2 in the configuration row, the same values
        // the bare benchmark binds.
        d->executeImmediate(QStringLiteral(
            "UPDATE DORVA_CONFIGURACION SET SERIE_OC = 'OC', ALMACEN_OC = 2 WHERE CONFIGURACION_ID = -1"));
        d->executeImmediate(QStringLiteral(
            "INSERT INTO DORVA_ORDENES_SERVICIOS (ORDEN_SERVICIO_ID, FECHA, CLIENTE_ID, ESTATUS) "
            "VALUES (%1, '2022-07-01', 102, 'COTIZACION')").arg(kOrderId));
        Transaction load(*d, QStringLiteral("carga"));
        load.start();
        Query fill(load, QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
            "WHILE (I <= %3) DO BEGIN INSERT INTO PROVEEDORES (PROVEEDOR_ID, NOMBRE, COND_PAGO_ID, VIA_EMBARQUE_ID) "
            "VALUES (700 + :I, 'Proveedor ' || :I, 1, 1); I = I + 1; END "
            "I = 1; WHILE (I <= %1) DO BEGIN "
            "INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, CANTIDAD, CANTIDAD_INI, COSTO, "
            "MARGEN, IMPORTE_TOTAL, PROVEEDOR_ID, GEN_COT, GEN_CM, REVISION) VALUES (:I, %2, 211 + MOD(:I, 11), 2, 2, "
            "116, 0, 232, 701 + MOD(:I, %3), 'S', 'N', 'N'); I = I + 1; END END")
                            .arg(kLines).arg(kOrderId).arg(kSuppliers));
        fill.setParamCheck(false);
        fill.execute();
        load.commit();
        return d;
    }();
    return *db;
}

void BM_PurchaseGenerate(benchmark::State& state)
{
    Transaction tr(purchaseDb(), QStringLiteral("trWriteOrden"));
    for (auto _ : state) {
        tr.start();
        // The order id and the sales-order folio 000000001, which the bare benchmark also links;
        // the callback returns false whatever text it is given.
        const auto r = vx::orders::host::GeneraOrdenesCompra(tr).run({kOrderId, QStringLiteral("000000001")},
                                                                     [](const QString&) { return false; });
        // A refusal marks the benchmark skipped; the rollback below is untimed, while the next
        // start() is timed, as in the bare version.
        if (!r.host.ok())
            state.SkipWithError("the purchase orders were refused");
        state.PauseTiming();
        tr.rollback();
        state.ResumeTiming();
    }
}

// Runs q, returns the first column of its first row or a null QVariant, and closes q; this file's
// unnamed namespace keeps it apart from bench_host's copy at link time.
QVariant first(Query& q)
{
    q.execute();
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.close();
    return v;
}

void BM_PurchaseGenerateBare(benchmark::State& state)
{
    Transaction tr(purchaseDb(), QStringLiteral("trWriteOrden"));
    // Every statement is prepared once here; a pass only binds and runs them.
    Query clear(tr, sql::clearSupplierOfServices()), branch(tr, sql::mainBranch()), pending(tr, sql::pendingPurchaseCount()),
        pendingP(tr, sql::pendingPurchaseCountWithSuppliers()), without(tr, sql::pendingWithoutSupplierCount()),
        config(tr, sql::configurationForPurchases()), suppliers(tr, sql::suppliersToServe()),
        warehouse(tr, sql::warehouse()), advance(tr, sql::advancePurchaseFolio()), taken(tr, sql::purchaseFolioTaken()),
        key(tr, sql::supplierKey()), data(tr, sql::supplierData()), newId(tr, sql::newDoctoId()),
        header(tr, sql::purchaseHeaderInsert()), lines(tr, sql::supplierPendingLines()), taxes(tr, sql::taxFactors()),
        unit(tr, sql::articlePurchaseUnit()), artKey(tr, sql::articleKey()), line(tr, sql::purchaseLineInsert()),
        position(tr, sql::purchaseLinePosition()), created(tr, sql::purchaseHeaderCreated()),
        mark(tr, sql::markPurchasedLine()), totals(tr, sql::purchaseTotals()), apply(tr, sql::purchaseApply()),
        catalogo(tr, sql::newCatalogoId()), link(tr, sql::purchaseLinkInsert()), bought(tr, sql::markLinesBought());
    const QString id = QStringLiteral("ORDEN_SERVICIO_ID");
    const QDate today = QDate::currentDate();
    for (auto _ : state) {
        tr.start();
        // The five statements keyed only by the order get it once per pass; the per-supplier ones
        // are bound inside the loop.
        for (Query* q : {&clear, &pending, &pendingP, &without, &suppliers})
            q->setParam(id, kOrderId);
        clear.execute();
        // The branch id is kept from this first run; the run inside the loop repeats the statement
        // and drops its answer.
        const int sucursal = first(branch).toInt();
        first(pending);
        first(pendingP);
        first(without);
        config.execute();
        config.next();
        config.close();
        // Supplier ids are collected in full first; the loop then builds one purchase order for
        // each of them.
        std::vector<QVariant> provs;
        suppliers.execute();
        while (suppliers.next())
            provs.push_back(suppliers.value(0));
        for (const QVariant& p : provs) {
            warehouse.setParam(QStringLiteral("ALMACEN_ID"), 2);
            first(warehouse);
            first(branch);
            advance.setParam(QStringLiteral("SERIE"), QStringLiteral("OC"));
            advance.setParam(QStringLiteral("TIPO_DOCTO"), QStringLiteral("O"));
            advance.setParam(QStringLiteral("SUCURSAL_ID"), sucursal);
            advance.execute();
            // The folio is the OC counter's returned value minus one, passed to hostFolio; taken
            // looks it up and its answer is dropped.
            const QString folio = vx::orders::host::hostFolio(QStringLiteral("OC"), advance.value(0).toLongLong() - 1);
            taken.setParam(QStringLiteral("FOLIO"), folio);
            taken.setParam(QStringLiteral("TIPO_DOCTO"), QStringLiteral("O"));
            first(taken);
            key.setParam(QStringLiteral("PROVEEDOR_ID"), p);
            data.setParam(QStringLiteral("PROVEEDOR_ID"), p);
            first(key);
            first(data);
            newId.execute();
            const int docto = newId.value(0).toInt();
            // All header parameters are nulled first, so any parameter not bound below goes in as
            // null.
            for (const QString& name : header.paramNames())
                header.setParam(name, QVariant());
            header.setParam(QStringLiteral("DOCTO_CM_ID"), docto);
            header.setParam(QStringLiteral("TIPO_DOCTO"), QStringLiteral("O"));
            header.setParam(QStringLiteral("FOLIO"), folio);
            header.setParam(QStringLiteral("FECHA"), today);
            header.setParam(QStringLiteral("PROVEEDOR_ID"), p);
            header.setParam(QStringLiteral("ALMACEN_ID"), 2);
            header.setParam(QStringLiteral("SUCURSAL_ID"), sucursal);
            header.execute();
            struct L { int id, art; double q, t; };
            std::vector<L> todo;
            lines.setParam(id, kOrderId);
            lines.setParam(QStringLiteral("PROVEEDOR_ID"), p);
            lines.execute();
            // This supplier's lines are read by column name and worked through only after the
            // cursor is drained.
            while (lines.next())
                todo.push_back({lines.value(QStringLiteral("SERVICIO_ID")).toInt(),
                                lines.value(QStringLiteral("ARTICULO_ID")).toInt(),
                                lines.value(QStringLiteral("CANTIDAD")).toDouble(),
                                lines.value(QStringLiteral("IMPORTE_TOTAL")).toDouble()});
            for (const L& l : todo) {
                // Price before taxes: total over units, divided by 1 plus each tax factor, e.g.
                // 232 / 2 = 116, and with one factor of 0.16, 116 / 1.16 = 100.
                double precio = l.t / l.q;
                taxes.setParam(QStringLiteral("ARTICULO_ID"), l.art);
                taxes.execute();
                while (taxes.next())
                    precio /= taxes.value(0).toDouble() + 1;
                unit.setParam(QStringLiteral("ARTICULO_ID"), l.art);
                unit.execute();
                unit.next();
                // The purchase unit and its content come from the first row and are read before
                // unit is closed.
                const QVariant umed = unit.value(0), contenido = unit.value(1);
                unit.close();
                artKey.setParam(QStringLiteral("ARTICULO_ID"), l.art);
                const QVariant clave = first(artKey);
                // newId runs once per document and once per line, so every detail row gets its own
                // id.
                newId.execute();
                const int det = newId.value(0).toInt();
                line.setParam(QStringLiteral("DOCTO_CM_DET_ID"), det);
                line.setParam(QStringLiteral("DOCTO_CM_ID"), docto);
                line.setParam(QStringLiteral("CLAVE_ARTICULO"), clave);
                line.setParam(QStringLiteral("ARTICULO_ID"), l.art);
                line.setParam(QStringLiteral("UNIDADES"), l.q);
                line.setParam(QStringLiteral("PRECIO_UNITARIO"), precio);
                line.setParam(QStringLiteral("PCTJE_DSCTO"), 0.0);
                line.setParam(QStringLiteral("UMED"), umed);
                line.setParam(QStringLiteral("CONTENIDO_UMED"), contenido);
                line.execute();
                position.setParam(QStringLiteral("DOCTO_CM_DET_ID"), det);
                created.setParam(QStringLiteral("DOCTO_CM_ID"), docto);
                // Position and creation values are read back after the insert and written, with
                // the folio, onto the service picked by SERVICIO_ID.
                mark.setParam(QStringLiteral("POSICION_OC"), first(position));
                mark.setParam(QStringLiteral("ULT_MODIF_OC"), first(created));
                mark.setParam(QStringLiteral("FOLIO_OC"), folio);
                mark.setParam(QStringLiteral("SERVICIO_ID"), l.id);
                mark.execute();
            }
            // Totals and apply run once per purchase order, after all its lines.
            totals.setParam(QStringLiteral("DOCTO_CM_ID"), docto);
            totals.execute();
            apply.setParam(QStringLiteral("DOCTO_CM_ID"), docto);
            apply.execute();
            // A new catalogue id keys the row that links this purchase folio to the order and to
            // the sales-order folio 000000001.
            catalogo.execute();
            link.setParam(QStringLiteral("OC_ID"), catalogo.value(0));
            link.setParam(id, kOrderId);
            link.setParam(QStringLiteral("FOLIO_OC"), folio);
            link.setParam(QStringLiteral("FOLIO_PEDIDO"), QStringLiteral("000000001"));
            link.execute();
            // The supplier's lines of the order are marked bought once its document is applied.
            bought.setParam(id, kOrderId);
            bought.setParam(QStringLiteral("PROVEEDOR_ID"), p);
            bought.execute();
        }
        state.PauseTiming();
        // The rollback, untimed, undoes every document and mark, so each pass serves the same 200
        // lines.
        tr.rollback();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_PurchaseGenerateBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PurchaseGenerate)->Unit(benchmark::kMillisecond);

void printPurchaseRatios()
{
    vx::bench::printRatio("purchase orders, 200 lines over 10 suppliers / bare statements", "BM_PurchaseGenerate",
                          "BM_PurchaseGenerateBare");
}
