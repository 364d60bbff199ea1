/*
 * Runs row filters against a real dataset. The fixture builds an ORDENES table with four orders
 * and opens it through a started transaction. Each test installs a predicate made from a RowFilter
 * and reads which FOLIO values the dataset still shows. This checks that values typed by the
 * server (integers, text, timestamps and NULLs) are judged as the rules expect, and that clearing
 * the filter brings every row back.
 */
#include "orderfields.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/transaction.h"
#include "filter/datasetfilter.h"
#include "freshdb.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

using namespace vx::filter;
using vx::data::DataSet;

namespace {

// Orders in a database of their own, so the values reach the rules with the
// types the server gives them (INTEGER, VARCHAR, TIMESTAMP).
class DataSetRows : public FreshDb {
protected:
    DataSetRows() : FreshDb(QStringLiteral("filter")) {}

    void SetUp() override
    {
        FreshDb::SetUp();
        // The rows are chosen to cover edge cases. Folio 3 has a NULL client, and folio 4 has a
        // NULL timestamp and a lowercase name that also begins with "juan", so prefix matching is
        // tested against case as well.
        for (const char* sql : {
                 "CREATE TABLE ORDENES (FOLIO INTEGER, CLIENTE VARCHAR(30), FECHA_HORA_RECEPCION TIMESTAMP)",
                 "INSERT INTO ORDENES VALUES (1, 'Juan Pérez', '2024-02-01 22:30:00')",
                 "INSERT INTO ORDENES VALUES (2, 'María López', '2024-02-02 08:00:00')",
                 "INSERT INTO ORDENES VALUES (3, NULL, '2024-03-01 09:15:00')",
                 "INSERT INTO ORDENES VALUES (4, 'juana', NULL)"})
            db->executeImmediate(QString::fromUtf8(sql));
        // The transaction is started before the dataset is bound to it and opened. The dataset
        // reads through this transaction from then on.
        tr_ = std::make_unique<vx::data::Transaction>(*db, QStringLiteral("trTrans"));
        tr_->start();
        ds_ = std::make_unique<DataSet>(QStringLiteral("dsOSPrincipal"));
        ds_->setTransaction(tr_.get());
        ds_->setSelectSql(QStringLiteral("SELECT * FROM ORDENES ORDER BY FOLIO"));
        ds_->open();
    }
    void TearDown() override
    {
        // The dataset is released before its transaction, and both are released before FreshDb
        // tears down the database they use.
        ds_.reset();
        tr_.reset();
        FreshDb::TearDown();
    }

    // Reads FOLIO from every visible row in order. rowCount() and value() reflect the row filter
    // in force, and that is what the tests compare.
    QList<int> shownFolios()
    {
        QList<int> out;
        for (int row = 0; row < ds_->rowCount(); ++row)
            out << ds_->value(row, ds_->columnIndex(QStringLiteral("FOLIO"))).toInt();
        return out;
    }

    std::unique_ptr<vx::data::Transaction> tr_;
    std::unique_ptr<DataSet> ds_;
};

// Builds a by-value criterion. Mode, match and the other flags keep the defaults of Criterion.
Criterion value(const char* field, const char* text)
{
    Criterion c;
    c.field = QString::fromUtf8(field);
    c.value = QString::fromUtf8(text);
    return c;
}

TEST_F(DataSetRows, ShowsOnlyTheRowsThatPass)
{
    struct Case {
        Criterion criterion;
        QList<int> folios;
    };
    Criterion notJuan = value("CLIENTE", "juan");
    notJuan.nonMatching = true;
    Criterion folioRange;
    folioRange.field = QStringLiteral("FOLIO");
    folioRange.mode = Mode::Range;
    folioRange.rangeStart = QStringLiteral("2");
    // Each case pairs a criterion with the folios expected to remain. For example, "juan" keeps 1
    // ("Juan Pérez") and 4 ("juana") because matching is at the start and ignores case. The
    // negated form keeps 2 and the NULL client 3.
    const Case cases[] = {
        {value("CLIENTE", "juan"), {1, 4}},
        {notJuan, {2, 3}},
        {value("CLIENTE", "null or %lópez"), {2, 3}},
        {value("FECHA_HORA_RECEPCION", "01.02.2024"), {1}},
        {value("FECHA_HORA_RECEPCION", "%.02.2024%"), {1, 2}},
        {value("FOLIO", "3 or 4"), {3, 4}},
        {folioRange, {2, 3, 4}},
    };
    // Each setRowFilter call replaces the previous filter rather than adding to it, so every case
    // is judged alone.
    for (const Case& c : cases) {
        ds_->setRowFilter(rowPredicate(RowFilter(orderFields(), {c.criterion})));
        EXPECT_EQ(shownFolios(), c.folios) << c.criterion.field.toStdString() << " " << c.criterion.value.toStdString();
    }
    ds_->clearRowFilter();
    EXPECT_EQ(shownFolios(), (QList<int>{1, 2, 3, 4}));
}

TEST_F(DataSetRows, AFieldTheListLacksReadsAsEmpty)
{
    // PLACAS is in orderFields() but not in the table, so every row lacks it. "null" keeps all
    // four rows and any text keeps none.
    ds_->setRowFilter(rowPredicate(RowFilter(orderFields(), {value("PLACAS", "null")})));
    EXPECT_EQ(shownFolios(), (QList<int>{1, 2, 3, 4}));
    ds_->setRowFilter(rowPredicate(RowFilter(orderFields(), {value("PLACAS", "abc")})));
    EXPECT_TRUE(shownFolios().isEmpty());
}

} // namespace
