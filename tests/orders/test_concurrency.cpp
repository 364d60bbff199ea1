// Several workstations saving new orders at the same time, each on its own
// connection and thread: folios stay consecutive, each used once.
#include "data/database.h"
#include "data/dataset.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/transaction.h"
#include "orders/ordersave.h"
#include "orders/orderstatements.h"
#include "testserver.h"

#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace vx::data;

namespace {

// Four stations saving 25 orders each gives 100 saves, so the folios checked below must run 1 to
// 100 and the counter must end at 101.
constexpr int kWorkstations = 4;
constexpr int kOrdersEach = 25;

// One workstation: new orders saved one after another, as the editor saves them.
void saveOrders(const vx::test::TestCompany& company, int station, std::atomic<int>& ready, std::vector<int>& saved,
                std::vector<std::string>& errors, std::mutex& lock)
{
    // Any exception, including the DbError thrown for a refused save, ends only this station's
    // loop and is recorded under the lock, so the test body reports it after the join instead of
    // the thread ending the process.
    try {
        auto db = company.connect();
        // Connection, transaction, dataset and id query all belong to this thread alone; the only
        // state shared between stations is ready, saved, errors and lock.
        Transaction tr(*db, QStringLiteral("trWriteOrden"));
        DataSet order(QStringLiteral("dsOrdenesServicios"));
        order.setTransaction(&tr);
        vx::orders::configureOrderRecord(order);
        Query genId(tr, vx::orders::sql::newOrderId());
        // A spin barrier: each station counts itself and then yields until all kWorkstations have
        // arrived, so the saves start together and really contend for the folio counter instead of
        // running one after another.
        ++ready;
        while (ready.load() < kWorkstations)
            std::this_thread::yield();
        for (int i = 0; i < kOrdersEach; ++i) {
            // Called on every pass, so each order begins with a running transaction whatever state
            // the previous save left it in.
            tr.startIfNeeded();
            order.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), QVariant());
            order.reopen();
            order.insert();
            // The order id comes from its own statement, not from the folio; the ids are only
            // checked to match the stored rows, while the folio sequence is checked separately.
            genId.execute();
            const int id = genId.value(0).toInt();
            order.setValue(QStringLiteral("ORDEN_SERVICIO_ID"), id);
            order.setValue(QStringLiteral("ESTATUS"), QStringLiteral("RECEPCION"));
            order.setValue(QStringLiteral("MARCA"), QStringLiteral("Estación %1").arg(station));
            vx::orders::OrderSave save(order, tr);
            // The test never sets FOLIO, so every stored folio comes from this save; a false
            // result is turned into an exception so it lands in errors.
            if (!save.run())
                throw DbError(QStringLiteral("save refused"));
            // The id is recorded only after a successful save, so saved lists exactly the orders
            // this station got through.
            std::lock_guard<std::mutex> g(lock);
            saved.push_back(id);
        }
    } catch (const std::exception& e) {
        std::lock_guard<std::mutex> g(lock);
        errors.push_back(e.what());
    }
}

TEST(Concurrency, FourWorkstationsSavingTwentyFiveOrdersEachGetFoliosOneToAHundred)
{
    vx::test::TestCompany company;
    std::atomic<int> ready{0};
    std::vector<int> saved;
    std::vector<std::string> errors;
    std::mutex lock;
    std::vector<std::thread> stations;
    for (int s = 0; s < kWorkstations; ++s)
        stations.emplace_back(saveOrders, std::cref(company), s, std::ref(ready), std::ref(saved), std::ref(errors),
                              std::ref(lock));
    for (std::thread& t : stations)
        t.join();
    // Each station's error is reported before the count assertion, so a short count shows its
    // cause.
    for (const std::string& e : errors)
        ADD_FAILURE() << e;
    ASSERT_EQ(saved.size(), size_t(kWorkstations * kOrdersEach));

    auto db = company.connect();
    Transaction tr(*db, QStringLiteral("t"));
    tr.start();
    // Ordering by FOLIO lets the list compare directly with 1..100; if two stations had both got
    // folio 7, the list would hold 7 twice and end at 99.
    Query q(tr, QStringLiteral("SELECT ORDEN_SERVICIO_ID, FOLIO FROM DORVA_ORDENES_SERVICIOS ORDER BY FOLIO"));
    q.execute();
    std::vector<qint64> folios;
    std::set<int> stored;
    while (q.next()) {
        stored.insert(q.value(0).toInt());
        folios.push_back(q.value(1).toLongLong());
    }
    std::vector<qint64> expected;
    for (int f = 1; f <= kWorkstations * kOrdersEach; ++f)
        expected.push_back(f);
    EXPECT_EQ(folios, expected);
    // Compared as sets, so the check needs every saved id stored and nothing extra, whichever
    // thread saved it.
    EXPECT_EQ(stored, std::set<int>(saved.begin(), saved.end()));
    // Row FOLIO_ID = -1 holds the next folio to hand out: after 100 saves it reads 101.
    EXPECT_EQ(selectValue(tr, QStringLiteral("SELECT FOLIO_ORDEN_SERV FROM DORVA_FOLIOS WHERE FOLIO_ID = -1")).toInt(),
              kWorkstations * kOrdersEach + 1);
    tr.commit();
}

} // namespace
