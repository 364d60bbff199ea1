// The work-status tab on an order of 500 lines: ticking one line's review
// (its post, the open times read again, both footers) against the bare
// statements the same tick needs.
#include "benchdb.h"

#include "data/dataset.h"
#include "data/query.h"
#include "data/session.h"
#include "data/transaction.h"
#include "grid/datagrid.h"
#include "orders/ordereditor.h"
#include "orders/orderstatements.h"
#include "orders/workstatustab.h"

#include <QApplication>
#include <QTabWidget>
#include <QTime>
#include <benchmark/benchmark.h>
#include <memory>

using namespace vx::data;

namespace {

constexpr int kLines = 500;
constexpr int kOrderId = 900001;
const QString kRevision = QStringLiteral("REVISION");

struct WorkStatusFixture {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<Session> session;
    std::unique_ptr<vx::orders::TfmOrdenDeServicio> editor;
    std::unique_ptr<Database> bare;  // a second workstation for the bare statements
};

// Kept until the process ends, as the editor benchmark's own.
WorkStatusFixture& fixture()
{
    static WorkStatusFixture& f = *[] {
        auto* p = new WorkStatusFixture;
        WorkStatusFixture& x = *p;
        if (!QApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "vexaro_bench";
            static char* argv[] = {name, nullptr};
            x.app = std::make_unique<QApplication>(argc, argv);
        }
        const QString path = vx::bench::copyCompanyTemplate(QStringLiteral("workstatus"));
        x.bare = vx::bench::openBenchDb(path);
        x.bare->executeImmediate(QStringLiteral(
            "INSERT INTO DORVA_ORDENES_SERVICIOS (ORDEN_SERVICIO_ID, FECHA, FOLIO, FECHA_HORA_RECEPCION, CLIENTE_ID, "
            "MARCA, ESTATUS, COND_PAGO_ID, IMPRESO) VALUES (%1, '2022-07-01', 1, '2022-07-01 09:00', 101, 'Nissan', "
            "'TRABAJO', 1, 'N')").arg(kOrderId));
        // Every line with a mechanic, a supplier and an amount, a third of them ticked.
        Transaction load(*x.bare, QStringLiteral("carga"));
        load.start();
        Query lines(load, QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
            "INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, MECANICO_ID, PROVEEDOR_ID, "
            "CANTIDAD_INI, CANTIDAD, IMPORTE_TOTAL, TIEMPO_ESTIMADO, MARGEN, GEN_COT, GEN_CM, REVISION) VALUES "
            "(:I, %2, 201 + MOD(:I, 21), 401 + MOD(:I, 4), 301 + MOD(:I, 5), 1, 1, 150.5, '01:30', 0, 'N', 'N', "
            "IIF(MOD(:I, 3) = 0, 'S', 'N')); I = I + 1; END END").arg(kLines).arg(kOrderId));
        lines.setParamCheck(false);
        lines.execute();
        load.commit();

        x.session = std::make_unique<Session>();
        x.session->IBDatabase1.setDatabaseName(x.bare->databaseName());
        for (const QString& param : x.bare->params())
            x.session->IBDatabase1.addParam(param);
        x.session->IBDatabase1.open();
        x.session->trTrans.start();
        x.session->userName = QStringLiteral("SYSDBA");
        x.editor = std::make_unique<vx::orders::TfmOrdenDeServicio>(*x.session);
        x.editor->prepareOrder(kOrderId);
        x.editor->show();
        auto* tab = x.editor->tab<vx::orders::WorkStatusTab>();
        x.editor->pcOrdenServicio->setCurrentWidget(tab);
        QCoreApplication::processEvents();
        return p;
    }();
    return f;
}

// A tick as the check box does it: the flag changed, the line posted at once;
// the grid then asks for its footers.
void BM_WorkStatusTick(benchmark::State& state)
{
    auto* tab = fixture().editor->tab<vx::orders::WorkStatusTab>();
    DataSet& ds = tab->lines.dsServiciosEst;
    if (ds.rowCount() != kLines) {
        state.SkipWithError("the order's lines were not read");
        return;
    }
    ds.setCurrentRow(kLines / 2);
    bool on = false;
    for (auto _ : state) {
        on = !on;
        ds.setValue(kRevision, on ? QStringLiteral("S") : QStringLiteral("N"));
        if (!ds.post())
            state.SkipWithError("the line was not posted");
        benchmark::DoNotOptimize(tab->dbgEstatus->footerText(QStringLiteral("TIEMPO_ESTIMADO")));
    }
    // Nothing of the ticks is kept (the loop's timing is over).
    fixture().editor->trWriteOrden.rollback();
    fixture().editor->trWriteOrden.start();
}

// The same tick without a window: the mechanic by name, the update, the
// line's re-read and the open times, fetched in full and added up.
void BM_WorkStatusTickBare(benchmark::State& state)
{
    using namespace vx::orders::sql;
    WorkStatusFixture& f = fixture();
    Transaction own(*f.bare, QStringLiteral("trWriteOrden"));
    own.start();
    Query byName(own, mechanicByName()), update(own, workStatusLineUpdate()), refresh(own, workStatusLineRefresh()),
        open(own, openTimes());
    const int line = kLines / 2;
    bool on = false;
    for (auto _ : state) {
        on = !on;
        byName.setParam(QStringLiteral("NOMBRE"), QStringLiteral("Juan Pérez Ochoa"));
        byName.execute();
        const int mechanic = byName.next() ? byName.value(0).toInt() : 0;
        byName.close();
        update.setParam(QStringLiteral("MECANICO_ID"), mechanic);
        update.setParam(QStringLiteral("TIEMPO_ESTIMADO"), QTime(1, 30));
        update.setParam(kRevision, on ? QStringLiteral("S") : QStringLiteral("N"));
        update.setParam(QStringLiteral("OLD_SERVICIO_ID"), line);
        update.execute();
        refresh.setParam(QStringLiteral("SERVICIO_ID"), line);
        benchmark::DoNotOptimize(vx::bench::fetchEverything(refresh));
        open.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), kOrderId);
        open.execute();
        int minutes = 0;
        while (open.next())
            minutes += open.value(0).toTime().msecsSinceStartOfDay() / 60000;
        benchmark::DoNotOptimize(minutes);
    }
    own.rollback();
}

} // namespace

BENCHMARK(BM_WorkStatusTickBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkStatusTick)->Unit(benchmark::kMillisecond);

void printWorkStatusRatios()
{
    vx::bench::printRatio("work-status tick, 500 lines / bare statements", "BM_WorkStatusTick", "BM_WorkStatusTickBare");
}
