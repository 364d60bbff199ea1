// The folio counter as two workstations share it: one statement advances and
// reads it inside the saving transaction.
#include "sqlrecorder.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/transaction.h"
#include "orders/folioallocator.h"
#include "testserver.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <chrono>
#include <memory>
#include <thread>

using vx::data::Database;
using vx::data::DbError;
using vx::data::Query;
using vx::data::Transaction;
using vx::orders::FolioAllocator;

namespace {

// Two connections to one test company, a and b, play two workstations that share the one counter
// row.
class FolioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = company.connect();
        b = company.connect();
    }
    void TearDown() override
    {
        // Both connections are released in reverse order of creation, before the company member is
        // destroyed with the fixture.
        b.reset();
        a.reset();
    }

    // Reads the counter in its own short transaction on a, after the tested transaction has
    // committed.
    QVariant counter()
    {
        Transaction t(*a, QStringLiteral("t"));
        t.start();
        const QVariant v = vx::data::selectValue(t, QStringLiteral("SELECT FOLIO_ORDEN_SERV FROM DORVA_FOLIOS WHERE FOLIO_ID = -1"));
        t.commit();
        return v;
    }

    vx::test::TestCompany company;
    std::unique_ptr<Database> a, b;
};

struct CounterCase {
    const char* row;  // the DORVA_FOLIOS row before, or nullptr for none
    // folio is what allocate must return; after is the counter value left for the next save.
    qint64 folio;
    qint64 after;
};

class FolioFromCounter : public FolioTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(FolioFromCounter, GivesTheFolioTheCounterHoldsAndLeavesTheNext)
{
    const CounterCase c = GetParam();
    // With no row the counter table stays empty, as in a company that has never saved an order.
    if (c.row) {
        vx::test::OwnSql own;
        a->executeImmediate(QStringLiteral("INSERT INTO DORVA_FOLIOS (FOLIO_ID, FOLIO_ORDEN_SERV) VALUES (-1, %1)")
                                .arg(QString::fromLatin1(c.row)));
    }
    Transaction t(*a, QStringLiteral("trWriteOrden"));
    t.start();
    // Traced for "41": the counter holds 41, allocate returns 41 and leaves 42; a missing row,
    // NULL and 0 all give folio 1 and leave 2.
    EXPECT_EQ(FolioAllocator(t).allocate(), c.folio);
    t.commit();
    EXPECT_EQ(counter().toLongLong(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Counter, FolioFromCounter,
                         ::testing::Values(CounterCase{nullptr, 1, 2},  // a company that never saved an order
                                           CounterCase{"NULL", 1, 2}, CounterCase{"0", 1, 2},
                                           CounterCase{"41", 41, 42}));

TEST_F(FolioTest, ARolledBackSaveGivesItsFolioBack)
{
    {
        Transaction t(*a, QStringLiteral("trWriteOrden"));
        t.start();
        EXPECT_EQ(FolioAllocator(t).allocate(), 1);
        // Rolling back undoes the increment, so the next transaction receives folio 1 again.
        t.rollback();
    }
    Transaction t(*a, QStringLiteral("trWriteOrden"));
    t.start();
    EXPECT_EQ(FolioAllocator(t).allocate(), 1);
    // Two allocations in one transaction advance the counter twice, 1 then 2, leaving 3 after the
    // commit.
    EXPECT_EQ(FolioAllocator(t).allocate(), 2);
    t.commit();
    EXPECT_EQ(counter().toLongLong(), 3);
}

// Another workstation's save holds the row; it ends while we wait.
struct HolderCase {
    // Whether the holding save commits or rolls back; expected is 6 when its increment from 5
    // commits and 5 when it is undone.
    bool commits;
    qint64 expected;
};

class WaitForHolder : public FolioTest, public ::testing::WithParamInterface<HolderCase> {};

TEST_P(WaitForHolder, WaitsForTheOtherSaveInsteadOfFailing)
{
    a->executeImmediate(QStringLiteral("INSERT INTO DORVA_FOLIOS (FOLIO_ID, FOLIO_ORDEN_SERV) VALUES (-1, 5)"));
    Transaction holder(*b, QStringLiteral("otra"));
    holder.start();
    // The holder takes folio 5 and keeps the counter row locked while its transaction stays open.
    ASSERT_EQ(FolioAllocator(holder).allocate(), 5);
    // The holder ends from another thread after 600 ms, while the main thread is blocked inside
    // allocate.
    std::thread ends([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        if (GetParam().commits)
            holder.commit();
        else
            holder.rollback();
    });
    Transaction mine(*a, QStringLiteral("trWriteOrden"));
    mine.start();
    QElapsedTimer waited;
    waited.start();
    qint64 folio = 0;
    // Must block until the holder ends rather than throw a lock conflict.
    EXPECT_NO_THROW(folio = FolioAllocator(mine).allocate());
    ends.join();
    // A bound of 400 ms, below the 600 ms sleep, shows allocate really waited.
    EXPECT_GE(waited.elapsed(), 400);
    EXPECT_EQ(folio, GetParam().expected);
    mine.commit();
    EXPECT_EQ(counter().toLongLong(), GetParam().expected + 1);
}

INSTANTIATE_TEST_SUITE_P(Holder, WaitForHolder, ::testing::Values(HolderCase{true, 6}, HolderCase{false, 5}));

TEST_F(FolioTest, ARowHeldPastTheLockTimeoutIsRefusedInSpanishAndLeavesTheCounter)
{
    a->executeImmediate(QStringLiteral("INSERT INTO DORVA_FOLIOS (FOLIO_ID, FOLIO_ORDEN_SERV) VALUES (-1, 5)"));
    Transaction holder(*b, QStringLiteral("otra"));
    holder.start();
    FolioAllocator(holder).allocate();
    Transaction mine(*a, QStringLiteral("trWriteOrden"));
    // A short lock timeout makes the wait give up while the holder still has the row.
    mine.setLockTimeout(2);
    mine.start();
    QElapsedTimer waited;
    waited.start();
    try {
        FolioAllocator(mine).allocate();
        FAIL() << "a folio while another save holds the counter";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isLockConflict()) << e.what();
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("No se guardó la orden: otra estación de trabajo está "
                                                       "guardando una orden nueva")))
            << e.what();
    }
    // Given up after one wait, not after one wait per attempt.
    EXPECT_LT(waited.elapsed(), 6000);
    // After the refusal mine is still usable: once the holder rolls back, the counter is still 5
    // and mine receives it.
    holder.rollback();
    // The same transaction goes on and gets the folio once the row is free.
    EXPECT_EQ(FolioAllocator(mine).allocate(), 5);
    mine.commit();
}

TEST_F(FolioTest, TwoWorkstationsCreatingTheRowAtOnceGetOneAndTwo)
{
    Transaction first(*a, QStringLiteral("una")), second(*b, QStringLiteral("otra"));
    first.start();
    second.start();
    // The second transaction cannot see this uncommitted row, so it must wait for it instead of
    // creating a second row, then read the committed counter and get 2.
    ASSERT_EQ(FolioAllocator(first).allocate(), 1);  // the row exists only in this transaction
    std::thread ends([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        first.commit();
    });
    qint64 folio = 0;
    EXPECT_NO_THROW(folio = FolioAllocator(second).allocate());
    ends.join();
    EXPECT_EQ(folio, 2);
    second.commit();
    EXPECT_EQ(counter().toLongLong(), 3);
}

} // namespace
