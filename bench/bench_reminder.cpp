// The reminder e-mail: reading its recipients among 20,000 orders and
// building the one message for 2,000 customers, against the bare fetch of
// the same statement.
#include "benchdb.h"

#include "data/dataset.h"
#include "data/query.h"
#include "data/transaction.h"
#include "mail/message.h"
#include "reports/remindermail.h"

#include <QDateTime>
#include <benchmark/benchmark.h>
#include <memory>

using namespace vx::data;

namespace {

constexpr int kOrders = 20000;
constexpr int kCustomers = 2000;

// Data shared by both reminder benchmarks. The members are destroyed in reverse order, so the
// transaction goes before the database it was opened on.
struct ReminderFixture {
    std::unique_ptr<Database> db;
    std::unique_ptr<Transaction> tr;
};

// 2,000 customers with a main address, two orders each closed 180 days ago
// at different hours; the other orders closed on other days or still open.
ReminderFixture& reminderFixture()
{
    // A function-local static, so the company copy, the inserts and the transaction are made once,
    // on the first call from either benchmark.
    static ReminderFixture f = [] {
        ReminderFixture x;
        x.db = vx::bench::openBenchDb(vx::bench::copyCompanyTemplate(QStringLiteral("recordatorio")));
        x.db->executeImmediate(QStringLiteral(
            "EXECUTE BLOCK AS\n"
            "DECLARE I INTEGER = 0;\n"
            "BEGIN\n"
            "  WHILE (I < %1) DO BEGIN\n"
            "    INSERT INTO CLIENTES (CLIENTE_ID, NOMBRE) VALUES (100000 + :I, 'Cliente Núñez ' || :I);\n"
            "    INSERT INTO DIRS_CLIENTES (DIR_CLI_ID, CLIENTE_ID, EMAIL, ES_DIR_PPAL)\n"
            "      VALUES (100000 + :I, 100000 + :I, 'cliente' || :I || '@correo.example.com', 'S');\n"
            "    I = I + 1;\n"
            "  END\n"
            "  I = 0;\n"
            "  WHILE (I < %2) DO BEGIN\n"
            "    INSERT INTO DORVA_ORDENES_SERVICIOS (ORDEN_SERVICIO_ID, CLIENTE_ID, ESTATUS, FECHA_HORA_CIERRE_OS)\n"
            "      VALUES (500000 + :I, 100000 + MOD(:I, %1),\n"
            "              IIF(MOD(:I, 7) = 3 AND :I >= 2 * %1, 'TRABAJO', 'CERRADO'),\n"
            "              CAST(CURRENT_DATE - IIF(:I < 2 * %1, 180, 181 + MOD(:I, 400)) AS TIMESTAMP) + MOD(:I, 24) / 24.0);\n"
            "    I = I + 1;\n"
            "  END\n"
            "END")
                                   .arg(kCustomers)
                                   .arg(kOrders));
        // The transaction is started here and stays open after the fixture returns. Both
        // benchmarks read the inserted rows through it.
        x.tr = std::make_unique<Transaction>(*x.db, QStringLiteral("trEnvioEmail"));
        x.tr->start();
        return x;
    }();
    return f;
}

// The baseline: the recipients statement run and every row fetched, with no dataset or message
// involved.
void BM_ReminderBareFetch(benchmark::State& state)
{
    // The query is built once, outside the loop, so only executing and fetching are timed.
    Query q(*reminderFixture().tr, vx::reports::ReminderStatements::recipients());
    long rows = 0;
    for (auto _ : state)
        rows = vx::bench::fetchEverything(q);
    // Only the last iteration's row count is reported.
    state.counters["rows"] = double(rows);
}

void BM_ReminderRecipientsAndMessage(benchmark::State& state)
{
    DataSet ds(QStringLiteral("dsClientes"));
    ds.setTransaction(reminderFixture().tr.get());
    ds.setSelectSql(vx::reports::ReminderStatements::recipients());
    int count = 0;
    for (auto _ : state) {
        // The select is run again on every iteration, so the dataset read is timed together with
        // building the message.
        ds.reopen();
        vx::mail::Message m;
        m.setFrom(QStringLiteral("servicio@taller.example.com"));
        m.setSubject(QStringLiteral("Recordatorio de servicio: revisión de seis meses"));
        m.setBody(QStringLiteral("Estimado cliente: han pasado seis meses desde el último servicio de su vehículo."));
        // The sender's own address goes in To with an empty name. The customers are added by
        // addRecipients.
        m.addTo(QString(), m.from());
        // Only the last iteration's count survives the loop, and it is checked after the loop.
        count = vx::reports::addRecipients(ds, m).count;
        // Both results are passed to DoNotOptimize, so building the envelope and the MIME text
        // cannot be optimised away.
        benchmark::DoNotOptimize(m.envelopeRecipients());
        benchmark::DoNotOptimize(m.toMime(QDateTime::currentDateTime(), m.newMessageId()));
    }
    // Any count other than 2,000 marks the run as an error instead of reporting its time.
    if (count != kCustomers)
        state.SkipWithError("not every customer became a recipient");
    state.counters["recipients"] = count;
}

} // namespace

BENCHMARK(BM_ReminderBareFetch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReminderRecipientsAndMessage)->Unit(benchmark::kMillisecond);

// Defined outside the anonymous namespace, so other translation units can call it. The ratio is
// looked up by the two benchmark names.
void printReminderRatios()
{
    vx::bench::printRatio("reminder recipients and message / bare fetch (2,000 of 20,000 orders)",
                          "BM_ReminderRecipientsAndMessage", "BM_ReminderBareFetch");
}
