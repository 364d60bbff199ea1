// Writing a Kordalis quotation of 200 lines, against the bare statements the
// same work needs, in the same run.
#include "benchdb.h"

#include "data/query.h"
#include "data/transaction.h"
#include "orders/host/generacotizacion.h"
#include "orders/host/hostfolio.h"
#include "orders/host/salesstatements.h"

#include <QDateTime>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace vx::data;
namespace sql = vx::orders::host::sql;

namespace {

constexpr int kLines = 200;
constexpr int kOrderId = 900101;

Database& hostDb()
{
    // Copies the company template once, on first call, and adds an order in ASIGNACION status with
    // kLines lines; both benchmarks share this file and roll back their own writes.
    static std::unique_ptr<Database> db = [] {
        auto d = vx::bench::openBenchDb(vx::bench::copyCompanyTemplate(QStringLiteral("host")));
        d->executeImmediate(QStringLiteral(
            "INSERT INTO DORVA_ORDENES_SERVICIOS (ORDEN_SERVICIO_ID, FECHA, CLIENTE_ID, VENDEDOR_ID, MECANICO_ID, "
            "ESTATUS) VALUES (%1, '2022-07-01', 102, 2, 401, 'ASIGNACION')").arg(kOrderId));
        Transaction load(*d, QStringLiteral("carga"));
        load.start();
        Query lines(load, QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
            "INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, CANTIDAD, CANTIDAD_INI, COSTO, "
            "MARGEN, IMPORTE_TOTAL, GEN_COT, GEN_CM, REVISION) VALUES (:I, %2, 201 + MOD(:I, 21), 2, 2, 150, 20, 360, "
            "'N', 'N', 'N'); I = I + 1; END END").arg(kLines).arg(kOrderId));
        lines.setParamCheck(false);
        lines.execute();
        load.commit();
        return d;
    }();
    return *db;
}

// The generation, rolled back after each run so every run quotes 200 lines.
void BM_QuotationGenerate(benchmark::State& state)
{
    Transaction tr(hostDb(), QStringLiteral("trWriteOrden"));
    for (auto _ : state) {
        tr.start();
        // The order id, followed by the same three ids that hostDb() stored on the order as
        // customer, seller and mechanic.
        const auto r = vx::orders::host::GeneraCotizacion(tr).run({kOrderId, 102, 2, 401});
        if (!r.ok())
            state.SkipWithError("the quotation was refused");
        // Only the rollback is untimed; the start() at the top of each pass is timed, as in the
        // bare benchmark.
        state.PauseTiming();
        tr.rollback();
        state.ResumeTiming();
    }
}

// Runs q, returns the first column of its first row, or a null QVariant when there is no row, and
// closes q so it can run again.
QVariant first(Query& q)
{
    q.execute();
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.close();
    return v;
}

// The same statements, each prepared once, run straight after one another.
void BM_QuotationGenerateBare(benchmark::State& state)
{
    Transaction tr(hostDb(), QStringLiteral("trWriteOrden"));
    // Each statement is prepared once here; a pass only binds and runs them.
    Query config(tr, sql::configuration()), lines(tr, sql::quotationLines()), warehouse(tr, sql::warehouse()),
        branch(tr, sql::mainBranch()), advance(tr, sql::advanceSalesFolio()), taken(tr, sql::salesFolioTaken()),
        key(tr, sql::customerKey()), condition(tr, sql::customerCondition()), address(tr, sql::customerMainAddress()),
        newId(tr, sql::newDoctoId()), header(tr, sql::salesHeaderInsert()), artKey(tr, sql::articleKey()),
        line(tr, sql::salesLineInsert()), taxes(tr, sql::taxFactors()), position(tr, sql::salesLinePosition()),
        created(tr, sql::salesHeaderCreated()), mark(tr, sql::markQuotedLine()), totals(tr, sql::salesTotals()),
        apply(tr, sql::salesApply());
    const QDate today = QDate::currentDate();
    for (auto _ : state) {
        tr.start();
        config.execute();
        config.next();
        config.close();
        // A line's id, article, quantity and total, read from columns 0, 2, 3 and 4 of
        // quotationLines().
        struct L { int id, art; double q, t; };
        std::vector<L> todo;
        lines.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), kOrderId);
        lines.execute();
        while (lines.next())
            todo.push_back({lines.value(0).toInt(), lines.value(2).toInt(), lines.value(3).toDouble(),
                            lines.value(4).toDouble()});
        warehouse.setParam(QStringLiteral("ALMACEN_ID"), 1);
        first(warehouse);
        // The main branch's id, used both to advance the folio counter and in the header.
        const int sucursal = first(branch).toInt();
        advance.setParam(QStringLiteral("SERIE"), QStringLiteral("COT"));
        advance.setParam(QStringLiteral("TIPO_DOCTO"), QStringLiteral("C"));
        advance.setParam(QStringLiteral("SUCURSAL_ID"), sucursal);
        advance.execute();
        // The folio is the counter's returned value minus one, e.g. a returned 16 makes hostFolio
        // format 15 under COT; taken then looks that folio up and its answer is dropped.
        const QString folio = vx::orders::host::hostFolio(QStringLiteral("COT"), advance.value(0).toLongLong() - 1);
        taken.setParam(QStringLiteral("FOLIO"), folio);
        taken.setParam(QStringLiteral("TIPO_DOCTO"), QStringLiteral("C"));
        first(taken);
        for (Query* q : {&key, &condition, &address}) {
            q->setParam(QStringLiteral("CLIENTE_ID"), 102);
            first(*q);
        }
        newId.execute();
        const int docto = newId.value(0).toInt();
        // Every header parameter is set to null first, so any parameter not bound below goes in as
        // null.
        for (const QString& p : header.paramNames())
            header.setParam(p, QVariant());
        header.setParam(QStringLiteral("DOCTO_VE_ID"), docto);
        header.setParam(QStringLiteral("TIPO_DOCTO"), QStringLiteral("C"));
        header.setParam(QStringLiteral("FOLIO"), folio);
        header.setParam(QStringLiteral("FECHA"), today);
        header.setParam(QStringLiteral("CLIENTE_ID"), 102);
        header.setParam(QStringLiteral("SUCURSAL_ID"), sucursal);
        header.execute();
        for (const L& l : todo) {
            // Price before taxes: total over quantity, then divided by 1 plus each tax factor,
            // e.g. 360 / 2 = 180, and with one factor of 0.16, 180 / 1.16 ≈ 155.17.
            double precio = l.t / l.q;
            taxes.setParam(QStringLiteral("ARTICULO_ID"), l.art);
            taxes.execute();
            while (taxes.next())
                precio /= taxes.value(0).toDouble() + 1;
            artKey.setParam(QStringLiteral("ARTICULO_ID"), l.art);
            const QVariant clave = first(artKey);
            // newId runs once for the header and once more per line, so each detail row gets its
            // own id.
            newId.execute();
            const int det = newId.value(0).toInt();
            line.setParam(QStringLiteral("DOCTO_VE_DET_ID"), det);
            line.setParam(QStringLiteral("DOCTO_VE_ID"), docto);
            line.setParam(QStringLiteral("CLAVE_ARTICULO"), clave);
            line.setParam(QStringLiteral("ARTICULO_ID"), l.art);
            line.setParam(QStringLiteral("UNIDADES"), l.q);
            line.setParam(QStringLiteral("PRECIO_UNITARIO"), precio);
            line.setParam(QStringLiteral("PCTJE_DSCTO"), 0.0);
            line.setParam(QStringLiteral("PRECIO_TOTAL_NETO"), l.q * precio);
            line.execute();
            position.setParam(QStringLiteral("DOCTO_VE_DET_ID"), det);
            created.setParam(QStringLiteral("DOCTO_VE_ID"), docto);
            // The line's position and the header's creation value are read back after the insert
            // and written onto the service line together with the folio and the mechanic;
            // OLD_SERVICIO_ID picks the line.
            mark.setParam(QStringLiteral("POSICION_COT"), first(position));
            mark.setParam(QStringLiteral("ULT_MODIF_COT"), first(created));
            mark.setParam(QStringLiteral("FOLIO_COT"), folio);
            mark.setParam(QStringLiteral("MECANICO_ID"), 401);
            mark.setParam(QStringLiteral("OLD_SERVICIO_ID"), l.id);
            mark.execute();
        }
        // Totals and apply run once per document, after all its lines.
        totals.setParam(QStringLiteral("DOCTO_VE_ID"), docto);
        totals.execute();
        apply.setParam(QStringLiteral("DOCTO_VE_ID"), docto);
        apply.execute();
        state.PauseTiming();
        // The rollback undoes the document and every mark, so the next pass again quotes all 200
        // lines.
        tr.rollback();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_QuotationGenerateBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuotationGenerate)->Unit(benchmark::kMillisecond);

void printHostRatios()
{
    vx::bench::printRatio("quotation of 200 lines / bare statements", "BM_QuotationGenerate", "BM_QuotationGenerateBare");
}
