// Fetching rows: the bare statement layer against a data set that keeps them.
#include "benchdb.h"

#include "data/dataset.h"
#include "data/query.h"
#include "data/transaction.h"

#include <benchmark/benchmark.h>
#include <memory>

using namespace vx::data;

namespace {

// Rows loaded once into ORDENES, with ORDEN_ID 1 to kMaxRows; also the largest count the fetch
// benchmarks ask for, so that argument reads the whole table.
constexpr int kMaxRows = 100000;

struct Fixture {
    std::unique_ptr<Database> db;
    std::unique_ptr<Transaction> tr;
};

Fixture& fixture()
{
    // A function-local static built on first call: the table is created and filled in one
    // committed transaction, then trTrans is started and left open for every benchmark to read
    // through.
    static Fixture f = [] {
        Fixture x;
        x.db = vx::bench::createBenchDb(QStringLiteral("fetch"));
        x.db->executeImmediate(QStringLiteral(
            "CREATE TABLE ORDENES (ORDEN_ID INTEGER NOT NULL PRIMARY KEY, FOLIO NUMERIC(15,0), CLIENTE VARCHAR(60), "
            "FECHA TIMESTAMP, PLACAS VARCHAR(50), ESTATUS VARCHAR(20), KILOMETRAJE DOUBLE PRECISION, "
            "IMPORTE NUMERIC(15,2), OBSERVACIONES VARCHAR(100))"));
        Transaction load(*x.db, QStringLiteral("carga"));
        load.start();
        Query block(load, QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
            "INSERT INTO ORDENES VALUES (:I, :I, 'Cliente número ' || MOD(:I * 7919, 5000), "
            "DATEADD(MOD(:I * 31, 100000) MINUTE TO TIMESTAMP '2020-01-01 08:00'), 'ABC-' || MOD(:I, 999), "
            "'TRABAJO', :I * 13.5, MOD(:I, 1000) * 1.25, 'Revisión de frenos y cambio de aceite'); "
            "I = I + 1; END END").arg(kMaxRows));
        block.setParamCheck(false);
        block.execute();
        load.commit();
        x.tr = std::make_unique<Transaction>(*x.db, QStringLiteral("trTrans"));
        x.tr->start();
        return x;
    }();
    return f;
}

// ORDER BY ORDEN_ID keeps the first n rows the same in every run, e.g. selectFirst(1000) reads
// ORDEN_ID 1 to 1000.
QString selectFirst(int n) { return QStringLiteral("SELECT FIRST %1 * FROM ORDENES ORDER BY ORDEN_ID").arg(n); }

void BM_BareFetch(benchmark::State& state)
{
    Fixture& f = fixture();
    Query q(*f.tr, selectFirst(int(state.range(0))));
    // The statement is prepared once outside the loop; each pass times only fetchEverything over
    // it.
    for (auto _ : state)
        benchmark::DoNotOptimize(vx::bench::fetchEverything(q));
}

void BM_DataSetOpen(benchmark::State& state)
{
    Fixture& f = fixture();
    DataSet ds(QStringLiteral("dsOrdenes"));
    ds.setTransaction(f.tr.get());
    ds.setSelectSql(selectFirst(int(state.range(0))));
    for (auto _ : state) {
        // Reopened every pass so that the data set's fetching and keeping of every row is timed,
        // not only a first open.
        ds.reopen();
        benchmark::DoNotOptimize(ds.rowCount());
    }
}

void BM_DataSetSortText(benchmark::State& state)
{
    Fixture& f = fixture();
    DataSet ds(QStringLiteral("dsOrdenes"));
    ds.setTransaction(f.tr.get());
    ds.setSelectSql(selectFirst(int(state.range(0))));
    ds.open();
    // The direction alternates so that no pass sorts rows already in the order asked for.
    bool up = false;
    for (auto _ : state) {
        ds.sort(QStringLiteral("CLIENTE"), up);
        up = !up;
    }
}

} // namespace

BENCHMARK(BM_BareFetch)->Arg(1000)->Arg(10000)->Arg(kMaxRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetOpen)->Arg(1000)->Arg(10000)->Arg(kMaxRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetSortText)->Arg(20000)->Unit(benchmark::kMillisecond);

void printDataRatios()
{
    for (const char* n : {"1000", "10000", "100000"})
        vx::bench::printRatio(std::string("data set open / bare fetch, rows ") + n,
                              std::string("BM_DataSetOpen/") + n, std::string("BM_BareFetch/") + n);
}
