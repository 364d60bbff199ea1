// The order editor on an order of 200 lines: opening it and saving it, each
// against the bare statements the same work needs.
#include "benchdb.h"

#include "data/dataset.h"
#include "data/query.h"
#include "data/session.h"
#include "data/transaction.h"
#include "orders/ordereditor.h"
#include "orders/orderstatements.h"
#include "orders/receptiontab.h"

#include <QApplication>
#include <QFile>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

using namespace vx::data;

namespace {

// Lines inserted under the one order; BM_EditorOpen checks that the reception tab's dsServicios
// holds exactly this many.
constexpr int kLines = 200;
constexpr int kOrderId = 900001;

// The lines statement of the bare opening: each service of the order with its article's name and
// the key from GET_CLAVE_ART, ordered by SERVICIO_ID.
const char* const kLinesSelect =
    "SELECT S.*, A.NOMBRE, G.CLAVE_ARTICULO\n"
    "FROM DORVA_SERVICIOS S\n"
    "LEFT JOIN ARTICULOS A ON (S.ARTICULO_ID = A.ARTICULO_ID)\n"
    "LEFT JOIN GET_CLAVE_ART(S.ARTICULO_ID) G ON (G.ARTICULO_ID = S.ARTICULO_ID)\n"
    "WHERE S.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID\n"
    "ORDER BY S.SERVICIO_ID";

struct EditorFixture {
    std::unique_ptr<QApplication> app;
    std::unique_ptr<Session> session;
    std::unique_ptr<vx::orders::TfmOrdenDeServicio> editor;
    std::unique_ptr<Database> bare;  // a second workstation for the bare statements
};

// Kept until the process ends: a QApplication and its windows must not be
// destroyed among the program's static objects, after Qt's own are gone.
EditorFixture& editorFixture()
{
    // Allocated with new and never deleted, behind a static reference, so it is built once on
    // first use and has no destructor at exit.
    static EditorFixture& f = *[] {
        auto* p = new EditorFixture;
        EditorFixture& x = *p;
        // A QApplication is made only when the process has none yet; otherwise the existing one is
        // used and app stays empty.
        if (!QApplication::instance()) {
            // The offscreen platform is chosen unless the environment already names one, so the
            // windows can be built without a display.
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            // Static because QApplication keeps using argc and argv for as long as it lives.
            static int argc = 1;
            static char name[] = "vexaro_bench";
            static char* argv[] = {name, nullptr};
            x.app = std::make_unique<QApplication>(argc, argv);
        }
        // The bare connection and the session below both open this one copy, so both see the order
        // and lines inserted here.
        const QString path = vx::bench::copyCompanyTemplate(QStringLiteral("editor"));
        x.bare = vx::bench::openBenchDb(path);
        x.bare->executeImmediate(QStringLiteral(
            "INSERT INTO DORVA_ORDENES_SERVICIOS (ORDEN_SERVICIO_ID, FECHA, FOLIO, FECHA_HORA_RECEPCION, CLIENTE_ID, "
            "MARCA, ESTATUS, COND_PAGO_ID, IMPRESO, OBSERVACIONES) VALUES (%1, '2022-07-01', 1, '2022-07-01 09:00', "
            "101, 'Nissan', 'RECEPCION', 1, 'N', 'Ruido al frenar')").arg(kOrderId));
        Transaction load(*x.bare, QStringLiteral("carga"));
        load.start();
        Query lines(load, QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
            "INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, TIEMPO_ESTIMADO, MARGEN, "
            "GEN_COT, GEN_CM, REVISION) VALUES (:I, %2, 201 + MOD(:I, 21), '01:30', 0, 'N', 'N', 'N'); "
            "I = I + 1; END END").arg(kLines).arg(kOrderId));
        lines.setParamCheck(false);
        lines.execute();
        load.commit();

        x.session = std::make_unique<Session>();
        x.session->IBDatabase1.setDatabaseName(x.bare->databaseName());
        // The session connects with the bare connection's file name and every one of its
        // parameters.
        for (const QString& p : x.bare->params())
            x.session->IBDatabase1.addParam(p);
        x.session->IBDatabase1.open();
        x.session->trTrans.start();
        x.session->userName = QStringLiteral("SYSDBA");
        x.editor = std::make_unique<vx::orders::TfmOrdenDeServicio>(*x.session);
        return p;
    }();
    return f;
}

void openEditor(vx::orders::TfmOrdenDeServicio& e)
{
    e.prepareOrder(kOrderId);
    e.show();
}

void BM_EditorOpen(benchmark::State& state)
{
    auto& e = *editorFixture().editor;
    for (auto _ : state) {
        openEditor(e);
        // The row check, the close and the event processing stay outside the timing; only
        // prepareOrder and show are measured.
        state.PauseTiming();
        if (e.tab<vx::orders::ReceptionTab>()->reception.dsServicios.rowCount() != kLines)
            state.SkipWithError("the order's lines were not read");
        e.tab<vx::orders::ReceptionTab>()->tbSalir->click();
        // Without an event loop the posted repaints would pile up from run to run.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// The statements an opening needs, each once: the order, its lines, the
// lookup lists and the sales-order lookup, fetched in full.
void BM_EditorOpenBare(benchmark::State& state)
{
    using namespace vx::orders::sql;
    EditorFixture& f = editorFixture();
    // trTrans carries the two customer lookups and is started once; trWriteOrden carries the
    // order, its lines, the sales-order lookup and the lists, and is started and rolled back every
    // pass.
    Transaction main(*f.bare, QStringLiteral("trTrans")), own(*f.bare, QStringLiteral("trWriteOrden"));
    main.start();
    Query order(own, orderSelect()), lines(own, QString::fromLatin1(kLinesSelect)), pedido(own, salesOrder());
    Query byName(main, customersByName()), byKey(main, customersByKey());
    std::vector<std::unique_ptr<Query>> lists;
    // Nine list statements; articlesByName, articleKeys and mechanics each appear twice, so each
    // of those is fetched twice per pass.
    for (const QString& sql : {paymentConditions(), sellers(), articlesByName(), articlesByName(), articleKeys(),
                               articleKeys(), mechanics(), mechanics(), suppliers()})
        lists.push_back(std::make_unique<Query>(own, sql));
    for (auto _ : state) {
        own.start();
        order.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), kOrderId);
        lines.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), kOrderId);
        // The fixture's order has no quotation folio, so the sales-order lookup is bound with a
        // null.
        pedido.setParam(QStringLiteral("FOLIO_COTIZACION"), QVariant());
        for (Query* q : {&order, &lines, &pedido, &byName, &byKey})
            benchmark::DoNotOptimize(vx::bench::fetchEverything(*q));
        for (auto& q : lists)
            benchmark::DoNotOptimize(vx::bench::fetchEverything(*q));
        own.rollback();
    }
    main.commit();
}

// "Guardar y salir" on the opened order after a change of its header.
void BM_EditorSave(benchmark::State& state)
{
    auto& e = *editorFixture().editor;
    // km rises every pass so that each save writes a KILOMETRAJE that differs from the stored one.
    int km = 0;
    for (auto _ : state) {
        // Opening the order and changing it are untimed; only receptionSave() is measured, and a
        // false result marks the benchmark as skipped.
        state.PauseTiming();
        openEditor(e);
        e.dsOrdenesServicios.setValue(QStringLiteral("KILOMETRAJE"), double(++km));
        state.ResumeTiming();
        if (!e.tab<vx::orders::ReceptionTab>()->receptionSave())
            state.SkipWithError("the save did not commit");
        state.PauseTiming();
        e.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// What that save needs: the payment condition by name, the header's update,
// its re-read, the commit.
void BM_EditorSaveBare(benchmark::State& state)
{
    using namespace vx::orders::sql;
    EditorFixture& f = editorFixture();
    Transaction own(*f.bare, QStringLiteral("trWriteOrden"));
    own.start();
    DataSet record(QStringLiteral("dsOrdenesServicios"));
    record.setTransaction(&own);
    record.setSelectSql(orderSelect());
    record.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), kOrderId);
    // The order's row is read once before the loop and kept by column position in row, so each
    // pass rewrites the whole header without reading it first.
    record.open();
    std::vector<QVariant> row;
    for (int c = 0; c < record.columnCount(); ++c)
        row.push_back(record.value(record.columnName(c)));
    own.commit();
    // Prepared once on own; own is started again at the top of every pass and committed at its
    // end.
    Query condition(own, conditionByName()), update(own, orderUpdate()), refresh(own, orderSelect());
    int km = 0;
    for (auto _ : state) {
        state.PauseTiming();
        own.start();
        state.ResumeTiming();
        condition.setParam(QStringLiteral("NOMBRE"), QStringLiteral("Contado"));
        benchmark::DoNotOptimize(vx::bench::fetchEverything(condition));
        for (const QString& name : update.paramNames()) {
            // An OLD_ parameter takes the same value as its column without the prefix, e.g.
            // OLD_FOLIO and FOLIO both bind the FOLIO read before the loop; any name that reduces
            // to KILOMETRAJE takes the next km instead.
            const QString column = name.startsWith(QLatin1String("OLD_")) ? name.mid(4) : name;
            const int c = record.columnIndex(column);
            // Every parameter name, with OLD_ removed, must be a column of orderSelect() for
            // row[c] to be in range.
            update.setParam(name, column == QLatin1String("KILOMETRAJE") ? QVariant(double(++km)) : row[size_t(c)]);
        }
        update.execute();
        refresh.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), kOrderId);
        benchmark::DoNotOptimize(vx::bench::fetchEverything(refresh));
        own.commit();
    }
}

} // namespace

BENCHMARK(BM_EditorOpenBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorSaveBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorSave)->Unit(benchmark::kMillisecond);

void printEditorRatios()
{
    vx::bench::printRatio("editor open, 200 lines / bare statements", "BM_EditorOpen", "BM_EditorOpenBare");
    vx::bench::printRatio("editor save, 200 lines / bare statements", "BM_EditorSave", "BM_EditorSaveBare");
}
