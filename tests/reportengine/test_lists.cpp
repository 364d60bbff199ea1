// The shipped list reports over a company with generated orders: every order
// of the list reaches the CSV, text and Excel exports, in its own row.
#include "reportfixture.h"

#include "reportengine/reportengine.h"

#include <QDate>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

using namespace vx::reportengine;

namespace {

class ListReports : public vx::test::OrderCompany {
protected:
    void SetUp() override
    {
        // Base SetUp runs first, since it provides the db and out used here.
        OrderCompany::SetUp();
        vx::data::Transaction tr(*db, QStringLiteral("carga"));
        tr.start();
        // Committed before any test body runs, so the report engine's own transactions see the
        // sixty generated orders.
        vx::data::Query gen(tr, QStringLiteral("EXECUTE PROCEDURE SIM_GENERA_ORDENES(60)"));
        gen.execute();
        tr.commit();
    }

    // Folios the closed-orders list must show, as the database has them.
    std::set<QString> closedFolios()
    {
        vx::data::Transaction tr(*db, QStringLiteral("cuenta"));
        tr.start();
        // Read straight from the table, apart from the report's own query, to give the expected
        // set.
        vx::data::Query q(tr, QStringLiteral("SELECT FOLIO FROM DORVA_ORDENES_SERVICIOS WHERE ESTATUS = 'CERRADO'"));
        q.execute();
        std::set<QString> out;
        while (q.next())
            out.insert(QString::number(q.value(0).toLongLong()));
        return out;
    }

    void prepareClosed(ReportEngine& engine)
    {
        ASSERT_TRUE(engine.loadFromFile(vx::test::shippedTemplate(QStringLiteral("Ordenes cerradas por periodo.fr3"))));
        // From 2000-01-01 through tomorrow, so orders closed today fall inside the period.
        engine.report().variable(QStringLiteral("FechaInicial"))->value = QDate(2000, 1, 1);
        engine.report().variable(QStringLiteral("FechaFinal"))->value = QDate::currentDate().addDays(1);
        ASSERT_TRUE(engine.prepareReport()) << engine.lastError().toStdString();
    }

    QString exported(ReportEngine& engine, ExportFormat format, const QString& name)
    {
        const QString path = out.filePath(name);
        QString error;
        // Throwing makes GoogleTest fail the test with the exporter's message instead of comparing
        // against an empty string.
        if (!exportReport(engine.prepared(), format, path, &error))
            throw std::runtime_error(error.toStdString());
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
};

TEST_F(ListReports, CsvHasOneRowPerClosedOrderSeparatedBySemicolons)
{
    const auto folios = closedFolios();
    // More than twenty closed folios keeps the row checks meaningful.
    ASSERT_GT(folios.size(), 20u);
    ReportEngine engine(db.get());
    prepareClosed(engine);
    const QString csv = exported(engine, ExportFormat::Csv, QStringLiteral("cerradas.csv"));
    std::set<QString> seen;
    int dataRows = 0;
    // Rows end with CRLF; lines whose first cell is not a closed folio, such as headings and
    // totals, are skipped.
    for (const QString& line : csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QStringList cells = line.split(QLatin1Char(';'));
        if (folios.count(cells.first())) {
            ++dataRows;
            seen.insert(cells.first());
            // Seven cells match the seven headed columns, Folio through Importe.
            EXPECT_EQ(cells.size(), 7) << line.toStdString();
        }
    }
    EXPECT_EQ(seen, folios);
    // The set hides repeats; counting rows as well catches a folio printed twice.
    EXPECT_EQ(dataRows, int(folios.size()));
    EXPECT_TRUE(csv.contains(QStringLiteral("Folio;Recepción;Cierre;Cliente;Vehículo;Mecánico;Importe")));
    EXPECT_TRUE(csv.contains(QStringLiteral("Órdenes cerradas: %1").arg(folios.size())));
}

TEST_F(ListReports, SimpleAndPlainTextHoldEveryOrderAndThePages)
{
    const auto folios = closedFolios();
    ReportEngine engine(db.get());
    prepareClosed(engine);
    const QString simple = exported(engine, ExportFormat::SimpleText, QStringLiteral("cerradas.txt"));
    const QString plain = exported(engine, ExportFormat::PlainText, QStringLiteral("cerradas.prn"));
    for (const QString& folio : folios) {
        // The folio must start a line, after optional spaces, and be followed by a space, so it is
        // the row's first column and not part of a longer number.
        const QRegularExpression row(QStringLiteral("(^|\\n)\\s*%1 ").arg(folio));
        EXPECT_TRUE(simple.contains(row)) << folio.toStdString();
        EXPECT_TRUE(plain.contains(QRegularExpression(QStringLiteral("(^|\\n)\\s*%1 ").arg(folio)))) << folio.toStdString();
    }
    const int pages = engine.prepared().pageCount();
    // Plain text ends each page with a form feed, so the count equals the page count.
    EXPECT_EQ(plain.count(QLatin1Char('\f')), pages);
    // The last page's footer reads "Página N de N" with N the page count.
    EXPECT_TRUE(plain.contains(QStringLiteral("Página %1 de %1").arg(pages)));
}

TEST_F(ListReports, ExcelWorkbookHoldsTheRowsWithFoliosAsNumbers)
{
    const auto folios = closedFolios();
    ReportEngine engine(db.get());
    prepareClosed(engine);
    const QString path = out.filePath(QStringLiteral("cerradas.xlsx"));
    QString error;
    ASSERT_TRUE(exportReport(engine.prepared(), ExportFormat::Excel, path, &error)) << error.toStdString();
    QProcess unzip;
    // An .xlsx file is a zip archive; unzip -p writes the named entry to standard output, so the
    // unzip tool must be on the path.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    for (const QString& folio : folios)
        EXPECT_TRUE(sheet.contains(QStringLiteral("<v>%1</v>").arg(folio))) << folio.toStdString();
    // The same QProcess is started again once its first run has finished.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("xl/sharedStrings.xml")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(unzip.readAllStandardOutput()).contains(QStringLiteral("Mecánico")));
}

TEST_F(ListReports, OpenOrdersComeGroupedByStatusWithTheirCounts)
{
    ReportEngine engine(db.get());
    ASSERT_TRUE(engine.loadFromFile(vx::test::shippedTemplate(QStringLiteral("Ordenes abiertas por estatus.fr3"))));
    ASSERT_TRUE(engine.prepareReport()) << engine.lastError().toStdString();
    // Counts are read after preparation in a separate transaction and compared with the report's
    // group totals.
    vx::data::Transaction tr(*db, QStringLiteral("cuenta"));
    tr.start();
    const int open = vx::data::selectValue(tr, QStringLiteral(
        "SELECT COUNT(*) FROM DORVA_ORDENES_SERVICIOS WHERE ESTATUS <> 'CERRADO'")).toInt();
    const int recepcion = vx::data::selectValue(tr, QStringLiteral(
        "SELECT COUNT(*) FROM DORVA_ORDENES_SERVICIOS WHERE ESTATUS = 'RECEPCION'")).toInt();
    ASSERT_GT(recepcion, 0);
    const auto rows = reportRows(engine.prepared());
    QStringList lines;
    for (const auto& r : rows) lines << r.join(QLatin1Char('|'));
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("Órdenes en RECEPCION: %1").arg(recepcion))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Total de órdenes abiertas: %1").arg(open)));
    // Statuses follow the order of the process.
    const int a = all.indexOf(QStringLiteral("Estatus: RECEPCION"));
    const int b = all.indexOf(QStringLiteral("Estatus: TRABAJO"));
    EXPECT_GE(a, 0);
    // TRABAJO may have no orders, so the order is checked only when it appears.
    if (b >= 0) {
        EXPECT_LT(a, b);
    }
    EXPECT_FALSE(all.contains(QStringLiteral("Estatus: CERRADO")));
    // The preview's outline has one entry per status.
    EXPECT_FALSE(engine.prepared().outline().empty());
}

} // namespace
