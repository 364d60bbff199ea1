// Opening an order of 200 lines with a sales order and 10 purchase orders:
// both synchronisations and the price check, against the bare statements the
// same work needs, in the same run.
#include "benchdb.h"

#include "data/query.h"
#include "data/transaction.h"
#include "orders/host/generacotizacion.h"
#include "orders/host/generaordenescompra.h"
#include "orders/sync/kordalissync.h"
#include "orders/sync/syncstatements.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace vx::data;
namespace sql = vx::orders::sync::sql;

namespace {

// The order inserted by syncDb and read by both opening benchmarks.
constexpr int kOrderId = 900301;

// Executes the query and returns its first value. For a non-select (an executed procedure), it
// reads column 0 directly. For a select, it returns column 0 of the first row, or a null QVariant
// when there is none, and closes the cursor so the query can run again with new parameters.
QVariant first(Query& q)
{
    q.execute();
    if (!q.isSelect())
        return q.value(0);
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.close();
    return v;
}

void run(Transaction& tr, const QString& text)
{
    Query q(tr, text);
    q.setParamCheck(false);
    q.execute();
}

// 100 lines quoted and accepted, not bought; 100 more quoted, accepted and
// bought from 10 suppliers, 5 of those purchase orders received.
Database& syncDb()
{
    // Built on the first call only. Both benchmarks then work on the same committed data.
    static std::unique_ptr<Database> db = [] {
        auto d = vx::bench::openBenchDb(vx::bench::copyCompanyTemplate(QStringLiteral("sincroniza")));
        Transaction load(*d, QStringLiteral("carga"));
        load.start();
        // Sets the series and warehouses used when quotations and purchase orders are generated.
        run(load, QStringLiteral("UPDATE DORVA_CONFIGURACION SET SERIE_COTIZACION = 'A', ALMACEN_COTIZACION = 1, "
                                 "SERIE_OC = 'OC', ALMACEN_OC = 2 WHERE CONFIGURACION_ID = -1"));
        run(load, QStringLiteral("INSERT INTO DORVA_ORDENES_SERVICIOS (ORDEN_SERVICIO_ID, FECHA, CLIENTE_ID, "
                                 "VENDEDOR_ID, MECANICO_ID, ESTATUS) VALUES (%1, '2022-07-01', 102, 2, 401, "
                                 "'ASIGNACION')").arg(kOrderId));
        const QString lines = QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = %1; BEGIN WHILE (I < %1 + 100) DO BEGIN "
            "INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, CANTIDAD, CANTIDAD_INI, COSTO, "
            "MARGEN, IMPORTE_TOTAL, PROVEEDOR_ID, GEN_COT, GEN_CM, REVISION) VALUES (:I, %2, 211 + MOD(:I, 11), 2, 2, "
            "116, 20, 278.4, %3, 'N', 'N', 'N'); I = I + 1; END END");
        // Generates a quotation for the order and turns it into a sales order. It then stores the
        // quotation folio on the order and returns the sales-order folio that the procedure
        // outputs.
        auto quoteAndAccept = [&] {
            const auto q = vx::orders::host::GeneraCotizacion(load).run({kOrderId, 102, 2, 401});
            Query accept(load, QStringLiteral("EXECUTE PROCEDURE SIM_COTIZACION_A_PEDIDO(:F)"));
            accept.setParam(QStringLiteral("F"), q.folio);
            accept.execute();
            const QString pedido = accept.value(QStringLiteral("FOLIO")).toString();
            run(load, QStringLiteral("UPDATE DORVA_ORDENES_SERVICIOS SET FOLIO_COTIZACION = '%1' "
                                     "WHERE ORDEN_SERVICIO_ID = %2").arg(q.folio).arg(kOrderId));
            return pedido;
        };
        run(load, lines.arg(1).arg(kOrderId).arg(QStringLiteral("NULL")));
        // The first sales order's folio is not needed, so it is dropped.
        quoteAndAccept();
        // Suppliers 701 to 710 must exist before the second batch refers to them.
        run(load, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 10) DO BEGIN "
                                 "INSERT INTO PROVEEDORES (PROVEEDOR_ID, NOMBRE, COND_PAGO_ID, VIA_EMBARQUE_ID) "
                                 "VALUES (700 + :I, 'Proveedor ' || :I, 1, 1); I = I + 1; END END"));
        run(load, lines.arg(101).arg(kOrderId).arg(QStringLiteral("701 + MOD(:I, 10)")));
        const QString pedido = quoteAndAccept();
        // Purchase orders are generated from the second sales order. The callback accepts every
        // text passed to it.
        vx::orders::host::GeneraOrdenesCompra(load).run({kOrderId, pedido}, [](const QString&) { return true; });
        // Runs SIM_OC_RECIBE for 'OC0000001' through 'OC0000005'.
        for (int i = 1; i <= 5; ++i)
            run(load, QStringLiteral("EXECUTE PROCEDURE SIM_OC_RECIBE('OC000000%1')").arg(i));
        // Committed, so each benchmark's transaction starts from these rows and can roll its own
        // changes back.
        load.commit();
        return d;
    }();
    return *db;
}

void BM_SyncOpening(benchmark::State& state)
{
    // Started on each iteration and rolled back with timing paused. Every iteration sees the same
    // committed data, and the rollback is not timed.
    Transaction tr(syncDb(), QStringLiteral("trWriteOrden"));
    for (auto _ : state) {
        tr.start();
        vx::orders::KordalisSync sync;
        // The same empty sales order is passed to all three calls.
        const vx::orders::SalesOrder none;
        // With &&, the purchase-order synchronisation is skipped on any iteration whose quotation
        // synchronisation returns messages.
        const bool ok = sync.sincronizaCotizacion(tr, kOrderId, none).messages.isEmpty()
            && sync.sincronizaOrdenesCompra(tr, kOrderId, none).messages.isEmpty();
        // Its result is not used; only its time counts.
        sync.validaPrecios(tr, kOrderId, none);
        if (!ok)
            state.SkipWithError("a synchronisation failed");
        state.PauseTiming();
        tr.rollback();
        state.ResumeTiming();
    }
}

void BM_SyncOpeningBare(benchmark::State& state)
{
    Transaction tr(syncDb(), QStringLiteral("trWriteOrden"));
    const QString id = QStringLiteral("ORDEN_SERVICIO_ID");
    // Every statement is built once, before the loop, so only parameter setting, execution and
    // fetching are timed.
    Query folios(tr, sql::quotationFolios()), guard(tr, sql::quotationGuard()), last(tr, sql::salesOrderLastPosition()),
        host(tr, sql::salesOrderLineAt()), line(tr, sql::quotedOrderLineAt()), update(tr, sql::updateQuotedLine()),
        taxes(tr, sql::taxFactors()), quotedLast(tr, sql::quotedLastPosition()), ocs(tr, sql::purchaseOrderFolios()),
        status(tr, sql::purchaseOrderStatus()), received(tr, sql::purchaseOrderReceived()),
        ocLast(tr, sql::purchaseOrderLastPosition()), ocLine(tr, sql::purchaseLineAt()),
        bought(tr, sql::boughtOrderLineAt()), boughtLast(tr, sql::boughtLastPosition()),
        bought2(tr, sql::boughtOrderLineNoSupplier()), sale(tr, sql::salePrices()), cost(tr, sql::purchasePrices()),
        savepoint(tr, QStringLiteral("SAVEPOINT BARE")), release(tr, QStringLiteral("RELEASE SAVEPOINT BARE"));
    for (auto _ : state) {
        tr.start();
        // The quotations: every position of the sales order and of the order.
        savepoint.execute();
        // The folios are collected first, so the folios cursor is finished before the other
        // statements run.
        std::vector<QString> cots;
        folios.setParam(id, kOrderId);
        folios.execute();
        while (folios.next())
            cots.push_back(folios.value(0).toString());
        for (const QString& f : cots) {
            guard.setParam(id, kOrderId);
            guard.setParam(QStringLiteral("FOLIO_COT"), f);
            guard.execute();
            bool isBought = false;
            // A quotation counts as bought when any guard row has a non-empty first column. Such
            // quotations are skipped.
            while (guard.next())
                isBought = isBought || !guard.value(0).toString().isEmpty();
            if (isBought)
                continue;
            last.setParam(QStringLiteral("FOLIO"), f);
            // Null when there is no row, so toInt gives 0 and the loop below does not run.
            const int p = first(last).toInt();
            for (int i = 1; i <= p; ++i) {
                host.setParam(QStringLiteral("FOLIO"), f);
                host.setParam(QStringLiteral("POSICION"), i);
                host.execute();
                host.next();
                // Columns 2, 3 and 5 of the sales-order line are read as the article, the quantity
                // and the net amount.
                const int art = host.value(2).toInt();
                const double u = host.value(3).toDouble(), neto = host.value(5).toDouble();
                host.close();
                line.setParam(id, kOrderId);
                line.setParam(QStringLiteral("FOLIO_COT"), f);
                line.setParam(QStringLiteral("POSICION_COT"), i);
                line.execute();
                line.next();
                const QVariant servicio = line.value(1);
                const double cantidad = line.value(2).toDouble(), importe = line.value(5).toDouble();
                line.close();
                taxes.setParam(QStringLiteral("ARTICULO_ID"), art);
                taxes.execute();
                // Each tax factor is applied on top of the previous result. For example, a net of
                // 100 with factors 0.16 and 0.05 gives 116, then 121.8.
                double m = neto;
                while (taxes.next())
                    m += m * taxes.value(0).toDouble();
                // Writes only when the amount or the quantity differs. The cost is the amount per
                // unit: 278.4 over 2 gives 139.2, and a quantity of 0 or less gives 0.
                if (m != importe || u != cantidad) {
                    update.setParam(QStringLiteral("CANTIDAD"), u);
                    update.setParam(QStringLiteral("IMPORTE_TOTAL"), m);
                    update.setParam(QStringLiteral("COSTO"), u > 0 ? m / u : 0);
                    update.setParam(QStringLiteral("SERVICIO_ID"), servicio);
                    update.execute();
                }
            }
            // A second pass reads each sales-order position up to the quoted line's last position.
            quotedLast.setParam(id, kOrderId);
            quotedLast.setParam(QStringLiteral("FOLIO_COT"), f);
            const int q = first(quotedLast).toInt();
            for (int i = 1; i <= q; ++i) {
                host.setParam(QStringLiteral("FOLIO"), f);
                host.setParam(QStringLiteral("POSICION"), i);
                first(host);
            }
        }
        release.execute();

        // The purchase orders: status, received, every position both ways.
        savepoint.execute();
        std::vector<QString> oc;
        ocs.setParam(id, kOrderId);
        ocs.execute();
        while (ocs.next())
            oc.push_back(ocs.value(0).toString());
        // For each purchase order, reads its status and skips it when any received row has a
        // non-empty first column.
        for (const QString& f : oc) {
            status.setParam(QStringLiteral("FOLIO"), f);
            first(status);
            received.setParam(QStringLiteral("FOLIO"), f);
            received.execute();
            bool isReceived = false;
            while (received.next())
                isReceived = isReceived || !received.value(0).toString().isEmpty();
            if (isReceived)
                continue;
            ocLast.setParam(QStringLiteral("FOLIO"), f);
            const int n = first(ocLast).toInt();
            // Reads each purchase-order position and the order line bought at that position.
            for (int k = 1; k <= n; ++k) {
                ocLine.setParam(QStringLiteral("FOLIO"), f);
                ocLine.setParam(QStringLiteral("POSICION"), k);
                first(ocLine);
                bought.setParam(id, kOrderId);
                bought.setParam(QStringLiteral("FOLIO_OC"), f);
                bought.setParam(QStringLiteral("POSICION_OC"), k);
                first(bought);
            }
            boughtLast.setParam(QStringLiteral("FOLIO_OC"), f);
            const int p = first(boughtLast).toInt();
            // Then reads the purchase-order lines again, up to the last position of the bought
            // lines.
            for (int k = 1; k <= p; ++k) {
                ocLine.setParam(QStringLiteral("FOLIO"), f);
                ocLine.setParam(QStringLiteral("POSICION"), k);
                first(ocLine);
            }
        }
        release.execute();

        // The price check: every quoted line, the received cost of the bought ones.
        struct L { QString folio; QVariant pos; double price; };
        // Keeps only rows with a price in column 7 and a purchase folio in column 1.
        std::vector<L> lines;
        sale.setParam(id, kOrderId);
        sale.execute();
        while (sale.next())
            if (!sale.value(7).isNull() && !sale.value(1).toString().isEmpty())
                lines.push_back({sale.value(1).toString(), sale.value(4), sale.value(7).toDouble()});
        int offending = 0;
        for (const L& l : lines) {
            cost.setParam(QStringLiteral("FOLIO_OC"), l.folio);
            cost.setParam(QStringLiteral("POSICION_OC"), l.pos.toString());
            cost.execute();
            if (cost.next()) {
                // A line counts when its price is below 1.1 times the received cost. For example,
                // price 120 and cost 116 give 1200 < 1276, so it counts.
                offending += l.price * 10 < cost.value(2).toDouble() * 11;
                cost.close();
            }
        }
        // The count is passed to DoNotOptimize, so the price check cannot be removed.
        benchmark::DoNotOptimize(offending);
        state.PauseTiming();
        tr.rollback();
        state.ResumeTiming();
    }
}

} // namespace

// Registered bare first, so the bare statements run before the full opening.
BENCHMARK(BM_SyncOpeningBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncOpening)->Unit(benchmark::kMillisecond);

// The first name is the numerator: the full opening divided by the bare statements.
void printSyncRatios()
{
    vx::bench::printRatio("opening: both synchronisations and the price check / bare", "BM_SyncOpening",
                          "BM_SyncOpeningBare");
}
