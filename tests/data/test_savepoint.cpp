// Savepoints and the transaction guard against the real server.
#include "data/dberror.h"
#include "data/query.h"
#include "data/savepoint.h"
#include "data/transaction.h"
#include "testserver.h"

#include <gtest/gtest.h>
#include <memory>

using namespace vx::data;

namespace {

// Each test gets its own connection to a test company and a started write transaction on it.
class Savepoints : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = company.connect();
        tr = std::make_unique<Transaction>(*db, QStringLiteral("trWriteOrden"));
        tr->start();
    }
    void TearDown() override
    {
        // The transaction goes before the connection it was built on.
        tr.reset();
        db.reset();
    }
    // Inserts a mechanic named 'Prueba'; inserting the same id twice fails on the key.
    void add(int id)
    {
        Query q(*tr, QStringLiteral("INSERT INTO DORVA_MECANICOS (MECANICO_ID, NOMBRE) VALUES (:ID, 'Prueba')"));
        q.setParam(QStringLiteral("ID"), id);
        q.execute();
    }
    // The test mechanics present, as this transaction sees them.
    QList<int> present()
    {
        Query q(*tr, QStringLiteral("SELECT MECANICO_ID FROM DORVA_MECANICOS WHERE NOMBRE = 'Prueba' ORDER BY 1"));
        q.execute();
        QList<int> ids;
        while (q.next())
            ids << q.value(0).toInt();
        return ids;
    }
    // Uses a second connection, so only committed rows are seen, never tr's pending work.
    QList<int> committed()
    {
        auto other = company.connect();
        Transaction t(*other, QStringLiteral("t"));
        t.start();
        Query q(t, QStringLiteral("SELECT MECANICO_ID FROM DORVA_MECANICOS WHERE NOMBRE = 'Prueba' ORDER BY 1"));
        q.execute();
        QList<int> ids;
        while (q.next())
            ids << q.value(0).toInt();
        return ids;
    }

    vx::test::TestCompany company;
    std::unique_ptr<Database> db;
    std::unique_ptr<Transaction> tr;
};

TEST_F(Savepoints, RollbackUndoesOnlyWhatCameAfterIt)
{
    add(1);
    Savepoint sp(*tr);
    add(2);
    // Undoes only the row 2 insert and closes the savepoint; the transaction stays usable for row
    // 3.
    sp.rollback();
    EXPECT_FALSE(sp.isOpen());
    add(3);
    EXPECT_EQ(present(), (QList<int>{1, 3}));
}

TEST_F(Savepoints, ReleaseKeepsTheWorkPendingInTheTransaction)
{
    {
        Savepoint sp(*tr);
        add(1);
        // Release ends the savepoint but keeps row 1 pending until the transaction commits.
        sp.release();
    }
    EXPECT_EQ(present(), (QList<int>{1}));
    tr->commit();
    EXPECT_EQ(committed(), (QList<int>{1}));
}

TEST_F(Savepoints, LeavingTheScopeWithoutReleaseUndoes)
{
    add(1);
    try {
        // The second add(2) throws, and the unreleased savepoint undoes the first add(2) as the
        // exception leaves its scope; row 1 stays.
        Savepoint sp(*tr);
        add(2);
        add(2);  // duplicate key: the operation fails halfway
        FAIL() << "the duplicate was accepted";
    } catch (const DbError&) {
    }
    EXPECT_EQ(present(), (QList<int>{1}));
}

// Firebird replaces an older savepoint of the same name; nested operations
// that use the same label must still undo only their own part.
TEST_F(Savepoints, NestedSavepointsWithTheSameLabelUndoTheirOwnWork)
{
    Savepoint outer(*tr, QStringLiteral("OPERACION"));
    add(1);
    {
        Savepoint inner(*tr, QStringLiteral("OPERACION"));
        // The same label gets a distinct server name, so the inner savepoint does not replace the
        // outer one.
        EXPECT_NE(inner.name(), outer.name());
        add(2);
        inner.rollback();
    }
    EXPECT_EQ(present(), (QList<int>{1}));
    {
        Savepoint inner(*tr, QStringLiteral("OPERACION"));
        add(3);
        inner.release();
    }
    EXPECT_EQ(present(), (QList<int>{1, 3}));
    // Undoes rows 1 and 3, including the work of the released inner savepoint.
    outer.rollback();
    EXPECT_EQ(present(), QList<int>{});
}

TEST_F(Savepoints, ASavepointOfAnEndedTransactionEndsQuietly)
{
    auto sp = std::make_unique<Savepoint>(*tr);
    add(1);
    tr->rollback();
    // The transaction is already rolled back, so the savepoint's destructor must end without
    // throwing.
    EXPECT_NO_THROW(sp.reset());
    EXPECT_FALSE(tr->isActive());
}

TEST_F(Savepoints, AGuardRollsBackUnlessCommitted)
{
    // Ends the fixture's transaction so the guard is seen starting it.
    tr->rollback();
    {
        TransactionGuard guard(*tr);
        EXPECT_TRUE(tr->isActive());
        add(1);
    }
    // Leaving the scope without commit rolled back and ended the transaction, so nothing was
    // stored.
    EXPECT_FALSE(tr->isActive());
    EXPECT_EQ(committed(), QList<int>{});
    {
        TransactionGuard guard(*tr);
        add(2);
        guard.commit();
    }
    EXPECT_EQ(committed(), (QList<int>{2}));
}

} // namespace
