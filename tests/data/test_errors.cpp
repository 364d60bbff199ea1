/*
 * Checks that errors from the data layer reach the caller with the server's message text, a
 * lock-conflict flag, the server's error codes and the number of the transaction holding a row.
 * The tests run on the FreshDb fixture, using its `dir`, `db`, `ddl` and `selectValue`.
 * connectError opens a fresh Database and hands back whatever text its DbError carries. The lock
 * tests have one transaction update a row and then make a second writer update the same row.
 * ConflictHolder runs that second test twice: once where the writer does not wait, and once where
 * a thread commits the holder while the writer waits.
 */
#include "freshdb.h"

#include "data/dberror.h"
#include "data/query.h"

#include <QElapsedTimer>
#include <chrono>
#include <ibase.h>
#include <iberror.h>
#include <thread>

using namespace vx::data;
using vx::test::TestServer;

namespace {

// Returns the text of the DbError thrown by `open()`, or an empty QString when the connection
// succeeds, so a `contains` check on a working connection fails.
QString connectError(const QString& dbString, const QString& password)
{
    Database db;
    db.setDatabaseName(dbString);
    db.addParam(QStringLiteral("user_name=SYSDBA"));
    db.addParam(QStringLiteral("password=") + password);
    try {
        db.open();
    } catch (const DbError& e) {
        return e.text();
    }
    return {};
}

} // namespace

TEST_F(FreshDb, ServerErrorTextsReachTheCaller)
{
    const QString file = dir + QStringLiteral("t.fdb");
    // The login maps these texts to its messages, so their wording matters.
    EXPECT_TRUE(connectError(TestServer::dbString(file), QStringLiteral("incorrecta"))
                    .contains(QStringLiteral("Your user name and password are not defined")));
    // The file does not exist, so the server fails on the path rather than on the login.
    EXPECT_TRUE(connectError(TestServer::dbString(dir + QStringLiteral("no-existe.fdb")), TestServer::password())
                    .contains(QStringLiteral("I/O error")));
    // Port 1 on loopback has nobody listening.
    EXPECT_TRUE(connectError(QStringLiteral("127.0.0.1/1:") + file, TestServer::password())
                    .contains(QStringLiteral("Unable to complete network request")));
}

TEST_F(FreshDb, AWriterWaitsABoundedTimeForARowAnotherHolds)
{
    ddl("CREATE TABLE F (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)");
    ddl("INSERT INTO F VALUES (-1, 1)");
    // Both transactions share `*db`, so the conflict here comes from two transactions on one
    // connection.
    Transaction a(*db, QStringLiteral("a")), b(*db, QStringLiteral("b"));
    b.setLockTimeout(2);  // the server checks timeouts about once a second
    a.start();
    b.start();
    Query(a, QStringLiteral("UPDATE F SET N = N + 1 WHERE ID = -1")).execute();
    Query ub(b, QStringLiteral("UPDATE F SET N = N + 1 WHERE ID = -1"));
    QElapsedTimer waited;
    waited.start();
    try {
        ub.execute();
        // FAIL returns from the test at once, which skips the commit and rollback below when the
        // update wrongly succeeds.
        FAIL() << "the second writer did not fail";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isLockConflict()) << e.what();
    }
    // The bound only shows the writer waited instead of failing at once; it sits below the 2 s
    // timeout because the server checks timeouts coarsely.
    EXPECT_GE(waited.elapsed(), 900) << "returned after " << waited.elapsed() << " ms";
    a.commit();
    b.rollback();
}

// A conflict names the transaction that holds the row, whether the writer
// did not wait or its wait ended with the holder's commit.
class ConflictHolder : public FreshDb, public ::testing::WithParamInterface<bool> {};

TEST_P(ConflictHolder, TheErrorCarriesTheServersCodesAndTheHoldersNumber)
{
    const bool holderCommits = GetParam();
    ddl("CREATE TABLE F (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)");
    ddl("INSERT INTO F VALUES (-1, 1)");
    // Another workstation: a connection of its own.
    vx::data::Database other;
    other.setDatabaseName(db->databaseName());
    other.addParam(QStringLiteral("user_name=SYSDBA"));
    other.addParam(QStringLiteral("password=") + TestServer::password());
    other.open();
    Transaction holder(other, QStringLiteral("holder")), writer(*db, QStringLiteral("writer"));
    // With 0 the writer fails at once; 10 s leaves ample room for the holder's commit 300 ms
    // later, so the wait ends by that commit and not by the timeout.
    writer.setLockTimeout(holderCommits ? 10 : 0);
    holder.start();
    writer.start();
    // Read inside the holder before its update, so this is the number the conflict should name.
    const qint64 holderId = selectValue(holder, QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE")).toLongLong();
    Query(holder, QStringLiteral("UPDATE F SET N = N + 1 WHERE ID = -1")).execute();
    std::thread ends;
    if (holderCommits)
        ends = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            holder.commit();
        });
    try {
        Query(writer, QStringLiteral("UPDATE F SET N = N + 1 WHERE ID = -1")).execute();
        // ADD_FAILURE lets the test continue, so the cleanup after the catch still runs.
        ADD_FAILURE() << "the second writer did not fail";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isLockConflict()) << e.what();
        EXPECT_TRUE(e.hasCode(isc_update_conflict)) << e.what();
        EXPECT_EQ(e.concurrentTransaction(), holderId) << e.what();
    }
    // A joinable thread means the holder was committed there; otherwise the holder is still open
    // and is rolled back.
    if (ends.joinable())
        ends.join();
    else
        holder.rollback();
    writer.rollback();
}

// The name generator turns the parameter into the suffixes Committed and NoWait.
INSTANTIATE_TEST_SUITE_P(Holder, ConflictHolder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Committed" : "NoWait"; });
