/*
 * Tests DataSet against a fresh database covering these areas: master-detail following; posting
 * new and edited rows with defaults and re-reads; handlers that refuse; server errors; sorting and
 * filtering; memo columns; rows changed or held by another transaction; a guard against saving
 * over another workstation's values; block-by-block fetching; and text checks made before the
 * server. The fixture builds an orders table and a lines table whose trigger stamps every write.
 * It opens one transaction and binds both data sets to it, the lines set following the orders set
 * through :ORDEN_ID. Tests open the orders before the lines and check stored results through the
 * same transaction.
 */
#include "freshdb.h"
#include "sqlrecorder.h"

#include "data/dataset.h"
#include "data/dberror.h"
#include "data/query.h"

#include <QSignalSpy>
#include <functional>

using namespace vx::data;

// An order and its lines, as the editor's data sets use them.
class DataSetTest : public FreshDb {
protected:
    void SetUp() override
    {
        FreshDb::SetUp();
        ddl("CREATE TABLE ORDENES (ORDEN_ID INTEGER NOT NULL PRIMARY KEY, CLIENTE VARCHAR(30), FOLIO NUMERIC(15,0))");
        ddl("CREATE TABLE LINEAS (SERVICIO_ID INTEGER NOT NULL PRIMARY KEY, ORDEN_ID INTEGER, NOMBRE VARCHAR(10), "
            "GEN_COT CHAR(1), IMPORTE NUMERIC(15,2), STAMP TIMESTAMP)");
        // The trigger writes a fixed STAMP on every insert and update, so finding that date shows
        // a post re-read the row from the server.
        ddl("CREATE TRIGGER LINEAS_STAMP FOR LINEAS BEFORE INSERT OR UPDATE AS BEGIN NEW.STAMP = '2020-01-02 03:04:05'; END");
        // Customers Zoe, Ángel and beto give a sort both an accent and a lower-case name. Their
        // folios 3, 1, 2 are out of ORDEN_ID order.
        ddl("INSERT INTO ORDENES VALUES (1, 'Zoe', 3)");
        ddl("INSERT INTO ORDENES VALUES (2, 'Ángel', 1)");
        ddl("INSERT INTO ORDENES VALUES (3, 'beto', 2)");
        ddl("INSERT INTO LINEAS (SERVICIO_ID, ORDEN_ID, NOMBRE, GEN_COT) VALUES (10, 1, 'a', 'N')");
        ddl("INSERT INTO LINEAS (SERVICIO_ID, ORDEN_ID, NOMBRE, GEN_COT) VALUES (11, 1, 'b', 'S')");
        ddl("INSERT INTO LINEAS (SERVICIO_ID, ORDEN_ID, NOMBRE, GEN_COT) VALUES (20, 2, 'c', 'N')");
        tr = std::make_unique<Transaction>(*db, QStringLiteral("trWriteOrden"));
        tr->start();

        orders = std::make_unique<DataSet>(QStringLiteral("dsOrdenes"));
        orders->setTransaction(tr.get());
        orders->setSelectSql(QStringLiteral("SELECT * FROM ORDENES ORDER BY ORDEN_ID"));

        lines = std::make_unique<DataSet>(QStringLiteral("dsServicios"));
        lines->setTransaction(tr.get());
        // The master link fills :ORDEN_ID of the lines' select from the orders' current row.
        lines->setMaster(orders.get());
        lines->setSelectSql(QStringLiteral("SELECT * FROM LINEAS WHERE ORDEN_ID = :ORDEN_ID ORDER BY SERVICIO_ID"));
        lines->setInsertSql(QStringLiteral("INSERT INTO LINEAS (SERVICIO_ID, ORDEN_ID, NOMBRE, GEN_COT, IMPORTE) "
                                           "VALUES (:SERVICIO_ID, :ORDEN_ID, :NOMBRE, :GEN_COT, :IMPORTE)"));
        // The update and delete find the row by :OLD_SERVICIO_ID, the key as it was read, so a
        // changed key still reaches the stored row.
        lines->setUpdateSql(QStringLiteral("UPDATE LINEAS SET SERVICIO_ID = :SERVICIO_ID, NOMBRE = :NOMBRE, "
                                           "IMPORTE = :IMPORTE WHERE SERVICIO_ID = :OLD_SERVICIO_ID"));
        lines->setDeleteSql(QStringLiteral("DELETE FROM LINEAS WHERE SERVICIO_ID = :OLD_SERVICIO_ID"));
        // After a post the row is read again by its key, bringing back what the trigger wrote.
        lines->setRefreshSql(QStringLiteral("SELECT * FROM LINEAS WHERE SERVICIO_ID = :SERVICIO_ID"));
        // Every new line gets GEN_COT N unless a value is set.
        lines->setDefault(QStringLiteral("GEN_COT"), QStringLiteral("N"));
    }
    void TearDown() override
    {
        // The data sets go before the transaction they point to, and all three before FreshDb's
        // own tear-down.
        lines.reset();
        orders.reset();
        tr.reset();
        FreshDb::TearDown();
    }
    int count(const char* where)
    {
        vx::test::OwnSql own;
        // Reads through the test's transaction, so the data sets' uncommitted posts are counted.
        return selectValue(*tr, QStringLiteral("SELECT COUNT(*) FROM LINEAS WHERE ") + QString::fromUtf8(where)).toInt();
    }

    std::unique_ptr<Transaction> tr;
    std::unique_ptr<DataSet> orders, lines;
};

TEST_F(DataSetTest, DetailFollowsTheMastersCurrentRow)
{
    orders->open();
    lines->open();
    EXPECT_EQ(lines->rowCount(), 2);
    orders->next();
    // Moving to order 2 re-reads the lines: one, named c.
    EXPECT_EQ(lines->rowCount(), 1);
    EXPECT_EQ(lines->value(QStringLiteral("NOMBRE")).toString(), QStringLiteral("c"));
    orders->next();
    // Order 3 has no lines, so the set is empty and the current row is -1.
    EXPECT_TRUE(lines->isEmpty());
    EXPECT_EQ(lines->currentRow(), -1);
}

TEST_F(DataSetTest, NewRowGetsDefaultsAtOnceAndPostStoresAndReReads)
{
    orders->open();
    lines->open();
    QString seenAtCreation;
    lines->onNewRecord = [&](DataSet& ds) { seenAtCreation = ds.value(QStringLiteral("GEN_COT")).toString(); };
    lines->append();
    // The default is already in the row when onNewRecord runs, before any value is set.
    EXPECT_EQ(seenAtCreation, QStringLiteral("N"));
    EXPECT_EQ(lines->rowCount(), 3);
    lines->setValue(QStringLiteral("SERVICIO_ID"), 12);
    lines->setValue(QStringLiteral("ORDEN_ID"), 1);
    lines->setValue(QStringLiteral("NOMBRE"), QString());  // empty text is stored as NULL
    // Typed text accepts a comma group separator, so "1,250.50" becomes 1250.50.
    lines->setText(QStringLiteral("IMPORTE"), QStringLiteral("1,250.50"));
    ASSERT_TRUE(lines->post());
    EXPECT_EQ(lines->state(), DataSet::State::Browse);
    // The empty text went in as NULL, and GEN_COT as the default N.
    EXPECT_EQ(count("SERVICIO_ID = 12 AND NOMBRE IS NULL AND GEN_COT = 'N' AND IMPORTE = 1250.50"), 1);
    // The re-read brought back what the trigger wrote.
    EXPECT_EQ(lines->value(QStringLiteral("STAMP")).toDateTime().date(), QDate(2020, 1, 2));
    // Without a format, the number shows without trailing zeros as 1250.5; with "#,##0.00", it
    // shows 1,250.50.
    EXPECT_EQ(lines->displayText(QStringLiteral("IMPORTE")), QStringLiteral("1250.5"));
    lines->setDisplayFormat(QStringLiteral("IMPORTE"), QStringLiteral("#,##0.00"));
    EXPECT_EQ(lines->displayText(QStringLiteral("IMPORTE")), QStringLiteral("1,250.50"));
}

TEST_F(DataSetTest, UpdateUsesTheOldKeyEvenWhenTheKeyChanges)
{
    orders->open();
    lines->open();
    lines->setValue(QStringLiteral("SERVICIO_ID"), 99);
    lines->setValue(QStringLiteral("NOMBRE"), QStringLiteral("nuevo"));
    ASSERT_TRUE(lines->post());
    EXPECT_EQ(count("SERVICIO_ID = 99 AND NOMBRE = 'nuevo'"), 1);
    EXPECT_EQ(count("SERVICIO_ID = 10"), 0);
}

TEST_F(DataSetTest, RefusingHandlersLeaveTheRowAsItWas)
{
    orders->open();
    lines->open();
    lines->beforePost = [](DataSet& ds) { return ds.value(QStringLiteral("GEN_COT")).toString() != QStringLiteral("S"); };
    lines->beforeDelete = lines->beforePost;
    lines->next();  // the line already quoted
    lines->setValue(QStringLiteral("NOMBRE"), QStringLiteral("cambio"));
    // A refused post returns false instead of throwing, and leaves the row in Edit with the typed
    // value.
    EXPECT_FALSE(lines->post());
    EXPECT_EQ(lines->state(), DataSet::State::Edit);
    EXPECT_EQ(lines->value(QStringLiteral("NOMBRE")).toString(), QStringLiteral("cambio"));
    lines->cancel();
    EXPECT_EQ(lines->value(QStringLiteral("NOMBRE")).toString(), QStringLiteral("b"));
    EXPECT_FALSE(lines->remove());
    EXPECT_EQ(count("SERVICIO_ID = 11 AND NOMBRE = 'b'"), 1);

    lines->first();
    EXPECT_TRUE(lines->remove());
    EXPECT_EQ(count("SERVICIO_ID = 10"), 0);
    EXPECT_EQ(lines->rowCount(), 1);
}

TEST_F(DataSetTest, ServerErrorOnPostKeepsWhatWasTyped)
{
    orders->open();
    lines->open();
    lines->append();
    lines->setValue(QStringLiteral("SERVICIO_ID"), 10);  // duplicate key
    lines->setValue(QStringLiteral("NOMBRE"), QStringLiteral("tecleado"));
    // The server's duplicate-key error is thrown as DbError. The row stays in Insert with what was
    // typed, and with a new key the same row posts.
    EXPECT_THROW(lines->post(), DbError);
    EXPECT_EQ(lines->state(), DataSet::State::Insert);
    EXPECT_EQ(lines->value(QStringLiteral("NOMBRE")).toString(), QStringLiteral("tecleado"));
    lines->setValue(QStringLiteral("SERVICIO_ID"), 13);
    EXPECT_TRUE(lines->post());
}

TEST_F(DataSetTest, CancelOfANewRowRemovesIt)
{
    orders->open();
    lines->open();
    lines->append();
    EXPECT_EQ(lines->rowCount(), 3);
    // Cancelling an appended row removes it, leaving the two stored lines.
    lines->cancel();
    EXPECT_EQ(lines->rowCount(), 2);
    EXPECT_EQ(lines->state(), DataSet::State::Browse);
}

TEST_F(DataSetTest, SortKeepsTheCurrentRecordAndUsesSpanishOrder)
{
    orders->open();
    // beto (ID 3) is current before the sort and must stay current after the sort moves it.
    orders->locate(QStringLiteral("ORDEN_ID"), 3);
    orders->sort(QStringLiteral("CLIENTE"), true);
    // Spanish collation: accents and case do not push a name to the end.
    const int cliente = orders->columnIndex(QStringLiteral("CLIENTE"));
    // Ascending by Spanish collation gives Ángel, beto, Zoe; comparing code points would give Zoe,
    // beto, Ángel.
    EXPECT_EQ(orders->value(0, cliente).toString(), QStringLiteral("Ángel"));
    EXPECT_EQ(orders->value(1, cliente).toString(), QStringLiteral("beto"));
    EXPECT_EQ(orders->value(QStringLiteral("ORDEN_ID")).toInt(), 3);
    // Descending by FOLIO gives 3, 2, 1.
    orders->sort(QStringLiteral("FOLIO"), false);
    const int folio = orders->columnIndex(QStringLiteral("FOLIO"));
    EXPECT_EQ(orders->value(0, folio).toInt(), 3);
    EXPECT_EQ(orders->value(2, folio).toInt(), 1);
}

TEST_F(DataSetTest, ReReadSeesCommittedChangesAndFilterWorksOnFetchedRows)
{
    orders->open();
    // The spy counts rowsReset, which the re-read must emit at least once.
    QSignalSpy reset(orders.get(), &DataSet::rowsReset);
    Transaction other(*db, QStringLiteral("otra"));
    other.start();
    // Another transaction commits a fourth order before reopen, which must then show 4 rows.
    Query(other, QStringLiteral("INSERT INTO ORDENES VALUES (4, 'Ñoño', 4)")).execute();
    other.commit();
    orders->reopen();
    EXPECT_EQ(orders->rowCount(), 4);
    EXPECT_GE(reset.count(), 1);
    const int col = orders->columnIndex(QStringLiteral("CLIENTE"));
    // The filter works on rows already read. Only beto starts with a lower-case b, and his row is
    // then current.
    orders->setRowFilter([col](const DataSet& ds, int row) { return ds.value(row, col).toString().startsWith(QLatin1Char('b')); });
    EXPECT_EQ(orders->rowCount(), 1);
    EXPECT_EQ(orders->value(QStringLiteral("ORDEN_ID")).toInt(), 3);
    // Clearing the filter shows all four again. locate finds Ñoño and returns false for an absent
    // name.
    orders->clearRowFilter();
    EXPECT_EQ(orders->rowCount(), 4);
    EXPECT_TRUE(orders->locate(QStringLiteral("CLIENTE"), QStringLiteral("Ñoño")));
    EXPECT_FALSE(orders->locate(QStringLiteral("CLIENTE"), QStringLiteral("nadie")));
}

TEST_F(DataSetTest, TypedTextIsCheckedAgainstTheColumn)
{
    orders->open();
    lines->open();
    // Text that is not a number is refused with DbError, and so is text longer than NOMBRE's 10
    // characters ("demasiado largo" has 15).
    EXPECT_THROW(lines->setText(QStringLiteral("IMPORTE"), QStringLiteral("doce")), DbError);
    EXPECT_THROW(lines->setText(QStringLiteral("NOMBRE"), QStringLiteral("demasiado largo")), DbError);
    EXPECT_EQ(lines->column(QStringLiteral("NOMBRE")).charLength, 10);
}

// What the user reads when a typed text does not fit its column's type.
TEST_F(DataSetTest, ARefusedTextIsToldInTheColumnsOwnWords)
{
    // One column per type a typed text is parsed into; only ID is filled.
    ddl("CREATE TABLE TIPOS (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER, X NUMERIC(15,2), D DATE, H TIME, "
        "S TIMESTAMP)");
    ddl("INSERT INTO TIPOS (ID) VALUES (1)");
    DataSet ds(QStringLiteral("dsTipos"));
    ds.setTransaction(tr.get());
    ds.setSelectSql(QStringLiteral("SELECT * FROM TIPOS"));
    ds.open();
    struct Case {
        const char* column;
        const char* text;
        const char* message;
    };
    // Each refused text is quoted in its message. The wording follows the column's type: whole
    // number, number, date, time, or date and time.
    const Case cases[] = {
        {"N", "1.5", "\"1.5\" no es un número entero válido."},
        {"X", "doce", "\"doce\" no es un número válido."},
        {"D", "31.02.2024", "\"31.02.2024\" no es una fecha válida."},
        {"H", "0130", "\"0130\" no es una hora válida."},
        {"S", "ayer", "\"ayer\" no es una fecha y hora válidas."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        try {
            ds.setText(QString::fromLatin1(c.column), QString::fromUtf8(c.text));
            // Reaching this line means the text was taken, which fails the case.
            ADD_FAILURE() << "taken";
        } catch (const DbError& e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.message));
        }
    }
}

TEST_F(DataSetTest, MemoColumnsAreReadWhenAskedForAndSurviveAnEdit)
{
    ddl("CREATE TABLE NOTAS (ID INTEGER NOT NULL PRIMARY KEY, TEXTO BLOB SUB_TYPE TEXT, N INTEGER)");
    ddl("INSERT INTO NOTAS VALUES (1, 'Revisión de frenos', 1)");
    ddl("INSERT INTO NOTAS VALUES (2, 'Afinación mayor', 2)");
    DataSet notes(QStringLiteral("dsNotas"));
    notes.setTransaction(tr.get());
    notes.setSelectSql(QStringLiteral("SELECT * FROM NOTAS ORDER BY ID"));
    notes.setUpdateSql(QStringLiteral("UPDATE NOTAS SET TEXTO = :TEXTO, N = :N WHERE ID = :OLD_ID"));
    notes.open();
    EXPECT_EQ(notes.value(QStringLiteral("TEXTO")).toString(), QStringLiteral("Revisión de frenos"));
    // Sorting by the memo compares its text, so Afinación mayor (ID 2) comes first.
    notes.sort(QStringLiteral("TEXTO"), true);
    EXPECT_EQ(notes.displayText(0, notes.columnIndex(QStringLiteral("TEXTO"))), QStringLiteral("Afinación mayor"));
    notes.setCurrentRow(1);
    // Row 1 after the sort is ID 1. Only N changes, but the update also writes TEXTO back, which
    // must still hold the original memo.
    notes.setValue(QStringLiteral("N"), 7);  // the memo goes back unchanged
    ASSERT_TRUE(notes.post());
    EXPECT_EQ(selectValue(*tr, QStringLiteral("SELECT TEXTO FROM NOTAS WHERE ID = 1")).toString(),
              QStringLiteral("Revisión de frenos"));
    EXPECT_EQ(selectValue(*tr, QStringLiteral("SELECT N FROM NOTAS WHERE ID = 1")).toInt(), 7);
}

TEST_F(DataSetTest, FindRowLooksWithoutMoving)
{
    orders->open();
    // findRow returns the row index without moving the current row from 0; a missing value or an
    // unknown column gives -1.
    EXPECT_EQ(orders->findRow(QStringLiteral("CLIENTE"), QStringLiteral("beto")), 2);
    EXPECT_EQ(orders->findRow(QStringLiteral("ORDEN_ID"), qlonglong(2)), 1);  // numbers compare as numbers
    EXPECT_EQ(orders->findRow(QStringLiteral("CLIENTE"), QStringLiteral("nadie")), -1);
    EXPECT_EQ(orders->findRow(QStringLiteral("NO_EXISTE"), 1), -1);
    EXPECT_EQ(orders->currentRow(), 0);
}

// What another workstation did to line 10 while this one had it on screen.
struct OtherStation {
    const char* name;
    const char* sql;
};

class RowGoneElsewhere : public DataSetTest, public ::testing::WithParamInterface<OtherStation> {};

TEST_P(RowGoneElsewhere, SavingTheEditIsRefusedAndKeepsWhatWasTyped)
{
    orders->open();
    lines->open();
    lines->setValue(QStringLiteral("NOMBRE"), QStringLiteral("tecleado"));
    ddl(GetParam().sql);
    try {
        // The update looks for the old key 10 and changes no row. That must be thrown as DbError
        // naming another workstation, not reported as saved.
        lines->post();
        FAIL() << "a save that changed no row was reported as done";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("otra estación de trabajo"))) << e.what();
    }
    EXPECT_EQ(lines->state(), DataSet::State::Edit);
    EXPECT_EQ(lines->value(QStringLiteral("NOMBRE")).toString(), QStringLiteral("tecleado"));
    // Nothing typed reached the table, and cancel brings back the name as it was read, a.
    EXPECT_EQ(count("NOMBRE = 'tecleado'"), 0);
    lines->cancel();
    EXPECT_EQ(lines->value(QStringLiteral("NOMBRE")).toString(), QStringLiteral("a"));
}

TEST_P(RowGoneElsewhere, DeletingIsRefusedAndTheRowStaysShown)
{
    orders->open();
    lines->open();
    ddl(GetParam().sql);
    try {
        // The delete also matches no row; the line stays shown, with ID 10 current.
        lines->remove();
        FAIL() << "a delete that removed no row was reported as done";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("otra estación de trabajo"))) << e.what();
    }
    EXPECT_EQ(lines->rowCount(), 2);
    EXPECT_EQ(lines->value(QStringLiteral("SERVICIO_ID")).toInt(), 10);
}

INSTANTIATE_TEST_SUITE_P(Stations, RowGoneElsewhere,
                         ::testing::Values(OtherStation{"deleted", "DELETE FROM LINEAS WHERE SERVICIO_ID = 10"},
                                           OtherStation{"rekeyed", "UPDATE LINEAS SET SERVICIO_ID = 12 WHERE SERVICIO_ID = 10"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another workstation holds line 10 in a transaction it has not ended.
TEST_F(DataSetTest, ALineAnotherWorkstationHoldsIsToldInSpanishAndWhatWasTypedStays)
{
    // The lock timeout is set between commit and start, so the restarted transaction gives up on a
    // held row after 1 second.
    tr->commit();
    tr->setLockTimeout(1);
    tr->start();
    orders->open();
    lines->open();
    Transaction other(*db, QStringLiteral("otra"));
    other.start();
    Query(other, QStringLiteral("UPDATE LINEAS SET IMPORTE = 5 WHERE SERVICIO_ID = 10")).execute();

    // Each refusal keeps the server's codes under the Spanish words.
    const auto refused = [](const std::function<void()>& act, const QString& words) {
        try {
            act();
            ADD_FAILURE() << "reported as done: " << words.toStdString();
        } catch (const DbError& e) {
            // The message must begin with the Spanish words while the error still reports a lock
            // conflict through its codes.
            EXPECT_TRUE(e.text().startsWith(words)) << e.what();
            EXPECT_TRUE(e.isLockConflict());
        }
    };
    lines->setValue(QStringLiteral("NOMBRE"), QStringLiteral("tecleado"));
    refused([&] { lines->post(); },
            QStringLiteral("No se guardaron los cambios: otra estación de trabajo está modificando este registro"));
    // After the refused post the row stays in Edit with the typed name; cancel leaves Edit before
    // the delete is tried.
    EXPECT_EQ(lines->state(), DataSet::State::Edit);
    EXPECT_EQ(lines->value(QStringLiteral("NOMBRE")).toString(), QStringLiteral("tecleado"));
    lines->cancel();
    refused([&] { lines->remove(); },
            QStringLiteral("No se borró el registro: otra estación de trabajo lo está modificando"));
    EXPECT_EQ(lines->rowCount(), 2);

    // Once the other workstation is done, the same edit goes through.
    other.rollback();
    lines->setValue(QStringLiteral("NOMBRE"), QStringLiteral("tecleado"));
    EXPECT_TRUE(lines->post());
    EXPECT_EQ(count("NOMBRE = 'tecleado'"), 1);
}

// Line 10 changed after this workstation read it, then its name is typed
// and saved with the guard on.
struct StoredMeanwhile {
    const char* name;
    bool ownTransaction;  // the change is this transaction's, not committed
    const char* change;
    const char* refusedNaming;  // nullptr: the save goes through
    const char* storedAfterFirstSave;
    const char* storedAtTheEnd;
};

class GuardedSave : public DataSetTest, public ::testing::WithParamInterface<StoredMeanwhile> {};

TEST_P(GuardedSave, RefusesOnlyWhatWouldPutBackAnotherWorkstationsValues)
{
    const StoredMeanwhile& c = GetParam();
    lines->setGuardStoredChanges(true);
    orders->open();
    lines->open();
    // The change is made either in the data sets' own transaction, uncommitted, or by another one
    // through ddl, after the lines were read.
    if (c.ownTransaction)
        Query(*tr, QString::fromUtf8(c.change)).execute();
    else
        ddl(c.change);
    lines->setValue(QStringLiteral("NOMBRE"), QStringLiteral("tecleado"));
    const auto storedNow = [&] {
        vx::test::OwnSql own;
        // Joins name, amount (0 when NULL) and flag into one text, e.g. a|7.00|N.
        return selectValue(*tr, QStringLiteral("SELECT NOMBRE || '|' || COALESCE(IMPORTE, 0) || '|' || GEN_COT "
                                               "FROM LINEAS WHERE SERVICIO_ID = 10"))
            .toString();
    };
    if (c.refusedNaming) {
        try {
            lines->post();
            FAIL() << "a save over another workstation's values went through";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("No se guardaron los cambios: otra estación de trabajo "
                                                           "guardó cambios en este registro")))
                << e.what();
            // The message also names the column the other side changed, e.g. (importe).
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.refusedNaming))) << e.what();
        }
        EXPECT_EQ(lines->state(), DataSet::State::Edit);
        EXPECT_EQ(lines->value(QStringLiteral("NOMBRE")).toString(), QStringLiteral("tecleado"));
        EXPECT_EQ(storedNow(), QString::fromUtf8(c.storedAfterFirstSave));
    }
    // Saved (again): what was typed joins what the other side stored.
    ASSERT_TRUE(lines->post());
    EXPECT_EQ(storedNow(), QString::fromUtf8(c.storedAtTheEnd));
}

// Another workstation's amount is refused once, then kept: tecleado|7.00|N. The transaction's own
// amount is not another's, so it saves at once. GEN_COT is not written by the update, so
// tecleado|0.00|S also saves at once.
INSTANTIATE_TEST_SUITE_P(
    Changes, GuardedSave,
    ::testing::Values(
        StoredMeanwhile{"anotherWorkstationsAmount", false, "UPDATE LINEAS SET IMPORTE = 7 WHERE SERVICIO_ID = 10",
                        "(importe)", "a|7.00|N", "tecleado|7.00|N"},
        StoredMeanwhile{"thisTransactionsOwnAmount", true, "UPDATE LINEAS SET IMPORTE = 7 WHERE SERVICIO_ID = 10",
                        nullptr, "", "tecleado|7.00|N"},
        // A column the save does not write cannot be put back.
        StoredMeanwhile{"aColumnTheSaveLeavesAlone", false, "UPDATE LINEAS SET GEN_COT = 'S' WHERE SERVICIO_ID = 10",
                        nullptr, "", "tecleado|0.00|S"}),
    [](const auto& info) { return std::string(info.param.name); });

// The order's statement joins its customer's address, so the key's name
// comes twice, and the joined copy is empty for a customer without one: the
// row keeps its own value after each save, and the guard sees no change by
// others in it.
TEST_F(DataSetTest, AColumnNamedTwiceKeepsTheRowsOwnValueThroughEverySave)
{
    const QString select = QStringLiteral("SELECT O.*, L.* FROM ORDENES O LEFT JOIN LINEAS L ON "
                                          "(L.ORDEN_ID = O.ORDEN_ID AND L.GEN_COT = 'S') WHERE O.ORDEN_ID = :ORDEN_ID");
    for (const int id : {3, 1}) {  // without and with a joined row
        DataSet ds(QStringLiteral("dsOrden"));
        ds.setTransaction(tr.get());
        ds.setSelectSql(select);
        // The refresh uses the same joined select, so each re-read brings both ORDEN_ID columns
        // back.
        ds.setRefreshSql(select);
        ds.setUpdateSql(QStringLiteral("UPDATE ORDENES SET CLIENTE = :CLIENTE WHERE ORDEN_ID = :OLD_ORDEN_ID"));
        ds.setGuardStoredChanges(true);
        ds.setParam(QStringLiteral("ORDEN_ID"), id);
        ds.open();
        // Two saves in a row: the second is guarded against what the first save's re-read left in
        // the row.
        for (const char* name : {"Beto", "Roberto"}) {
            ds.setValue(QStringLiteral("CLIENTE"), QString::fromUtf8(name));
            ASSERT_TRUE(ds.post()) << id << " " << name;
            // ORDEN_ID must stay the order's own id after every save, not the joined copy's NULL.
            EXPECT_EQ(ds.value(QStringLiteral("ORDEN_ID")).toInt(), id) << name;
        }
        vx::test::OwnSql own;
        EXPECT_EQ(selectValue(*tr, QStringLiteral("SELECT CLIENTE FROM ORDENES WHERE ORDEN_ID = %1").arg(id)).toString(),
                  QStringLiteral("Roberto"));
    }
}

TEST_F(DataSetTest, ANewRowWhoseReReadFailsIsNotStoredTwice)
{
    // The re-read divides by IMPORTE - 13: it fails for 13 only.
    lines->setRefreshSql(QStringLiteral("SELECT L.*, 1 / (L.IMPORTE - 13) AS X FROM LINEAS L WHERE SERVICIO_ID = :SERVICIO_ID"));
    orders->open();
    lines->open();
    lines->append();
    lines->setValue(QStringLiteral("SERVICIO_ID"), 30);
    lines->setValue(QStringLiteral("NOMBRE"), QStringLiteral("nueva"));
    // IMPORTE 13 makes the re-read divide by zero after the insert has already run.
    lines->setValue(QStringLiteral("IMPORTE"), 13);
    EXPECT_THROW(lines->post(), DbError);
    EXPECT_TRUE(lines->isEditing());
    EXPECT_EQ(lines->value(QStringLiteral("NOMBRE")).toString(), QStringLiteral("nueva"));
    // The post threw, yet the row is stored once, and the set stays editing with what was typed.
    EXPECT_EQ(count("SERVICIO_ID = 30"), 1);
    lines->setValue(QStringLiteral("IMPORTE"), 14);
    // The second post, with 14, must update the stored row rather than insert it again: still one
    // row, now with amount 14. This time the re-read works and brings the trigger's stamp.
    EXPECT_TRUE(lines->post());
    EXPECT_EQ(count("SERVICIO_ID = 30"), 1);
    EXPECT_EQ(count("SERVICIO_ID = 30 AND IMPORTE = 14"), 1);
    EXPECT_EQ(lines->rowCount(), 3);
    EXPECT_EQ(lines->value(QStringLiteral("STAMP")).toDateTime().date(), QDate(2020, 1, 2));
}

// A list read block by block: 250 orders, 20 rows a block.
class OnDemand : public DataSetTest {
protected:
    void SetUp() override
    {
        DataSetTest::SetUp();
        ddl("CREATE TABLE MUCHAS (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE VARCHAR(20))");
        // Names run from Cliente 000 to 249 in a scrambled order. Because 7 and 250 share no
        // factor, MOD(I*7, 250) takes each value once; ID 250 gets 000 and ID 1 gets 007.
        ddl("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 250) DO BEGIN "
            "INSERT INTO MUCHAS VALUES (:I, 'Cliente ' || LPAD(MOD(:I * 7, 250), 3, '0')); I = I + 1; END END");
        list.setTransaction(tr.get());
        list.setSelectSql(QStringLiteral("SELECT * FROM MUCHAS ORDER BY ID"));
        // Rows are read 20 at a time.
        list.setFetchBlock(20);
    }
    int id(int row) { return list.value(row, list.columnIndex(QStringLiteral("ID"))).toInt(); }

    DataSet list{QStringLiteral("dsOSPrincipal")};
};

TEST_F(OnDemand, OpensWithOneBlockAndFetchesTheNextWhenAsked)
{
    QSignalSpy fetched(&list, &DataSet::rowsFetched);
    list.open();
    EXPECT_EQ(list.rowCount(), 20);
    EXPECT_TRUE(list.canFetchMore());
    list.fetchMore();
    ASSERT_EQ(fetched.count(), 1);
    // rowsFetched carries the first and last new rows, 20 and 39; row 39 is ID 40.
    EXPECT_EQ(fetched[0][0].toInt(), 20);
    EXPECT_EQ(fetched[0][1].toInt(), 39);
    EXPECT_EQ(id(39), 40);
    // recordCount reads every remaining row to count them, after which there is nothing more to
    // fetch.
    EXPECT_EQ(list.recordCount(), 250);
    EXPECT_FALSE(list.canFetchMore());
    EXPECT_EQ(id(249), 250);
}

// Whatever needs every row sees every row, though only one block was read.
struct EveryRowCase {
    const char* name;
    std::function<void(DataSet&)> act;
    int rows;        // shown afterwards
    int currentId;   // ID of the current row afterwards
};

class NeedsEveryRow : public OnDemand, public ::testing::WithParamInterface<EveryRowCase> {};

TEST_P(NeedsEveryRow, FetchesTheRestFirst)
{
    list.open();
    ASSERT_EQ(list.rowCount(), 20);
    GetParam().act(list);
    EXPECT_EQ(list.rowCount(), GetParam().rows);
    EXPECT_EQ(list.value(QStringLiteral("ID")).toInt(), GetParam().currentId);
}

// Descending by ID puts 250 first, and by CLIENTE ID 250 comes first with Cliente 000. The filter
// keeps IDs 50, 100, 150, 200 and 250. Locating 240 reads blocks up to row 239, leaving 240 rows.
// A missing ID reads everything and leaves ID 1 current. Moving past row 19 reads one more block,
// for 40 rows. After a commit, all 250 rows are there.
INSTANTIATE_TEST_SUITE_P(
    Operations, NeedsEveryRow,
    ::testing::Values(
        EveryRowCase{"SortDescending", [](DataSet& ds) { ds.sort(QStringLiteral("ID"), false); ds.first(); }, 250, 250},
        EveryRowCase{"SortByText",
                     [](DataSet& ds) { ds.sort(QStringLiteral("CLIENTE"), true); ds.first(); }, 250, 250},
        EveryRowCase{"Filter",
                     [](DataSet& ds) {
                         ds.setRowFilter([](const DataSet& d, int row) {
                             return d.value(row, d.columnIndex(QStringLiteral("ID"))).toInt() % 50 == 0;
                         });
                         ds.last();
                     },
                     5, 250},
        EveryRowCase{"Locate", [](DataSet& ds) { EXPECT_TRUE(ds.locate(QStringLiteral("ID"), 240)); }, 240, 240},
        EveryRowCase{"LocateMissing", [](DataSet& ds) { EXPECT_FALSE(ds.locate(QStringLiteral("ID"), 999)); }, 250, 1},
        EveryRowCase{"Last", [](DataSet& ds) { ds.last(); }, 250, 250},
        EveryRowCase{"NextPastTheBlock",
                     [](DataSet& ds) {
                         while (ds.currentRow() < 19)
                             ds.next();
                         EXPECT_TRUE(ds.next());
                     },
                     40, 21},
        EveryRowCase{"TransactionEnds", [](DataSet& ds) { ds.transaction()->commit(); }, 250, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnDemand, ReReadKeepsTheRowBeyondTheFirstBlock)
{
    list.open();
    // Locating ID 75 (row 74) reads four blocks, 80 rows.
    ASSERT_TRUE(list.locate(QStringLiteral("ID"), 75));
    // The re-read makes ID 75 current again without reading all 250 rows.
    list.reopen();
    EXPECT_EQ(list.value(QStringLiteral("ID")).toInt(), 75);
    EXPECT_LT(list.rowCount(), 250);
}

// Text for a WIN1252 column: whatever the column's character set holds is
// stored exactly as typed, SQL and quotes included; anything else is refused
// before it reaches the server, naming the field, and the row keeps its value.
TEST_F(DataSetTest, TextIsStoredExactlyOrRefusedBeforeTheServerNamingTheField)
{
    struct Case {
        QString text;
        const char* refusal;  // nullptr: stored exactly
    };
    // SQL quotes, comment marks, parameter-like text, tabs and newlines are stored as typed, and
    // exactly 10 characters fit. Eleven characters are refused, and so are characters outside the
    // column's character set and control codes, each naming the Nombre field.
    const Case cases[] = {
        {QStringLiteral("a'b\";--"), nullptr},
        {QStringLiteral("' OR 1=1"), nullptr},
        {QStringLiteral(":NOMBRE ?"), nullptr},
        {QStringLiteral("€ŠŽœŸ‰ñÿ"), nullptr},
        {QStringLiteral("tab\tline\n"), nullptr},
        {QStringLiteral("0123456789"), nullptr},
        {QStringLiteral("01234567890"), "El texto no cabe en el campo Nombre: admite 10 caracteres y tiene 11."},
        {QStringLiteral("漢字"), "El campo Nombre contiene «漢», que la base de datos de la empresa no puede guardar"},
        {QStringLiteral("ok 😀"), "El campo Nombre contiene «😀»"},
        {QStringLiteral("Ω"), "El campo Nombre contiene «Ω»"},
        {QStringLiteral("a\x01"), "El campo Nombre contiene un carácter de control (código 1)"},
        {QString(QChar(0)), "un carácter de control (código 0)"},
    };
    orders->open();
    lines->open();
    ASSERT_TRUE(lines->locate(QStringLiteral("SERVICIO_ID"), 10));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Read from the server for each case, since an earlier accepted case changed it.
        const QString before = selectValue(*tr, QStringLiteral("SELECT NOMBRE FROM LINEAS WHERE SERVICIO_ID = 10")).toString();
        // Each text goes in twice: first as typed text, then as a value set by the program.
        for (bool typed : {true, false}) {
            try {
                if (typed)
                    lines->setText(QStringLiteral("NOMBRE"), c.text);
                else
                    lines->setValue(QStringLiteral("NOMBRE"), c.text);
                // A value set by the program is held to the character set only;
                // windows word their own width limits.
                ASSERT_TRUE(c.refusal == nullptr || (!typed && QString::fromUtf8(c.refusal).startsWith(
                                                                   QStringLiteral("El texto no cabe"))))
                    << "not refused";
                // The width refusal does not apply to a program value, so that value is dropped
                // with cancel to keep the stored name.
                if (!typed && c.refusal)
                    lines->cancel();
            } catch (const DbError& e) {
                ASSERT_NE(c.refusal, nullptr) << e.text().toStdString();
                EXPECT_TRUE(e.text().startsWith(QString::fromUtf8(c.refusal))
                            || e.text().contains(QString::fromUtf8(c.refusal)))
                    << e.text().toStdString();
                // A refused text leaves the row's value as stored.
                EXPECT_EQ(lines->value(QStringLiteral("NOMBRE")).toString(), before);
            }
        }
        // An accepted text is posted so it can be compared with what the server stored.
        if (lines->isEditing()) {
            ASSERT_TRUE(lines->post());
        }
        EXPECT_EQ(selectValue(*tr, QStringLiteral("SELECT NOMBRE FROM LINEAS WHERE SERVICIO_ID = 10")).toString(),
                  c.refusal ? before : c.text);
    }
}
