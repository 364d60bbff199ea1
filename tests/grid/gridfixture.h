/*
 * Shared fixture for the grid tests. Each test gets a fresh database with an article list and
 * three order lines, one started transaction for both datasets, and a DataGrid in a sized window
 * showing the lines. The lines dataset gets its own insert, update, delete and refresh SQL, plus
 * formats, defaults and two hooks. On the server, a sequence supplies new keys and a trigger
 * raises an exception on a negative amount, so tests can follow an edit from the grid to the
 * stored row. stored() reads back what the server holds through the same transaction.
 */
#pragma once

#include "sqlrecorder.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/query.h"
#include "data/transaction.h"
#include "grid/datagrid.h"
#include "grid/gridprobe.h"
#include "freshdb.h"

#include <QDir>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// A fresh database per test: three order lines and an article list, shown in
// a grid the way the line tabs set theirs up.
class GridTest : public FreshDb {
protected:
    GridTest() : FreshDb(QStringLiteral("grid")) {}

    void SetUp() override
    {
        using namespace vx::data;
        FreshDb::SetUp();
        ddl("CREATE TABLE ARTICULOS (ARTICULO_ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40))");
        ddl("CREATE TABLE LINEAS (LINEA_ID INTEGER NOT NULL PRIMARY KEY, CLAVE VARCHAR(20), NOMBRE VARCHAR(40), "
            "CANTIDAD NUMERIC(15,2), IMPORTE NUMERIC(15,2), FECHA TIMESTAMP, TIEMPO TIME, "
            "REVISION CHAR(1) DEFAULT 'N', GEN_COT CHAR(1) DEFAULT 'N')");
        ddl("CREATE SEQUENCE G_LINEAS");
        // Restarting the sequence at 100 keeps generated keys clear of the three seeded lines.
        ddl("ALTER SEQUENCE G_LINEAS RESTART WITH 100");
        ddl("CREATE EXCEPTION E_IMPORTE 'El importe no puede ser negativo'");
        // The trigger runs on the server for both inserts and updates, so a negative IMPORTE is
        // refused by the server with the exception's message.
        ddl("CREATE TRIGGER LINEAS_IMPORTE FOR LINEAS BEFORE INSERT OR UPDATE AS "
            "BEGIN IF (NEW.IMPORTE < 0) THEN EXCEPTION E_IMPORTE; END");
        for (const char* a : {"(1, 'Aceite')", "(2, 'Balata')", "(3, 'Filtro')", "(4, 'Bujía')", "(5, 'Ánfora')"})
            ddl((std::string("INSERT INTO ARTICULOS VALUES ") + a).c_str());
        // The seed rows cover a filled line, a line with zero amount, no date and REVISION
        // checked, and a mostly NULL line already marked GEN_COT = 'S', which beforeDelete
        // protects.
        ddl("INSERT INTO LINEAS VALUES (1, 'A-1', 'Aceite', 2, 1234.5, '2022-07-05 15:30:00', '01:30', 'N', 'N')");
        ddl("INSERT INTO LINEAS VALUES (2, 'B-2', 'Balata', 1, 0, NULL, '00:45', 'S', 'N')");
        ddl("INSERT INTO LINEAS VALUES (3, 'F-3', 'Filtro', NULL, NULL, NULL, NULL, 'N', 'S')");

        tr = std::make_unique<Transaction>(*db, QStringLiteral("trWriteOrden"));
        tr->start();
        articles = std::make_unique<DataSet>(QStringLiteral("dsArticulos"));
        articles->setTransaction(tr.get());
        articles->setSelectSql(QStringLiteral("SELECT NOMBRE, ARTICULO_ID FROM ARTICULOS ORDER BY NOMBRE"));

        lines = std::make_unique<DataSet>(QStringLiteral("dsLineas"));
        lines->setTransaction(tr.get());
        lines->setSelectSql(QStringLiteral("SELECT * FROM LINEAS ORDER BY LINEA_ID"));
        lines->setInsertSql(QStringLiteral(
            "INSERT INTO LINEAS (LINEA_ID, CLAVE, NOMBRE, CANTIDAD, IMPORTE, FECHA, TIEMPO, REVISION, GEN_COT) "
            "VALUES (:LINEA_ID, :CLAVE, :NOMBRE, :CANTIDAD, :IMPORTE, :FECHA, :TIEMPO, :REVISION, :GEN_COT)"));
        // The update locates the row by its old key and never writes FECHA or GEN_COT.
        lines->setUpdateSql(QStringLiteral(
            "UPDATE LINEAS SET CLAVE = :CLAVE, NOMBRE = :NOMBRE, CANTIDAD = :CANTIDAD, IMPORTE = :IMPORTE, "
            "TIEMPO = :TIEMPO, REVISION = :REVISION WHERE LINEA_ID = :OLD_LINEA_ID"));
        lines->setDeleteSql(QStringLiteral("DELETE FROM LINEAS WHERE LINEA_ID = :OLD_LINEA_ID"));
        lines->setRefreshSql(QStringLiteral("SELECT * FROM LINEAS WHERE LINEA_ID = :LINEA_ID"));
        // Amounts display grouped with two decimals and edit without grouping; for example, 1234.5
        // shows as 1,234.50 and edits as 1234.50.
        for (const char* money : {"CANTIDAD", "IMPORTE"}) {
            lines->setDisplayFormat(QString::fromLatin1(money), QStringLiteral("#,##0.00"));
            lines->setEditFormat(QString::fromLatin1(money), QStringLiteral("0.00"));
        }
        lines->setDisplayFormat(QStringLiteral("FECHA"), QStringLiteral("dd.mm.yyyy hh:mm AMPM"));
        lines->setDisplayFormat(QStringLiteral("TIEMPO"), QStringLiteral("hh:mm"));
        lines->setDefault(QStringLiteral("REVISION"), QStringLiteral("N"));
        lines->setDefault(QStringLiteral("GEN_COT"), QStringLiteral("N"));
        // New lines start with quantity 1 and both flags set to 'N'.
        lines->setDefault(QStringLiteral("CANTIDAD"), 1.0);
        // As the reception tab: a line naming no article is refused silently;
        // a line already quoted is never deleted.
        lines->beforePost = [this](DataSet& ds) {
            // The line is refused only when CLAVE and NOMBRE are both NULL; either one is enough
            // to keep it.
            if (ds.isNull(QStringLiteral("CLAVE")) && ds.isNull(QStringLiteral("NOMBRE")))
                return false;
            // A new line takes its key from the sequence only when none was typed, and the key is
            // read through the lines' own transaction.
            if (ds.isNull(QStringLiteral("LINEA_ID")))
                ds.setValue(QStringLiteral("LINEA_ID"),
                            selectValue(*tr, QStringLiteral("SELECT NEXT VALUE FOR G_LINEAS FROM RDB$DATABASE")));
            return true;
        };
        // Any GEN_COT other than 'S' allows the delete, including NULL, which converts to an empty
        // string.
        lines->beforeDelete = [](DataSet& ds) { return ds.value(QStringLiteral("GEN_COT")).toString() != "S"; };

        window = std::make_unique<QWidget>();
        // The grid is parented to the window, so resetting the window deletes it too. grid is a
        // non-owning pointer.
        grid = new vx::grid::DataGrid(window.get());
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(grid);
        window->resize(1400, 400);
        // The dataset is attached and the columns are set before either dataset opens.
        grid->setDataSet(lines.get());
        grid->setColumns(columns());
        articles->open();
        lines->open();
    }

    void TearDown() override
    {
        // Teardown goes in reverse order: the window and grid first, then the datasets they show,
        // then the transaction. A still-active transaction is rolled back first, so nothing a test
        // wrote is committed.
        window.reset();
        lines.reset();
        articles.reset();
        if (tr && tr->isActive())
            tr->rollback();
        tr.reset();
        FreshDb::TearDown();
    }

    QVector<vx::grid::GridColumn> columns()
    {
        using vx::grid::GridColumn;
        // The article name column edits through a lookup into the article list, which shows its
        // NOMBRE column.
        vx::grid::Lookup byName;
        byName.title = QStringLiteral("Buscar artículo Kordalis");
        byName.list = articles.get();
        byName.columns = {{QStringLiteral("NOMBRE"), QStringLiteral("Nombre"), 50}};
        // FECHA and GEN_COT are read-only in the grid, in line with the update SQL that never
        // writes them.
        return {
            GridColumn::text(QStringLiteral("CLAVE"), QStringLiteral("Clave"), 20),
            GridColumn::lookupIn(QStringLiteral("NOMBRE"), QStringLiteral("Nombre del~Artículo"), 30, byName),
            GridColumn::text(QStringLiteral("CANTIDAD"), QStringLiteral("Cantidad"), 8),
            GridColumn::text(QStringLiteral("IMPORTE"), QStringLiteral("Importe"), 10),
            GridColumn::text(QStringLiteral("FECHA"), QStringLiteral("Fecha"), 18).readOnly(),
            GridColumn::text(QStringLiteral("TIEMPO"), QStringLiteral("Tiempo Estimado"), 10),
            GridColumn::checkBox(QStringLiteral("REVISION"), QStringLiteral("Revisión"), 1),
            GridColumn::checkBox(QStringLiteral("GEN_COT"), QStringLiteral("Gen"), 1).readOnly(),
        };
    }

    // What the server holds now, seen from the lines' own transaction.
    QVariant stored(const QString& sql)
    {
        vx::test::OwnSql own;
        return vx::data::selectValue(*tr, sql);
    }
    // Overload so tests can pass literal SQL.
    QVariant stored(const char* sql) { return stored(QString::fromUtf8(sql)); }

    std::unique_ptr<vx::data::Transaction> tr;
    std::unique_ptr<vx::data::DataSet> articles, lines;
    std::unique_ptr<QWidget> window;
    vx::grid::DataGrid* grid = nullptr;
};
