/*
 * Runs statements against a fresh company copy to check behaviour of the host database itself: id
 * generators, automatic line positions, totals and taxes, turning a quotation into a sales order,
 * the catalogue objects and single-byte text. Each test opens a write transaction. The helper one
 * reads a single value, and quotation writes a header and its lines for the later checks.
 */
#include "data/query.h"
#include "data/transaction.h"
#include "testserver.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace vx::data;

// A company copy per test, as ASESOR with the host's role, the way every
// workstation other than the administrator's connects.
class HostDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = company.connect(QStringLiteral("ASESOR"), QStringLiteral("asesor"));
        tr = std::make_unique<Transaction>(*db, QStringLiteral("trWriteOrden"));
        tr->start();
    }
    void TearDown() override
    {
        // The transaction goes before the connection it was built on.
        tr.reset();
        db.reset();
    }
    QVariant one(const QString& sql, const std::vector<std::pair<QString, QVariant>>& params = {})
    {
        return selectValue(*tr, sql, params);
    }
    // The same generator supplies both header and line ids.
    int newDoctoId() { return one(QStringLiteral("EXECUTE PROCEDURE GEN_DOCTO_ID")).toInt(); }

    // A quotation of the branch 'Matriz' for customer 101 with the given
    // articles, quantities and prices, its lines written as the module writes them.
    int quotation(const QString& folio, const std::vector<std::tuple<int, double, double>>& lines)
    {
        const int id = newDoctoId();
        // Type 'C', branch 1, customer 101 and warehouse 1; 'NOW' is turned into the date by the
        // server.
        Query head(*tr, QStringLiteral("INSERT INTO DOCTOS_VE (DOCTO_VE_ID, TIPO_DOCTO, SUCURSAL_ID, FOLIO, FECHA, "
                                        "CLIENTE_ID, ALMACEN_ID) VALUES (:ID, 'C', 1, :FOLIO, 'NOW', 101, 1)"));
        head.setParam(QStringLiteral("ID"), id);
        head.setParam(QStringLiteral("FOLIO"), folio);
        head.execute();
        // The line total is computed in the statement as :U * :P, and POSICION -1 leaves the
        // position for the server to assign.
        Query line(*tr, QStringLiteral("INSERT INTO DOCTOS_VE_DET (DOCTO_VE_DET_ID, DOCTO_VE_ID, ARTICULO_ID, UNIDADES, "
                                        "PRECIO_UNITARIO, PRECIO_TOTAL_NETO, POSICION) VALUES (:DET, :ID, :ART, :U, :P, :U * :P, -1)"));
        // One prepared statement is re-executed per line, each with a fresh line id.
        for (const auto& [article, units, price] : lines) {
            line.setParam(QStringLiteral("DET"), newDoctoId());
            line.setParam(QStringLiteral("ID"), id);
            line.setParam(QStringLiteral("ART"), article);
            line.setParam(QStringLiteral("U"), units);
            line.setParam(QStringLiteral("P"), price);
            line.execute();
        }
        return id;
    }

    vx::test::TestCompany company;
    std::unique_ptr<Database> db;
    std::unique_ptr<Transaction> tr;
};

TEST_F(HostDb, IdsAreFreshOnEveryCall)
{
    const int a = newDoctoId(), b = newDoctoId();
    EXPECT_NE(a, b);
    const int c = one(QStringLiteral("EXECUTE PROCEDURE GEN_CATALOGO_ID")).toInt();
    const int d = one(QStringLiteral("EXECUTE PROCEDURE GEN_CATALOGO_ID")).toInt();
    EXPECT_NE(c, d);
}

TEST_F(HostDb, ALineWithPositionMinusOneGetsTheNextPositionAtOnce)
{
    // Three lines written with position -1 must come back numbered 1, 2, 3 in the order they were
    // inserted.
    const int id = quotation(QStringLiteral("PRB000001"), {{201, 1, 100}, {202, 2, 50}, {203, 1, 10}});
    Query pos(*tr, QStringLiteral("SELECT POSICION FROM DOCTOS_VE_DET WHERE DOCTO_VE_ID = :ID ORDER BY DOCTO_VE_DET_ID"));
    pos.setParam(QStringLiteral("ID"), id);
    pos.execute();
    QList<int> positions;
    while (pos.next())
        positions << pos.value(0).toInt();
    EXPECT_EQ(positions, (QList<int>{1, 2, 3}));
    // The insert never sets FECHA_HORA_CREACION, so the server must fill it.
    EXPECT_TRUE(one(QStringLiteral("SELECT FECHA_HORA_CREACION FROM DOCTOS_VE WHERE DOCTO_VE_ID = :ID"),
                    {{QStringLiteral("ID"), id}})
                    .isValid());
}

TEST_F(HostDb, TotalsAddUpTheLinesAndTheirTaxes)
{
    // Articles carry one 16 % tax each in the base data.
    EXPECT_DOUBLE_EQ(one(QStringLiteral("SELECT SUM(FACTOR_PCTJE) FROM FACTORES_IMPTO_ART_SI(201, 'N', 0, 0, 0, 'N')")).toDouble(),
                     0.16);
    // Two units at 100 plus one at 50 give a net 250, and 16 % of 250 is the 40 of tax expected.
    const int id = quotation(QStringLiteral("PRB000002"), {{201, 2, 100}, {202, 1, 50}});
    // Run with 'S', the procedure returns IMPORTE_NETO as an output row.
    Query totals(*tr, QStringLiteral("EXECUTE PROCEDURE CALC_TOTALES_DOCTO_VE(:ID, 'S')"));
    totals.setParam(QStringLiteral("ID"), id);
    totals.execute();
    EXPECT_DOUBLE_EQ(totals.value(QStringLiteral("IMPORTE_NETO")).toDouble(), 250.0);
    // Run again with 'N', after which the stored TOTAL_IMPUESTOS of the header is read.
    Query(*tr, QStringLiteral("EXECUTE PROCEDURE CALC_TOTALES_DOCTO_VE(%1, 'N')").arg(id)).execute();
    EXPECT_DOUBLE_EQ(one(QStringLiteral("SELECT TOTAL_IMPUESTOS FROM DOCTOS_VE WHERE DOCTO_VE_ID = :ID"),
                         {{QStringLiteral("ID"), id}}).toDouble(),
                     40.0);
}

TEST_F(HostDb, AQuotationTurnedIntoASalesOrderKeepsItsPositionsAndLinks)
{
    quotation(QStringLiteral("PRB000003"), {{201, 1, 100}, {202, 2, 50}, {203, 3, 10}});
    // Found by folio; the new order's DOCTO_VE_ID comes back as output and must be positive.
    Query make(*tr, QStringLiteral("EXECUTE PROCEDURE SIM_COTIZACION_A_PEDIDO(:FOLIO)"));
    make.setParam(QStringLiteral("FOLIO"), QStringLiteral("PRB000003"));
    make.execute();
    ASSERT_GT(make.value(QStringLiteral("DOCTO_VE_ID")).toInt(), 0);
    // The editor's sales-order lookup finds it, one row per line, positions kept.
    Query lookup(*tr, QStringLiteral(
        "SELECT C.DOCTO_VE_ID ID_COT, P.FOLIO, P.DOCTO_VE_ID, P.FECHA_HORA_CREACION FECHA, D.*\n"
        "FROM DOCTOS_VE C\n"
        "INNER JOIN DOCTOS_VE_LIGAS L ON (C.DOCTO_VE_ID = L.DOCTO_VE_FTE_ID)\n"
        "INNER JOIN DOCTOS_VE P ON (L.DOCTO_VE_DEST_ID = P.DOCTO_VE_ID AND P.TIPO_DOCTO = 'P')\n"
        "INNER JOIN DOCTOS_VE_DET D ON (P.DOCTO_VE_ID = D.DOCTO_VE_ID)\n"
        "WHERE C.FOLIO = :FOLIO_COTIZACION AND C.TIPO_DOCTO = 'C' ORDER BY D.POSICION"));
    // The lookup goes from the quotation through DOCTOS_VE_LIGAS to the order of type 'P' and its
    // lines, ordered by position.
    lookup.setParam(QStringLiteral("FOLIO_COTIZACION"), QStringLiteral("PRB000003"));
    lookup.execute();
    QList<std::pair<int, int>> lines;
    while (lookup.next())
        lines << std::make_pair(lookup.value(QStringLiteral("POSICION")).toInt(), lookup.value(QStringLiteral("ARTICULO_ID")).toInt());
    // Each pair is position and article, as written in the quotation.
    EXPECT_EQ(lines, (QList<std::pair<int, int>>{{1, 201}, {2, 202}, {3, 203}}));
}

TEST_F(HostDb, TheHostsFolioAndVersionObjectsAreThere)
{
    EXPECT_GE(one(QStringLiteral("SELECT MAX(VERSION_DB) VERSION FROM VERSIONES_DB")).toInt(), 1183);
    // The server's date must match the test machine's current date.
    EXPECT_EQ(one(QStringLiteral("SELECT FECHA FROM FECHA_SERVIDOR")).toDate(), QDate::currentDate());
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM SUCURSALES WHERE NOMBRE = 'Matriz'")).toInt(), 1);
    EXPECT_GT(one(QStringLiteral("SELECT COUNT(*) FROM FOLIOS_VENTAS")).toInt(), 0);
    EXPECT_GT(one(QStringLiteral("SELECT COUNT(*) FROM FOLIOS_COMPRAS")).toInt(), 0);
}

TEST_F(HostDb, SpanishTextOfTheCataloguesRoundTrips)
{
    // Customer names are stored in the host's single-byte character set.
    const QString name = one(QStringLiteral("SELECT FIRST 1 NOMBRE FROM CLIENTES WHERE NOMBRE CONTAINING 'ñ'")).toString();
    // The base data must hold a customer whose name contains ñ.
    ASSERT_FALSE(name.isEmpty());
    // Sending the name back as a parameter finds exactly that one customer, so the text survives
    // both ways.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = :N"), {{QStringLiteral("N"), name}}).toInt(), 1);
}
