// The check every test binary runs: each SQL text the data layer sends must
// be one the sources hold as a literal. Here it is shown to catch a statement
// put together from typed text, both as a rule and inside a real test run.
#include "data/query.h"
#include "data/transaction.h"
#include "sqlcheck.h"
#include "testserver.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

using namespace vx::data;

namespace {

const QString kMechanics = QStringLiteral("SELECT MECANICO_ID FROM DORVA_MECANICOS WHERE NOMBRE = :NOMBRE");

struct Case {
    const char* what;
    QString sent;
    bool fixed;
};

TEST(FixedSqlCheck, TellsAFixedTextFromOneThatHoldsTypedText)
{
    const Case cases[] = {
        {"a fixed text", kMechanics, true},
        {"a savepoint the data layer named", QStringLiteral("SAVEPOINT GENERA_SP12"), true},
        // Put together here, so that the test's own literals do not hold them.
        {"the typed value in place of the parameter",
         QString(kMechanics).replace(QStringLiteral(":NOMBRE"), QStringLiteral("'O''Brien'")), false},
        {"a statement after a savepoint", QStringLiteral("SAVEPOINT X") + QStringLiteral("; DELETE FROM DORVA_MECANICOS"),
         false},
        {"a fixed text with one more blank", kMechanics + QLatin1Char(' '), false},
        {"a fixed text with a condition added", kMechanics + QStringLiteral(" OR 1=1"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vx::test::unknownSqlTexts({c.sent}).isEmpty(), c.fixed) << c.what;
}

TEST(FixedSqlCheck, TheShippedReportTemplatesQueriesAreFixedTexts)
{
    QFile f(QStringLiteral(VEXARO_SOURCE_DIR "/reports/templates/Asignacion.fr3"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(f.readAll());
    const qsizetype from = xml.indexOf(QStringLiteral("<sql>")) + 5;
    const QString query = xml.mid(from, xml.indexOf(QStringLiteral("</sql>"), from) - from)
                              .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                              .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                              .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
                              .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                              .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    ASSERT_TRUE(query.startsWith(QStringLiteral("SELECT")));
    EXPECT_EQ(vx::test::unknownSqlTexts({query}), QStringList());
}

// Run only by the next test, in a process of its own: it sends a statement
// with typed text spliced in, which the check must turn into a failure.
TEST(FixedSqlCheck, DISABLED_SplicesTypedText)
{
    vx::test::TestCompany company;
    auto db = company.connect();
    Transaction tr(*db, QStringLiteral("trSplice"));
    tr.start();
    const QString typed = QStringLiteral("Pérez");
    Query q(tr, QStringLiteral("SELECT COUNT(*) FROM DORVA_MECANICOS WHERE NOMBRE = '") + typed + QLatin1Char('\''));
    q.execute();
    ASSERT_TRUE(q.next());
}

TEST(FixedSqlCheck, ATestThatMadeTheProgramSendASplicedStatementFails)
{
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
              {QStringLiteral("--gtest_also_run_disabled_tests"),
               QStringLiteral("--gtest_filter=FixedSqlCheck.DISABLED_SplicesTypedText")});
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString out = QString::fromUtf8(run.readAll());
    EXPECT_NE(run.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("none of the program's fixed texts"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("WHERE NOMBRE = 'Pérez'"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  FAILED  ] FixedSqlCheck.DISABLED_SplicesTypedText"))) << out.toStdString();
}

} // namespace
