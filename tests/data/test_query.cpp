/*
 * Exercises Query against a freshly created database. Each test starts with table T holding one
 * column per supported type, a sequence G, an executable procedure NEXT_ID, a selectable procedure
 * TWICE, and a started transaction tr. Tests bind named parameters with setParam, run execute,
 * then read rows with next and value. They cover type round trips and NULLs, repeated names,
 * RETURNING, error text, visibility between transactions, what commit and close do to open
 * statements, and NUMERIC rounding. The FreshDb base supplies db, ddl and selectValue.
 */
#include "freshdb.h"

#include "data/dberror.h"
#include "data/query.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

using namespace vx::data;

class QueryTest : public FreshDb {
protected:
    void SetUp() override
    {
        FreshDb::SetUp();
        // V is VARCHAR(20), which the truncation test overflows by one character; M is the
        // NUMERIC(15,2) column the money cases check.
        ddl("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(20), C CHAR(3), S SMALLINT, B BIGINT, "
            "M NUMERIC(15,2), Q DECIMAL(18,4), D DOUBLE PRECISION, F FLOAT, DT DATE, TM TIME, TS TIMESTAMP, "
            "MEMO BLOB SUB_TYPE TEXT, OK BOOLEAN)");
        ddl("CREATE SEQUENCE G");
        // With no SUSPEND this procedure is executable: EXECUTE PROCEDURE gives one output row
        // whose values are read right after execute.
        ddl("CREATE PROCEDURE NEXT_ID RETURNS (NEW_ID INTEGER) AS BEGIN NEW_ID = NEXT VALUE FOR G; END");
        // Each SUSPEND emits a row, so selecting from TWICE(7) yields 14 and then 21.
        ddl("CREATE PROCEDURE TWICE (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X * 2; SUSPEND; Y = X * 3; SUSPEND; END");
        tr = std::make_unique<Transaction>(*db, QStringLiteral("trTrans"));
        tr->start();
    }
    void TearDown() override
    {
        // Reset first, so the transaction is gone before the base's teardown runs on the
        // connection it was built on.
        tr.reset();
        FreshDb::TearDown();
    }
    std::unique_ptr<Transaction> tr;
};

TEST_F(QueryTest, EveryTypeRoundTripsWithNulls)
{
    Query ins(*tr, QStringLiteral("INSERT INTO T (ID, V, C, S, B, M, Q, D, F, DT, TM, TS, MEMO, OK) VALUES "
                                  "(:ID, :V, :C, :S, :B, :M, :Q, :D, :F, :DT, :TM, :TS, :MEMO, :OK)"));
    const QDateTime ts(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    const QString memo = QString(5000, QLatin1Char('x')) + QStringLiteral(" ¿Qué pasó con el año? ñandú");
    ins.setParam(QStringLiteral("ID"), 1);
    ins.setParam(QStringLiteral("V"), QStringLiteral("Señor Ibáñez"));
    ins.setParam(QStringLiteral("C"), QStringLiteral("S"));
    ins.setParam(QStringLiteral("S"), -7);
    // The value is above the 32-bit range, so a BIGINT narrowed anywhere on the way would not read
    // back equal.
    ins.setParam(QStringLiteral("B"), qlonglong(9000000000LL));
    // Goes to NUMERIC(15,2) and is expected back as 1234.57, rounded to the column's scale.
    ins.setParam(QStringLiteral("M"), 1234.565);
    // Bound as text, so the decimal string must be converted to the DECIMAL(18,4) column.
    ins.setParam(QStringLiteral("Q"), QStringLiteral("0.1235"));
    ins.setParam(QStringLiteral("D"), 0.16);
    ins.setParam(QStringLiteral("F"), 2.5);
    ins.setParam(QStringLiteral("DT"), QDate(1858, 11, 17));
    ins.setParam(QStringLiteral("TM"), QTime(1, 2, 3));
    ins.setParam(QStringLiteral("TS"), ts);
    ins.setParam(QStringLiteral("MEMO"), memo);
    ins.setParam(QStringLiteral("OK"), true);
    ins.execute();
    EXPECT_EQ(ins.rowsAffected(), 1);
    // Same prepared statement, all NULL this time.
    ins.clearParams();
    // After clearParams only ID is set, so every other column of row 2 is written as NULL.
    ins.setParam(QStringLiteral("ID"), 2);
    ins.execute();

    Query sel(*tr, QStringLiteral("SELECT * FROM T ORDER BY ID"));
    sel.execute();
    // ASSERT stops the test if the first row is missing, since every later value read depends on
    // it.
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.value(QStringLiteral("V")).toString(), QStringLiteral("Señor Ibáñez"));
    EXPECT_EQ(sel.value(QStringLiteral("C")).toString(), QStringLiteral("S"));  // CHAR comes back trimmed
    EXPECT_EQ(sel.value(QStringLiteral("S")).toInt(), -7);
    EXPECT_EQ(sel.value(QStringLiteral("B")).toLongLong(), 9000000000LL);
    EXPECT_DOUBLE_EQ(sel.value(QStringLiteral("M")).toDouble(), 1234.57);
    EXPECT_DOUBLE_EQ(sel.value(QStringLiteral("Q")).toDouble(), 0.1235);
    EXPECT_DOUBLE_EQ(sel.value(QStringLiteral("D")).toDouble(), 0.16);
    EXPECT_DOUBLE_EQ(sel.value(QStringLiteral("F")).toDouble(), 2.5);
    EXPECT_EQ(sel.value(QStringLiteral("DT")).toDate(), QDate(1858, 11, 17));
    EXPECT_EQ(sel.value(QStringLiteral("TM")).toTime(), QTime(1, 2, 3));
    EXPECT_EQ(sel.value(QStringLiteral("TS")).toDateTime(), ts);
    EXPECT_EQ(sel.value(QStringLiteral("MEMO")).toString(), memo);
    EXPECT_EQ(sel.value(QStringLiteral("OK")).toBool(), true);

    // Column metadata comes from the prepared statement: charLength from VARCHAR(20), kind and
    // scale from the declared types.
    EXPECT_EQ(sel.column(sel.columnIndex(QStringLiteral("V"))).charLength, 20);
    EXPECT_EQ(sel.column(sel.columnIndex(QStringLiteral("M"))).kind, ColumnInfo::Kind::Numeric);
    EXPECT_EQ(sel.column(sel.columnIndex(QStringLiteral("M"))).scale, 2);
    EXPECT_EQ(sel.column(sel.columnIndex(QStringLiteral("MEMO"))).kind, ColumnInfo::Kind::TextBlob);

    ASSERT_TRUE(sel.next());
    // Starts at 1 to skip ID, the only column set in the second row; a NULL comes back as an
    // invalid QVariant.
    for (int i = 1; i < sel.columnCount(); ++i)
        EXPECT_FALSE(sel.value(i).isValid()) << sel.column(i).name.toStdString();
    EXPECT_FALSE(sel.next());
    // Once next has run past the last row, the cursor is no longer active.
    EXPECT_FALSE(sel.isActive());
}

TEST_F(QueryTest, AccentedTextSurvivesTheSingleByteCharacterSet)
{
    // The company databases are WIN1252; the connection speaks UTF8.
    const QString text = QStringLiteral("ñÑáéíóúÁÉÍÓÚüÜ¿¡ €");
    Query ins(*tr, QStringLiteral("INSERT INTO T (ID, V) VALUES (1, :V)"));
    ins.setParam(QStringLiteral("V"), text);
    ins.execute();
    // The text is also used as a parameter in the WHERE, so the server-side comparison must match,
    // not only the read-back.
    EXPECT_EQ(selectValue(*tr, QStringLiteral("SELECT V FROM T WHERE V = :V"), {{QStringLiteral("V"), text}}), text);
}

TEST_F(QueryTest, OneNameUsedTwiceTakesOneValue)
{
    // :X appears three times and is set once with lowercase "x", so names match case-insensitively
    // and one value feeds every occurrence.
    Query ins(*tr, QStringLiteral("INSERT INTO T (ID, S, B) VALUES (:X, :X, :X + 1)"));
    ins.setParam(QStringLiteral("x"), 5);
    ins.execute();
    // With X = 5 the row holds ID 5, S 5 and B 6, found here by reusing :ID twice.
    EXPECT_EQ(selectValue(*tr, QStringLiteral("SELECT B FROM T WHERE ID = :ID AND S = :ID"), {{QStringLiteral("ID"), 5}})
                  .toLongLong(),
              6);
    // paramNames lists each distinct name once, uppercased.
    EXPECT_EQ(ins.paramNames(), QStringList{QStringLiteral("X")});
}

TEST_F(QueryTest, ExecutableAndSelectableProcedures)
{
    Query gen(*tr, QStringLiteral("EXECUTE PROCEDURE NEXT_ID"));
    gen.execute();
    const int first = gen.value(QStringLiteral("NEW_ID")).toInt();
    // Re-executing the same statement calls the sequence again, so the id grows by one.
    gen.execute();
    EXPECT_EQ(gen.value(QStringLiteral("NEW_ID")).toInt(), first + 1);

    Query sel(*tr, QStringLiteral("SELECT Y FROM TWICE(:X)"));
    sel.setParam(QStringLiteral("X"), 7);
    sel.execute();
    QList<int> ys;
    while (sel.next())
        ys << sel.value(0).toInt();
    EXPECT_EQ(ys, (QList<int>{14, 21}));
}

TEST_F(QueryTest, ReturningGivesTheRowJustWritten)
{
    Query(*tr, QStringLiteral("INSERT INTO T (ID, S) VALUES (1, 1)")).execute();
    // S starts at 1: NULLIF(1, 0) is 1, COALESCE keeps it, plus 1 gives 2, which RETURNING makes
    // readable through value.
    Query upd(*tr, QStringLiteral("UPDATE T SET S = COALESCE(NULLIF(S, 0), 1) + 1 WHERE ID = :ID RETURNING S"));
    upd.setParam(QStringLiteral("ID"), 1);
    upd.execute();
    EXPECT_EQ(upd.value(QStringLiteral("S")).toInt(), 2);
    EXPECT_EQ(upd.rowsAffected(), 1);
}

TEST_F(QueryTest, TwoTransactionsSeeEachOthersWritesOnlyAfterCommit)
{
    Transaction other(*db, QStringLiteral("trWriteOrden"));
    other.start();
    Query(other, QStringLiteral("INSERT INTO T (ID, V) VALUES (10, 'otro')")).execute();
    const QString count = QStringLiteral("SELECT COUNT(*) FROM T");
    // The other transaction's insert is uncommitted, so tr counts no rows.
    EXPECT_EQ(selectValue(*tr, count).toInt(), 0);
    other.commit();
    // tr sees the row after the commit without restarting, so committed writes of others appear
    // mid-transaction.
    EXPECT_EQ(selectValue(*tr, count).toInt(), 1);
    EXPECT_FALSE(other.isActive());
}

TEST_F(QueryTest, BadInputIsRefusedWithASpanishMessage)
{
    Query ins(*tr, QStringLiteral("INSERT INTO T (ID, S, V) VALUES (:ID, :S, :V)"));
    // Text that is no integer fails on execute with a DbError whose text carries the Spanish
    // message.
    ins.setParam(QStringLiteral("ID"), QStringLiteral("abc"));
    try {
        ins.execute();
        FAIL() << "a text that is not a number was accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("no es un número entero válido"))) << e.what();
    }
    ins.setParam(QStringLiteral("ID"), 1);
    // Twenty-one characters overflow VARCHAR(20); the server's truncation text reaches DbError.
    ins.setParam(QStringLiteral("V"), QString(21, QLatin1Char('x')));
    try {
        ins.execute();
        FAIL() << "a text longer than the column was accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("string right truncation"))) << e.what();
    }
    // An unknown name is refused at setParam time, before any execute.
    EXPECT_THROW(ins.setParam(QStringLiteral("NOPE"), 1), DbError);
    // The statement stays usable after the failures.
    ins.setParam(QStringLiteral("V"), QStringLiteral("bien"));
    // ID is still 1 from the earlier setParam and S was never set, so the row goes in with a NULL
    // S.
    ins.execute();
    EXPECT_EQ(selectValue(*tr, QStringLiteral("SELECT V FROM T WHERE ID = 1")).toString(), QStringLiteral("bien"));
}

TEST_F(QueryTest, CommitClosesOpenCursorsAndStatementsStayPrepared)
{
    Query sel(*tr, QStringLiteral("SELECT ID FROM T"));
    sel.execute();
    EXPECT_TRUE(sel.isActive());
    // Commit closes the cursor but leaves the statement prepared, so it can run again in the
    // restarted transaction.
    tr->commit();
    EXPECT_FALSE(sel.isActive());
    EXPECT_TRUE(sel.isPrepared());
    tr->start();
    sel.execute();
    EXPECT_FALSE(sel.next());
}

TEST_F(QueryTest, ClosingTheConnectionReleasesStatementsAndTransactions)
{
    Query sel(*tr, QStringLiteral("SELECT ID FROM T"));
    sel.execute();
    // Closing the connection ends the transaction and unprepares the statement; the test expects
    // the same Query to execute again after reopening.
    db->close();
    EXPECT_FALSE(tr->isActive());
    EXPECT_FALSE(sel.isPrepared());
    db->open();
    tr->start();
    sel.execute();
    EXPECT_FALSE(sel.next());
}

// Money goes to a NUMERIC(15,2) column as the user reads it.
struct MoneyCase {
    // Can be a double, a formatted string or an integer.
    QVariant value;
    const char* stored;  // as the server casts it to text
};

// Reuses the QueryTest fixture and adds a MoneyCase parameter.
class MoneyParam : public QueryTest, public ::testing::WithParamInterface<MoneyCase> {};

TEST_P(MoneyParam, IsStoredRoundedHalfAwayFromZeroOnTheDecimal)
{
    // The same :M also feeds Q, so one parameter binds to two columns of different scale; only M
    // is checked.
    Query ins(*tr, QStringLiteral("INSERT INTO T (ID, M, Q) VALUES (1, :M, :M)"));
    ins.setParam(QStringLiteral("M"), GetParam().value);
    ins.execute();
    // Cast to text so the exact stored decimal is compared, not a double.
    EXPECT_EQ(selectValue(*tr, QStringLiteral("SELECT CAST(M AS VARCHAR(30)) FROM T WHERE ID = 1")).toString(),
              QString::fromLatin1(GetParam().stored));
}

// 1.005 is held in binary just below 1.005, yet 1.01 is expected, so rounding works on the decimal
// value, half away from zero; -1.005 gives -1.01, 1.004 gives 1.00, "1,234.565" drops the comma
// and gives 1234.57, integer 7 gives 7.00.
INSTANTIATE_TEST_SUITE_P(Cases, MoneyParam,
                         ::testing::Values(MoneyCase{1.005, "1.01"}, MoneyCase{-1.005, "-1.01"},
                                           MoneyCase{2.675, "2.68"}, MoneyCase{1.004, "1.00"},
                                           MoneyCase{1234567.895, "1234567.90"},
                                           MoneyCase{QStringLiteral("1,234.565"), "1234.57"},
                                           MoneyCase{QVariant(qlonglong(7)), "7.00"}));

TEST_F(QueryTest, AReadOnlyTransactionSeesCommittedRowsAndRefusesWrites)
{
    Transaction reader(*db, QStringLiteral("trTrans"));
    // Set before start, which is when the read-only mode takes effect.
    reader.setReadOnly(true);
    reader.start();
    Query(*tr, QStringLiteral("INSERT INTO T (ID, V) VALUES (1, 'uno')")).execute();
    tr->commit();
    // Reader began before the insert, yet sees the committed row.
    EXPECT_EQ(selectValue(reader, QStringLiteral("SELECT V FROM T WHERE ID = 1")).toString(), QStringLiteral("uno"));
    Query write(reader, QStringLiteral("UPDATE T SET V = 'dos' WHERE ID = 1"));
    EXPECT_THROW(write.execute(), DbError);
    reader.commit();
    tr->start();
    // After the refused update, the row still holds 'uno'.
    EXPECT_EQ(selectValue(*tr, QStringLiteral("SELECT V FROM T WHERE ID = 1")).toString(), QStringLiteral("uno"));
}
