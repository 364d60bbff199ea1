// The shipped order forms prepared against a company copy, exported to PDF and
// read back as a person reads the paper.
#include "reportfixture.h"

#include "reportengine/reportengine.h"

#include <QImage>
#include <functional>
#include <gtest/gtest.h>

using namespace vx::reportengine;
using vx::test::OrderCompany;

namespace {

// One form to print: the template file, and the strings that must each appear somewhere in the
// exported PDF's text; where they sit on the page and in what order is not checked.
struct FormCase {
    const char* file;
    std::vector<const char*> expected;
};

// Lets GoogleTest print a case by its template file name instead of raw bytes when a parameterized
// test fails.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.file; }

const FormCase kForms[] = {
    {"Recepcion.fr3",
     {"Folio: 4321", "José Ñúñez Ibáñez", "Nissan", "Tsuru", "2015", "JKL-12-34", "85,400", "02.03.2026 09:15 a.m.",
      "Afinación mayor", "Cambio de aceite y filtro", "Alineación y balanceo", "SRV-AFI", "01:30",
      "Ruido en la suspensión delantera al frenar", "Firma del cliente", "Página 1 de 1"}},
    {"Asignacion.fr3",
     {"Folio: 4321", "Ismael Núñez Garza", "02.03.2026 11:40 a.m.", "Nissan", "Tsuru", "JKL-12-34",
      "Afinación mayor", "Juan Pérez Ochoa", "Bujes del brazo inferior gastados", "Firma del mecánico",
      "Página 1 de 1"}},
};

class OrderForms : public OrderCompany, public ::testing::WithParamInterface<FormCase> {};

TEST_P(OrderForms, PrintTheOrderChosenByDoctoId)
{
    insertOrder(3);
    // Three lines keep the order on one page, which the page-count assertion below needs; forty
    // lines spill onto a second page in a later test.
    insertOrder(2, kOrderId + 1, kFolio + 1);  // another order, which must not show
    ReportEngine engine(db.get());
    ASSERT_TRUE(engine.loadFromFile(vx::test::shippedTemplate(QString::fromUtf8(GetParam().file))));
    engine.setVariable(QStringLiteral("DoctoId"), kOrderId);
    ASSERT_TRUE(engine.prepareReport()) << engine.lastError().toStdString();
    ASSERT_EQ(engine.prepared().pageCount(), 1);
    // pdfText reads the exported PDF back as text, so the checks see what the printed page shows
    // rather than the engine's item list.
    const QString text = vx::test::pdfText(exportPdf(engine.prepared()));
    for (const char* e : GetParam().expected)
        EXPECT_TRUE(text.contains(QString::fromUtf8(e))) << "missing \"" << e << "\" in:\n" << text.toStdString();
    // With the chosen order printing as folio 4321, the second order's folio kFolio + 1 would
    // print as 4322, so its absence shows the form selects only the order named by DoctoId.
    EXPECT_FALSE(text.contains(QStringLiteral("4322")));
}

// Names each instance after the template file without its extension, so "Recepcion.fr3" becomes
// "Recepcion"; section takes the text before the first dot.
INSTANTIATE_TEST_SUITE_P(Forms, OrderForms, ::testing::ValuesIn(kForms), [](const auto& info) {
    return QString::fromUtf8(info.param.file).section(QLatin1Char('.'), 0, 0).toStdString();
});

TEST_F(OrderCompany, AnOrderWithManyLinesRunsOntoASecondPageWithItsHeadersRepeated)
{
    // Forty lines overflow the first page, and the assertion below expects exactly two pages.
    insertOrder(40);
    ReportEngine engine(db.get());
    ASSERT_TRUE(engine.loadFromFile(vx::test::shippedTemplate(QStringLiteral("Recepcion.fr3"))));
    engine.setVariable(QStringLiteral("DoctoId"), kOrderId);
    ASSERT_TRUE(engine.prepareReport()) << engine.lastError().toStdString();
    ASSERT_EQ(engine.prepared().pageCount(), 2);
    const QString pdf = exportPdf(engine.prepared());
    const QString first = vx::test::pdfText(pdf, 1, 1);
    const QString second = vx::test::pdfText(pdf, 2, 2);
    EXPECT_TRUE(first.contains(QStringLiteral("Página 1 de 2"))) << first.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Página 2 de 2"))) << second.toStdString();
    // The folio and the "Servicio solicitado" heading must be on both pages, so the parts holding
    // them repeat after the page break.
    for (const QString& page : {first, second}) {
        EXPECT_TRUE(page.contains(QStringLiteral("Folio: 4321")));
        EXPECT_TRUE(page.contains(QStringLiteral("Servicio solicitado")));
    }
    // The customer block prints once; the closing part with the signature, once, at the end.
    EXPECT_FALSE(second.contains(QStringLiteral("José Ñúñez Ibáñez")));
    EXPECT_TRUE(second.contains(QStringLiteral("Firma del cliente")));
    // The closing count shows all 40 lines of the order on the last page, not only the lines
    // printed on that page.
    EXPECT_TRUE(second.contains(QStringLiteral("Servicios solicitados: 40")));
    // Summed over both pages, "Afinación mayor" must appear 7 times among the forty lines; a line
    // printed twice at the page break, or dropped there, changes the sum.
    EXPECT_EQ(first.count(QStringLiteral("Afinación mayor")) + second.count(QStringLiteral("Afinación mayor")), 7);
}

TEST_F(OrderCompany, AFormShowsWhatIsCommittedNotAnotherWorkstationsUnsavedChanges)
{
    insertOrder(2);
    // The editor's write transaction, still open: changed the vehicle and added a line.
    vx::data::Transaction editor(*db, QStringLiteral("trWriteOrden"));
    // The transaction is started and left open across prepareReport, so the engine reads while
    // these changes exist but are not committed.
    editor.start();
    vx::data::Query change(editor, QStringLiteral(
        "UPDATE DORVA_ORDENES_SERVICIOS SET MARCA = 'Volkswagen' WHERE ORDEN_SERVICIO_ID = :ID"));
    change.setParam(QStringLiteral("ID"), kOrderId);
    change.execute();
    // The added line uses SERVICIO_ID 99999 and ARTICULO_ID 206; the absence check below looks for
    // the service text the test expects that article to print.
    vx::data::Query add(editor, QStringLiteral(
        "INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID) VALUES (99999, :ID, 206)"));
    add.setParam(QStringLiteral("ID"), kOrderId);
    add.execute();

    ReportEngine engine(db.get());
    ASSERT_TRUE(engine.loadFromFile(vx::test::shippedTemplate(QStringLiteral("Recepcion.fr3"))));
    engine.setVariable(QStringLiteral("DoctoId"), kOrderId);
    ASSERT_TRUE(engine.prepareReport()) << engine.lastError().toStdString();
    const QString text = vx::test::pdfText(exportPdf(engine.prepared()));
    // Make and lines must come from committed data: Nissan present, Volkswagen and the added line
    // absent.
    EXPECT_TRUE(text.contains(QStringLiteral("Nissan")));
    EXPECT_FALSE(text.contains(QStringLiteral("Volkswagen")));
    EXPECT_FALSE(text.contains(QStringLiteral("Reparación de suspensión")));
    // Rolled back so nothing the editor wrote remains in the company copy.
    editor.rollback();
}

TEST_F(OrderCompany, ATemplateCannotChangeTheDatabase)
{
    insertOrder(1);
    ReportEngine engine(db.get());
    Report r = ReportEngine::newTemplate();
    // A query that writes instead of reading; its :DoctoId parameter is filled from the variable
    // added below.
    r.queries.push_back({QStringLiteral("Cambio"),
                         QStringLiteral("UPDATE DORVA_ORDENES_SERVICIOS SET MARCA = 'X' WHERE ORDEN_SERVICIO_ID = :DoctoId"),
                         {}});
    r.variables.push_back({QStringLiteral("DoctoId"), kOrderId, {}});
    Band b;
    b.kind = BandKind::MasterData;
    b.name = QStringLiteral("Datos");
    // Binding a MasterData band to the query makes preparation run it.
    b.dataset = QStringLiteral("Cambio");
    r.bands.push_back(b);
    // Replaces the engine's report wholesale instead of loading a file, so only this query and
    // band exist.
    engine.report() = r;
    EXPECT_FALSE(engine.prepareReport());
    EXPECT_TRUE(engine.lastError().contains(QStringLiteral("Cambio"))) << engine.lastError().toStdString();

    // A new transaction reads the row back; MARCA still Nissan means the UPDATE left no committed
    // change.
    vx::data::Transaction check(*db, QStringLiteral("revisa"));
    check.start();
    EXPECT_EQ(vx::data::selectValue(check, QStringLiteral("SELECT MARCA FROM DORVA_ORDENES_SERVICIOS WHERE ORDEN_SERVICIO_ID = :ID"),
                                    {{QStringLiteral("ID"), kOrderId}}).toString(),
              QStringLiteral("Nissan"));
}

TEST_F(OrderCompany, AnOrderThatDoesNotExistGivesAnEmptyFormNotAnError)
{
    ReportEngine engine(db.get());
    ASSERT_TRUE(engine.loadFromFile(vx::test::shippedTemplate(QStringLiteral("Recepcion.fr3"))));
    // No order is inserted in this test, so id 123 matches no row; the form must still prepare to
    // one page with its fixed text.
    engine.setVariable(QStringLiteral("DoctoId"), 123);
    ASSERT_TRUE(engine.prepareReport()) << engine.lastError().toStdString();
    EXPECT_EQ(engine.prepared().pageCount(), 1);
}

TEST_F(OrderCompany, AQueryErrorNamesTheQueryAndCarriesTheServersText)
{
    ReportEngine engine(db.get());
    ASSERT_TRUE(engine.loadFromFile(vx::test::shippedTemplate(QStringLiteral("Recepcion.fr3"))));
    // queries[1] of Recepcion.fr3 is the query named "Lineas", as the assertion below checks; only
    // its column list is broken, and its :ORDEN_SERVICIO_ID parameter stays.
    engine.report().queries[1].sql = QStringLiteral("SELECT NO_SUCH_COLUMN FROM DORVA_SERVICIOS WHERE ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID");
    insertOrder(1);
    engine.setVariable(QStringLiteral("DoctoId"), kOrderId);
    EXPECT_FALSE(engine.prepareReport());
    EXPECT_TRUE(engine.lastError().contains(QStringLiteral("Lineas"))) << engine.lastError().toStdString();
    // NO_SUCH_COLUMN in the error shows the server's message is passed on, not just the query's
    // name.
    EXPECT_TRUE(engine.lastError().contains(QStringLiteral("NO_SUCH_COLUMN"))) << engine.lastError().toStdString();
    // A failed preparation leaves no pages behind.
    EXPECT_EQ(engine.prepared().pageCount(), 0);
}

} // namespace

namespace {

// One export format: the instance name, the format, the file name in the test's output folder, and
// a check run on the written file.
struct ExportCase {
    const char* name;
    ExportFormat format;
    const char* file;
    std::function<void(const QString& path)> check;
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

// Reads the whole file as UTF-8; a file that cannot be opened gives an empty string, which then
// fails the caller's contains checks.
QString readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

const ExportCase kExports[] = {
    {"html", ExportFormat::Html, "forma.html",
     [](const QString& p) {
         const QString t = readAll(p);
         EXPECT_TRUE(t.contains(QStringLiteral("Folio: 4321")));
         EXPECT_TRUE(t.contains(QStringLiteral("José Ñúñez Ibáñez")));
         EXPECT_TRUE(t.contains(QStringLiteral("Página 1 de 1")));
     }},
    {"xml", ExportFormat::Xml, "forma.xml",
     [](const QString& p) {
         const QString t = readAll(p);
         // The XML export carries the prepared page count as an attribute and each text item's
         // content as element text.
         EXPECT_TRUE(t.contains(QStringLiteral("<preparedReport pages=\"1\">")));
         EXPECT_TRUE(t.contains(QStringLiteral(">Folio: 4321</text>")));
     }},
    {"jpeg", ExportFormat::Jpeg, "forma.jpg",
     [](const QString& p) {
         // A null image means the file is missing or not a readable JPEG.
         const QImage img(p);
         ASSERT_FALSE(img.isNull());
         // A4 at 150 dots per inch.
         EXPECT_NEAR(img.width(), 1240, 2);
         // 210 mm / 25.4 × 150 ≈ 1240.2 and 297 mm / 25.4 × 150 ≈ 1753.9 pixels; the tolerance of
         // 2 allows for rounding either way.
         EXPECT_NEAR(img.height(), 1754, 2);
     }},
    {"csv", ExportFormat::Csv, "forma.csv",
     [](const QString& p) {
         const QString t = readAll(p);
         // One order line as semicolon-separated cells: service code, description and time.
         EXPECT_TRUE(t.contains(QStringLiteral("SRV-AFI;Afinación mayor;01:30")));
     }},
};

class FormExports : public OrderCompany, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(FormExports, WriteTheFormInEachFormat)
{
    insertOrder(3);
    ReportEngine engine(db.get());
    ASSERT_TRUE(engine.loadFromFile(vx::test::shippedTemplate(QStringLiteral("Recepcion.fr3"))));
    engine.setVariable(QStringLiteral("DoctoId"), kOrderId);
    ASSERT_TRUE(engine.prepareReport()) << engine.lastError().toStdString();
    // out is the fixture's output folder, so each format writes its own file there.
    const QString path = out.filePath(QString::fromUtf8(GetParam().file));
    QString error;
    ASSERT_TRUE(exportReport(engine.prepared(), GetParam().format, path, &error)) << error.toStdString();
    GetParam().check(path);
}

// Instance names come from the case's name field, such as "html" or "csv".
INSTANTIATE_TEST_SUITE_P(Forms, FormExports, ::testing::ValuesIn(kExports),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrderCompany, ExportingIntoAFolderThatCannotBeWrittenFailsWithAReason)
{
    insertOrder(1);
    ReportEngine engine(db.get());
    ASSERT_TRUE(engine.loadFromFile(vx::test::shippedTemplate(QStringLiteral("Recepcion.fr3"))));
    engine.setVariable(QStringLiteral("DoctoId"), kOrderId);
    ASSERT_TRUE(engine.prepareReport());
    // A plain file named Reportes stands where a folder would be, so no path under it can be
    // created.
    QFile blocker(out.filePath(QStringLiteral("Reportes")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Excel is exercised here although kExports has no Excel case.
    for (ExportFormat f : {ExportFormat::Csv, ExportFormat::Excel, ExportFormat::Html, ExportFormat::Jpeg}) {
        QString error;
        // The format is printed as an int on failure to tell which one went wrong.
        EXPECT_FALSE(exportReport(engine.prepared(), f, blocker.fileName() + QStringLiteral("/forma.x"), &error)) << int(f);
        EXPECT_FALSE(error.isEmpty()) << int(f);
    }
}

// A template of the engine's other objects over the generated orders: a
// cross-tab of orders by status and mechanic, a barcode of the folio and a
// check box of the review flag.
TEST_F(OrderCompany, CrossTabBarcodeAndCheckBoxPrintWhatTheirQueriesSay)
{
    insertOrder(2);
    Report r = ReportEngine::newTemplate();
    r.variables.push_back({QStringLiteral("DoctoId"), kOrderId, QString()});
    // No WHERE clause, so the cross-tab counts every order in the table, rows by ESTATUS and
    // columns by mechanic name; the LEFT JOIN keeps orders that have no mechanic.
    r.queries.push_back({QStringLiteral("Orden"), QStringLiteral(
        "SELECT O.FOLIO, O.ESTATUS, M.NOMBRE AS MECANICO FROM DORVA_ORDENES_SERVICIOS O "
        "LEFT JOIN DORVA_MECANICOS M ON M.MECANICO_ID = O.MECANICO_ID"), {}});
    // FIRST 1 with ORDER BY SERVICIO_ID takes the order's lowest-numbered line, whose REVISION
    // drives the check box.
    r.queries.push_back({QStringLiteral("Linea"), QStringLiteral(
        "SELECT FIRST 1 REVISION FROM DORVA_SERVICIOS WHERE ORDEN_SERVICIO_ID = :DoctoId ORDER BY SERVICIO_ID"), {}});
    Band b;
    b.kind = BandKind::ReportTitle;
    b.name = QStringLiteral("Titulo");
    b.height = 40;
    ReportObject tab;
    tab.kind = ObjectKind::CrossTab;
    tab.rect = QRectF(0, 0, 150, 10);
    // For a cross-tab the text names the dataset to tabulate rather than text to print.
    tab.text = QStringLiteral("Orden");
    tab.rowField = QStringLiteral("ESTATUS");
    tab.columnField = QStringLiteral("MECANICO");
    b.objects.push_back(tab);
    ReportObject code;
    code.kind = ObjectKind::Barcode;
    code.rect = QRectF(0, 30, 50, 15);
    // The bracketed expression is evaluated when the report is prepared: 4300 + 21 gives 4321,
    // which the barcode item must carry.
    code.text = QStringLiteral("[4300 + 21]");
    b.objects.push_back(code);
    ReportObject check;
    check.kind = ObjectKind::CheckBox;
    check.rect = QRectF(60, 30, 4, 4);
    check.text = QStringLiteral("[Linea.REVISION]");
    b.objects.push_back(check);
    r.bands.push_back(b);

    ReportEngine engine(db.get());
    engine.report() = r;
    ASSERT_TRUE(engine.prepareReport()) << engine.lastError().toStdString();
    const auto page = engine.prepared().page(0);
    QStringList cells;
    bool barcode = false, checked = false;
    // The cross-tab's cells are the page's Text items, taken in the order the engine laid them
    // out.
    for (const PageItem& it : page->items) {
        if (it.kind == PageItem::Text) cells << it.text;
        // Each barcode item overwrites the flag, so the last barcode on the page decides.
        if (it.kind == PageItem::Barcode) barcode = it.text == QLatin1String("4321");
        if (it.kind == PageItem::CheckBox) checked = it.checked;
    }
    // Header row, the one status row with its mechanic, the totals row.
    EXPECT_EQ(cells, (QStringList{QString(), QStringLiteral("Ismael Núñez Garza"), QStringLiteral("Total"),
                                  QStringLiteral("ASIGNACION"), QStringLiteral("1"), QStringLiteral("1"),
                                  QStringLiteral("Total"), QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_TRUE(barcode);
    EXPECT_TRUE(checked);
    // The barcode's digits print under its bars.
    EXPECT_TRUE(vx::test::pdfText(exportPdf(engine.prepared())).contains(QStringLiteral("4321")));
}

} // namespace
