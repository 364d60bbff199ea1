// The report engine on a list of 20,000 orders: preparing its pages and
// exporting them to PDF, against the bare fetch of the same rows. Also what
// preparing holds in memory: pages go to a temporary file, not to memory.
#include "benchdb.h"

#include "data/query.h"
#include "data/transaction.h"
#include "reportengine/exports.h"
#include "reportengine/reportengine.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace vx::data;
using namespace vx::reportengine;

namespace {

// The number passed to SIM_GENERA_ORDENES when the fixture fills the database.
constexpr int kOrders = 20000;

// Kilobytes of the process's resident memory now and at its peak.
long procStatus(const char* field)
{
    // Returns -1 when the file cannot be opened or no line starts with the field.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // The number after the prefix is taken as the first space-separated token. For example,
    // "VmRSS:   123456 kB" gives 123456.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// The report engine with its report already loaded, plus the text of the report's first query for
// the bare fetch.
struct ReportFixture {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<Database> db;
    std::unique_ptr<ReportEngine> engine;
    QString sql;
};

// Every order received in the period, on the shipped closed-orders list: the
// same columns and layout, without its status filter.
Report listOfAllOrders()
{
    // The template directory macro is joined to the file name at compile time.
    QFile f(QStringLiteral(VEXARO_TEMPLATES_DIR "/Ordenes cerradas por periodo.fr3"));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("template not found");
    Report r = parseTemplate(f.readAll());
    // A reference into the report, so the replacements below edit its first query in place.
    QString& sql = r.queries.at(0).sql;
    const QString filter = QStringLiteral("O.ESTATUS = 'CERRADO'\n  AND CAST(O.FECHA_HORA_CIERRE_OS AS DATE)");
    // QString::replace does nothing when the text is absent, so a changed template would otherwise
    // go unnoticed. Here it throws instead.
    if (!sql.contains(filter)) throw std::runtime_error("the list's filter changed; adjust the benchmark");
    // The status and closing-date condition becomes a reception-date condition, so orders in any
    // status are listed.
    sql.replace(filter, QStringLiteral("CAST(O.FECHA_HORA_RECEPCION AS DATE)"));
    sql.replace(QStringLiteral("ORDER BY O.FECHA_HORA_CIERRE_OS, O.FOLIO"), QStringLiteral("ORDER BY O.FOLIO"));
    r.variable(QStringLiteral("FechaInicial"))->value = QDate(2000, 1, 1);
    // The period ends tomorrow, so orders received today are inside it.
    r.variable(QStringLiteral("FechaFinal"))->value = QDate::currentDate().addDays(1);
    return r;
}

ReportFixture& reportFixture()
{
    // Allocated with new and never deleted, so the application, database and engine are not
    // destroyed during static destruction at exit.
    static ReportFixture& f = *[] {
        auto* p = new ReportFixture;
        // Builds a QApplication only when none exists. It uses the offscreen platform unless the
        // environment already names one.
        if (!QApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            // Static, because QApplication keeps references to argc and argv for its whole
            // lifetime.
            static int argc = 1;
            static char name[] = "vexaro_bench";
            static char* argv[] = {name, nullptr};
            p->app = std::make_unique<QApplication>(argc, argv);
        }
        p->db = vx::bench::openBenchDb(vx::bench::copyCompanyTemplate(QStringLiteral("reportes")));
        Transaction load(*p->db, QStringLiteral("carga"));
        load.start();
        // The generated orders are committed before the engine is built, so later transactions see
        // them.
        Query gen(load, QStringLiteral("EXECUTE PROCEDURE SIM_GENERA_ORDENES(%1)").arg(kOrders));
        gen.execute();
        load.commit();
        p->engine = std::make_unique<ReportEngine>(p->db.get());
        p->engine->report() = listOfAllOrders();
        // A copy of the edited text, so the bare fetch runs exactly the report's statement.
        p->sql = p->engine->report().queries.at(0).sql;
        return p;
    }();
    return f;
}

void BM_ReportBareFetch(benchmark::State& state)
{
    ReportFixture& f = reportFixture();
    // Read-only; each iteration starts, fetches, closes and commits, so every run begins with a
    // fresh transaction.
    Transaction tr(*f.db, QStringLiteral("trReporte"));
    tr.setReadOnly(true);
    long rows = 0;
    for (auto _ : state) {
        tr.start();
        Query q(tr, f.sql);
        // The same values that listOfAllOrders gives the report's variables.
        q.setParam(QStringLiteral("FechaInicial"), QDate(2000, 1, 1));
        q.setParam(QStringLiteral("FechaFinal"), QDate::currentDate().addDays(1));
        rows = vx::bench::fetchEverything(q);
        q.close();
        tr.commit();
    }
    state.counters["rows"] = double(rows);
}

void BM_ReportPrepare(benchmark::State& state)
{
    ReportFixture& f = reportFixture();
    // Sampled once before the loop. The growth counter is the highest value seen after any
    // prepare, minus this.
    const long rssBefore = procStatus("VmRSS:");
    long rssPeakDuring = 0;
    for (auto _ : state) {
        // A failed prepare marks the run as skipped, with the engine's error text.
        if (!f.engine->prepareReport())
            state.SkipWithError(f.engine->lastError().toStdString().c_str());
        rssPeakDuring = std::max(rssPeakDuring, procStatus("VmRSS:"));
    }
    state.counters["pages"] = f.engine->prepared().pageCount();
    state.counters["store_MB"] = double(f.engine->prepared().storedBytes()) / (1024.0 * 1024.0);
    state.counters["rss_growth_MB"] = double(rssPeakDuring - rssBefore) / 1024.0;
    // Printed once, after every iteration. VmHWM is the highest resident size the process has
    // reached since it started.
    std::printf("  prepared: %d pages, %.1f MB of pages in the temporary file, %d pages cached in memory; "
                "resident memory %.1f MB before, %.1f MB after, peak of the process %.1f MB\n",
                f.engine->prepared().pageCount(), double(f.engine->prepared().storedBytes()) / (1024.0 * 1024.0),
                f.engine->prepared().cachedPages(), rssBefore / 1024.0, procStatus("VmRSS:") / 1024.0,
                procStatus("VmHWM:") / 1024.0);
}

void BM_ReportPdf(benchmark::State& state)
{
    ReportFixture& f = reportFixture();
    // PDF export needs prepared pages, so the report is prepared here only when no earlier run has
    // prepared it.
    if (f.engine->prepared().pageCount() == 0 && !f.engine->prepareReport())
        state.SkipWithError(f.engine->lastError().toStdString().c_str());
    const QString path = vx::bench::benchDir() + QStringLiteral("/ordenes.pdf");
    for (auto _ : state) {
        QString error;
        if (!exportReport(f.engine->prepared(), ExportFormat::Pdf, path, &error))
            state.SkipWithError(error.toStdString().c_str());
    }
    // The size of the file written by the last export.
    state.counters["pdf_MB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
    state.counters["pages"] = f.engine->prepared().pageCount();
}

} // namespace

BENCHMARK(BM_ReportBareFetch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportPrepare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportPdf)->Unit(benchmark::kMillisecond);

void printReportRatios()
{
    vx::bench::printRatio("report prepare / bare fetch (20,000 orders)", "BM_ReportPrepare", "BM_ReportBareFetch");
    vx::bench::printRatio("report PDF export / bare fetch", "BM_ReportPdf", "BM_ReportBareFetch");
}
