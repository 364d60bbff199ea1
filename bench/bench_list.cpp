// The order list: opening its data set and sorting it in memory, against the
// bare fetch of the same statement.
#include "benchdb.h"

#include "app/mainwindow.h"
#include "data/dataset.h"
#include "data/query.h"
#include "data/transaction.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

using namespace vx::data;

namespace {

// Orders asked of SIM_GENERA_ORDENES once; the ratio labels below name the same 20,000.
constexpr int kOrders = 20000;

struct ListFixture {
    std::unique_ptr<Database> db;
    std::unique_ptr<Transaction> tr;
};

ListFixture& listFixture()
{
    // Built once on first call: the template is copied, the orders are generated and committed,
    // and trTrans is started for every benchmark.
    static ListFixture f = [] {
        ListFixture x;
        const QString path = vx::bench::copyCompanyTemplate(QStringLiteral("lista"));
        x.db = vx::bench::openBenchDb(path);
        Transaction load(*x.db, QStringLiteral("carga"));
        load.start();
        Query gen(load, QStringLiteral("EXECUTE PROCEDURE SIM_GENERA_ORDENES(%1)").arg(kOrders));
        gen.execute();
        load.commit();
        x.tr = std::make_unique<Transaction>(*x.db, QStringLiteral("trTrans"));
        x.tr->start();
        return x;
    }();
    return f;
}

// A new transaction for every read, as the window takes one: the statement's
// temporary blobs would otherwise pile up and slow every later read.
void freshTransaction(benchmark::State& state, Transaction& tr)
{
    // The commit and restart are untimed, so only the reads around them count.
    state.PauseTiming();
    tr.commit();
    tr.start();
    state.ResumeTiming();
}

void BM_ListBareFetch(benchmark::State& state)
{
    Transaction& tr = *listFixture().tr;
    // Prepared once; each pass runs it again after freshTransaction.
    Query q(tr, vx::app::TForm1::listStatement());
    // Memo contents stay on the server, as the data set leaves them until asked.
    q.setDeferBlobs(true);
    for (auto _ : state) {
        freshTransaction(state, tr);
        benchmark::DoNotOptimize(vx::bench::fetchEverything(q));
    }
}

void BM_ListOpen(benchmark::State& state)
{
    Transaction& tr = *listFixture().tr;
    DataSet ds(QStringLiteral("dsOSPrincipal"));
    ds.setTransaction(&tr);
    ds.setSelectSql(vx::app::TForm1::listStatement());
    for (auto _ : state) {
        freshTransaction(state, tr);
        ds.reopen();
        benchmark::DoNotOptimize(ds.rowCount());
    }
}

// What the list paints first: one screen of rows, every column formatted.
constexpr int kScreenRows = 30;

void BM_ListFirstScreen(benchmark::State& state)
{
    Transaction& tr = *listFixture().tr;
    DataSet ds(QStringLiteral("dsOSPrincipal"));
    ds.setTransaction(&tr);
    ds.setSelectSql(vx::app::TForm1::listStatement());
    // The block size is the list window's own, taken from TForm1::listFetchBlock().
    ds.setFetchBlock(vx::app::TForm1::listFetchBlock());
    for (auto _ : state) {
        // Closed before its transaction is committed and restarted, then opened again in the new
        // one.
        ds.close();
        freshTransaction(state, tr);
        ds.open();
        // r < rowCount() stops early when the list holds fewer than 30 rows.
        for (int r = 0; r < kScreenRows && r < ds.rowCount(); ++r)
            for (int c = 0; c < ds.columnCount(); ++c)
                benchmark::DoNotOptimize(ds.displayText(r, c));
    }
    // Reports how many rows the data set holds after the last pass.
    state.counters["rows"] = ds.rowCount();
}

// The whole list read block by block, as sorting or the record count ask for it.
void BM_ListWholeOnDemand(benchmark::State& state)
{
    Transaction& tr = *listFixture().tr;
    DataSet ds(QStringLiteral("dsOSPrincipal"));
    ds.setTransaction(&tr);
    ds.setSelectSql(vx::app::TForm1::listStatement());
    ds.setFetchBlock(vx::app::TForm1::listFetchBlock());
    for (auto _ : state) {
        ds.close();
        freshTransaction(state, tr);
        ds.open();
        // The close, open() and recordCount() are timed; the commit and restart between them are
        // not.
        benchmark::DoNotOptimize(ds.recordCount());
    }
    state.counters["rows"] = ds.rowCount();
}

// Opened once outside the loop and never moved to a fresh transaction, so each pass times only the
// in-memory sort; the direction alternates so that no pass sorts rows already in order.
void sortBy(benchmark::State& state, const char* column)
{
    DataSet ds(QStringLiteral("dsOSPrincipal"));
    ds.setTransaction(listFixture().tr.get());
    ds.setSelectSql(vx::app::TForm1::listStatement());
    ds.open();
    bool up = false;
    for (auto _ : state) {
        ds.sort(QString::fromLatin1(column), up);
        up = !up;
    }
    state.counters["rows"] = ds.rowCount();
}

void BM_ListSortCustomer(benchmark::State& state) { sortBy(state, "CLIENTE"); }
void BM_ListSortReception(benchmark::State& state) { sortBy(state, "FECHA_HORA_RECEPCION"); }

} // namespace

BENCHMARK(BM_ListBareFetch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListWholeOnDemand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSortCustomer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListSortReception)->Unit(benchmark::kMillisecond);

// Every ratio here divides by BM_ListBareFetch; the first-screen label carries its goal of under
// 0.1.
void printListRatios()
{
    vx::bench::printRatio("order list open / bare fetch (20,000 orders)", "BM_ListOpen", "BM_ListBareFetch");
    vx::bench::printRatio("order list first screen / bare fetch (goal < 0.1)", "BM_ListFirstScreen", "BM_ListBareFetch");
    vx::bench::printRatio("whole order list read on demand / bare fetch", "BM_ListWholeOnDemand", "BM_ListBareFetch");
    vx::bench::printRatio("sort by customer / bare fetch", "BM_ListSortCustomer", "BM_ListBareFetch");
    vx::bench::printRatio("sort by reception date / bare fetch", "BM_ListSortReception", "BM_ListBareFetch");
}
