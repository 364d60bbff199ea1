#include "freshdb.h"

#include "data/dberror.h"
#include "data/query.h"

#include <QElapsedTimer>

using namespace vx::data;
using vx::test::TestServer;

namespace {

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
        FAIL() << "the second writer did not fail";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isLockConflict()) << e.what();
    }
    EXPECT_GE(waited.elapsed(), 900) << "returned after " << waited.elapsed() << " ms";
    a.commit();
    b.rollback();
}
