// Template files: the shipped ones read and write back unchanged; a missing
// file reports that it did not exist; a damaged one leaves the engine empty
// with a reason, and nothing crashes.
#include "reportfixture.h"

#include "reportengine/reportengine.h"
#include "reportengine/template.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vx::reportengine;

namespace {

// The four shipped templates, each round-tripped by the test below.
const char* const kShipped[] = {"Recepcion.fr3", "Asignacion.fr3", "Ordenes abiertas por estatus.fr3",
                                "Ordenes cerradas por periodo.fr3"};

class ShippedTemplates : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedTemplates, ReadAndWriteBackWithoutLosingAnything)
{
    QFile f(vx::test::shippedTemplate(QString::fromUtf8(GetParam())));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    const Report first = parseTemplate(f.readAll());
    EXPECT_FALSE(first.description.isEmpty());
    EXPECT_FALSE(first.bands.empty());
    // The first write settles whatever the shipped file holds; the second must reproduce it byte
    // for byte, so nothing is lost or reordered between parse and write.
    const QByteArray written = writeTemplate(first);
    const Report second = parseTemplate(written);
    EXPECT_EQ(writeTemplate(second), written);
    EXPECT_EQ(second.description, first.description);
    ASSERT_EQ(second.queries.size(), first.queries.size());
    for (std::size_t i = 0; i < first.queries.size(); ++i)
        EXPECT_EQ(second.queries[i].sql, first.queries[i].sql);
}

INSTANTIATE_TEST_SUITE_P(Templates, ShippedTemplates, ::testing::ValuesIn(kShipped));

TEST(Templates, TheOrderFormsSelectTheOrderByDoctoId)
{
    for (const char* name : {"Recepcion.fr3", "Asignacion.fr3"}) {
        // No database: loading and inspecting a template needs none.
        ReportEngine engine;
        ASSERT_TRUE(engine.loadFromFile(vx::test::shippedTemplate(QString::fromUtf8(name))));
        ASSERT_TRUE(engine.loadError().isEmpty()) << engine.loadError().toStdString();
        ASSERT_NE(engine.report().variable(QStringLiteral("DoctoId")), nullptr) << name;
        // The Orden query must take the :DoctoId parameter, which the order-form tests rely on to
        // pick one order.
        EXPECT_TRUE(engine.report().query(QStringLiteral("Orden"))->sql.contains(QLatin1String(":DoctoId"))) << name;
    }
}

struct Damaged {
    const char* name;
    QByteArray bytes;
};

void PrintTo(const Damaged& c, std::ostream* os) { *os << c.name; }

// Each breaks loading differently: no bytes, a non-XML text format, XML with another root, XML cut
// mid-element, an unknown band kind, a non-numeric height, and margins of 150 + 80 = 230 mm on a
// 210 mm page.
const Damaged kDamaged[] = {
    {"empty_file", QByteArray()},
    {"not_xml", QByteArray("object frxReport: TfrxReport\n  Version = '4.0'\nend\n")},
    {"other_xml", QByteArray("<?xml version=\"1.0\"?><html><body/></html>")},
    {"cut_in_half", QByteArray("<?xml version=\"1.0\"?><report version=\"1\"><bands><band kind=\"MasterData\" name=\"x\">"
                               "<text x=\"0\" y=\"0\" w=\"10\"")},
    {"unknown_band", QByteArray("<report><bands><band kind=\"Sideways\" name=\"x\"/></bands></report>")},
    {"bad_number", QByteArray("<report><bands><band kind=\"MasterData\" name=\"x\" height=\"diez\"/></bands></report>")},
    {"margins_eat_the_page", QByteArray("<report><page width=\"210\" height=\"297\" left=\"150\" right=\"80\"/></report>")},
};

class DamagedTemplates : public ::testing::TestWithParam<Damaged> {};

TEST_P(DamagedTemplates, LeaveTheEngineEmptyWithAReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Dañado.fr3"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(GetParam().bytes);
    f.close();

    ReportEngine engine;
    // Recepcion is loaded first so any band or description left from it would fail the checks
    // below.
    ASSERT_TRUE(engine.loadFromFile(vx::test::shippedTemplate(QStringLiteral("Recepcion.fr3"))));
    // True means the file was found; the damage shows only in loadError.
    EXPECT_TRUE(engine.loadFromFile(path)) << "the file exists";
    EXPECT_FALSE(engine.loadError().isEmpty());
    EXPECT_TRUE(engine.report().bands.empty());
    EXPECT_TRUE(engine.description().isEmpty());
    // Preparing the empty engine gives one blank page, not a crash.
    EXPECT_TRUE(engine.prepareReport()) << engine.lastError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Templates, DamagedTemplates, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Templates, LoadingAMissingFileEmptiesTheEngineAndSaysItDidNotExist)
{
    ReportEngine engine;
    ASSERT_TRUE(engine.loadFromFile(vx::test::shippedTemplate(QStringLiteral("Recepcion.fr3"))));
    EXPECT_FALSE(engine.loadFromFile(QDir::tempPath() + QStringLiteral("/no-existe/Recepcion.fr3")));
    // A missing file differs from a damaged one: false is returned and loadError stays empty.
    EXPECT_TRUE(engine.loadError().isEmpty());
    EXPECT_TRUE(engine.report().isEmpty());
}

TEST(Templates, ANewTemplateIsA4PortraitWithTenMillimetreMargins)
{
    ReportEngine engine;
    engine.loadFromFile(vx::test::shippedTemplate(QStringLiteral("Ordenes abiertas por estatus.fr3")));
    // clear() after a load must reset the page setup, not only bands and queries.
    engine.clear();
    const PageSetup& p = engine.report().page;
    EXPECT_EQ(p.width, 210);
    EXPECT_EQ(p.height, 297);
    EXPECT_FALSE(p.landscape);
    EXPECT_EQ(p.left, 10);
    EXPECT_EQ(p.top, 10);
    EXPECT_EQ(p.right, 10);
    EXPECT_EQ(p.bottom, 10);
}

TEST(Templates, SavingWhereNoFileCanBeWrittenFailsWithAReason)
{
    QTemporaryDir dir;
    // A file where the folder should be: nothing can be written under it, root or not.
    const QString blocker = dir.filePath(QStringLiteral("Reportes"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ReportEngine engine;
    QString error;
    // The folder in this path is the blocker file, so Nuevo.fr3 cannot be created under it.
    EXPECT_FALSE(engine.saveToFile(blocker + QStringLiteral("/Nuevo.fr3"), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
