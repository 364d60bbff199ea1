// A workstation killed in the middle of a generation: a child process runs
// it on a company copy and is held at a known point by a line of the order
// that this test keeps locked, so that it has already written Kordalis's
// header, lines and counter when it is killed. Nothing of it may show
// afterwards, and the next generation must work.
#include "hostfixture.h"

#include "orders/host/generacotizacion.h"
#include "orders/host/generaordenescompra.h"

#include "data/query.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <functional>

using namespace vx::data;
using vx::orders::host::GeneraCotizacion;
using vx::orders::host::GeneraOrdenesCompra;

namespace {

// What a generation may leave: Kordalis's documents and counters, and the
// order's lines as Vexaro marks them.
struct Trace {
    int ventas = 0, ventasDet = 0, compras = 0, comprasDet = 0, folioVentas = 0, folioCompras = 0, links = 0;
    QString lines;
    bool operator==(const Trace& o) const
    {
        return ventas == o.ventas && ventasDet == o.ventasDet && compras == o.compras && comprasDet == o.comprasDet
            && folioVentas == o.folioVentas && folioCompras == o.folioCompras && links == o.links && lines == o.lines;
    }
};

void PrintTo(const Trace& t, std::ostream* os)
{
    *os << "VE " << t.ventas << "/" << t.ventasDet << " CM " << t.compras << "/" << t.comprasDet << " folios "
        << t.folioVentas << "/" << t.folioCompras << " DORVA_OC " << t.links << " lines " << t.lines.toStdString();
}

struct KillCase {
    const char* name;
    const char* kind;  // the child's first argument
    // Prepares the order; returns the line the generation must write last,
    // which the test holds.
    std::function<int(HostWriters&, int order)> setup;
    std::function<bool(Transaction&, int order)> generate;
    // What the next generation adds.
    int ventas, compras, folioVentas, folioCompras;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class KilledWorkstation : public HostWriters, public ::testing::WithParamInterface<KillCase> {
protected:
    Trace trace(int order)
    {
        tr->startIfNeeded();
        Trace t;
        t.ventas = count(QStringLiteral("DOCTOS_VE"));
        t.ventasDet = count(QStringLiteral("DOCTOS_VE_DET"));
        t.compras = count(QStringLiteral("DOCTOS_CM"));
        t.comprasDet = count(QStringLiteral("DOCTOS_CM_DET"));
        t.folioVentas = one(QStringLiteral("SELECT SUM(CONSECUTIVO) FROM FOLIOS_VENTAS")).toInt();
        t.folioCompras = one(QStringLiteral("SELECT SUM(CONSECUTIVO) FROM FOLIOS_COMPRAS")).toInt();
        t.links = count(QStringLiteral("DORVA_OC"));
        Query q(*tr, QStringLiteral("SELECT SERVICIO_ID, GEN_COT, FOLIO_COT, POSICION_COT, ULT_MODIF_COT, GEN_CM, "
                                    "FOLIO_OC, POSICION_OC, ULT_MODIF_OC, PROVEEDOR_ID FROM DORVA_SERVICIOS "
                                    "WHERE ORDEN_SERVICIO_ID = :O ORDER BY SERVICIO_ID"));
        q.setParam(QStringLiteral("O"), order);
        q.execute();
        while (q.next()) {
            for (int i = 0; i < 10; ++i)
                t.lines += q.value(i).toString() + QLatin1Char('|');
            t.lines += QLatin1Char('\n');
        }
        q.close();
        tr->commit();
        return t;
    }

    // The child's statement waiting for the held line: its attachment and
    // the rows its transaction had inserted by then; attachment 0 while not
    // there yet.
    std::pair<qint64, qint64> waitingChild(Database& admin)
    {
        Transaction mon(admin, QStringLiteral("trMonitor"));
        mon.start();
        Query q(mon, QStringLiteral("SELECT S.MON$ATTACHMENT_ID, R.MON$RECORD_INSERTS FROM MON$STATEMENTS S "
                                    "JOIN MON$TRANSACTIONS T ON T.MON$TRANSACTION_ID = S.MON$TRANSACTION_ID "
                                    "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$STAT_ID "
                                    "WHERE S.MON$STATE = 1 AND S.MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                    "AND S.MON$SQL_TEXT STARTING WITH 'UPDATE DORVA_SERVICIOS'"));
        q.execute();
        std::pair<qint64, qint64> found{0, 0};
        if (q.next())
            found = {q.value(0).toLongLong(), q.value(1).toLongLong()};
        q.close();
        mon.commit();
        return found;
    }

    bool attached(Database& admin, qint64 attachment)
    {
        Transaction mon(admin, QStringLiteral("trMonitor"));
        mon.start();
        const bool there = selectValue(mon, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS "
                                                           "WHERE MON$ATTACHMENT_ID = :A"),
                                       {{QStringLiteral("A"), attachment}})
                               .toInt()
            > 0;
        mon.commit();
        return there;
    }
};

TEST_P(KilledWorkstation, LeavesNothingAndTheNextGenerationWorks)
{
    const KillCase& c = GetParam();
    const int order = newOrder();
    const int held = c.setup(*this, order);
    tr->commit();
    const Trace before = trace(order);

    // Another workstation holds the line the generation marks last.
    Transaction holder(*db, QStringLiteral("trOtraEstacion"));
    holder.start();
    {
        Query q(holder, QStringLiteral("UPDATE DORVA_SERVICIOS SET PROVEEDOR_ID = PROVEEDOR_ID WHERE SERVICIO_ID = :ID"));
        q.setParam(QStringLiteral("ID"), held);
        q.execute();
    }

    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(VEXARO_GENERATION_CHILD),
                {QString::fromLatin1(c.kind), company.dbString(), QString::number(order)});
    ASSERT_TRUE(child.waitForStarted(10000));

    auto admin = company.connect();
    std::pair<qint64, qint64> waiting{0, 0};
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && child.state() == QProcess::Running) {
        waiting = waitingChild(*admin);
        if (waiting.first != 0)
            break;
        QThread::msleep(100);
    }
    ASSERT_NE(waiting.first, 0) << "the child never reached the held line: " << child.readAll().toStdString();
    // Header, lines and the raised counter are written, not committed.
    EXPECT_GE(waiting.second, 2) << "inserts of the child's transaction when killed";
    RecordProperty("inserts_when_killed", static_cast<int>(waiting.second));

    child.kill();  // SIGKILL: no chance to roll back or say goodbye
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    // The server notices the dropped connection and forgets its transaction.
    QDeadlineTimer gone(30000);
    while (attached(*admin, waiting.first) && !gone.hasExpired())
        QThread::msleep(100);
    EXPECT_FALSE(attached(*admin, waiting.first));
    holder.rollback();

    EXPECT_EQ(trace(order), before);

    // The next generation, from this workstation, writes as if nothing had happened.
    tr->setLockTimeout(20);
    tr->start();
    ASSERT_TRUE(c.generate(*tr, order));
    tr->commit();
    const Trace after = trace(order);
    EXPECT_EQ(after.ventas, before.ventas + c.ventas);
    EXPECT_EQ(after.compras, before.compras + c.compras);
    EXPECT_EQ(after.folioVentas, before.folioVentas + c.folioVentas);
    EXPECT_EQ(after.folioCompras, before.folioCompras + c.folioCompras);
    EXPECT_NE(after.lines, before.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Generations, KilledWorkstation,
    ::testing::Values(
        KillCase{"Quotation", "cotizacion",
                 [](HostWriters& t, int order) {
                     t.configure(QStringLiteral("A"), 1);
                     t.addLine(order, {201, 1, 116.00});
                     t.addLine(order, {215, 2, 150.00, 20});
                     return t.addLine(order, {299, 3, 100.00});
                 },
                 [](Transaction& tr, int order) { return GeneraCotizacion(tr).run({order, 102, 2, 401}).ok(); }, 1, 0,
                 1, 0},
        KillCase{"PurchaseOrders", "compras",
                 [](HostWriters& t, int order) {
                     t.exec(QStringLiteral("UPDATE DORVA_CONFIGURACION SET SERIE_OC = 'OC', ALMACEN_OC = 2 "
                                           "WHERE CONFIGURACION_ID = -1"));
                     auto line = [&](int articulo, double cantidad, double importe, int proveedor, const char* genCot) {
                         const int id = t.addLine(order, {articulo, cantidad, importe / cantidad},
                                                  QString::fromLatin1(genCot));
                         t.exec(QStringLiteral("UPDATE DORVA_SERVICIOS SET PROVEEDOR_ID = :P, IMPORTE_TOTAL = :T "
                                               "WHERE SERVICIO_ID = :ID"),
                                {{QStringLiteral("P"), proveedor}, {QStringLiteral("T"), importe},
                                 {QStringLiteral("ID"), id}});
                         return id;
                     };
                     line(212, 5, 580.00, 301, "S");
                     return line(215, 2, 232.00, 304, "N");
                 },
                 [](Transaction& tr, int order) {
                     return GeneraOrdenesCompra(tr)
                         .run({order, QStringLiteral("000000001")}, [](const QString&) { return true; })
                         .host.ok();
                 },
                 0, 2, 0, 2}),
    [](const ::testing::TestParamInfo<KillCase>& i) { return std::string(i.param.name); });

} // namespace
