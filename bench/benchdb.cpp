/*
 * Creates, copies and opens Firebird database files for benchmarks in a folder under the root that
 * the environment names, and connects to all of them as SYSDBA through one shared connection
 * builder. Settings come from environment variables, and only the host and password have
 * fallbacks. fetchEverything gives the baseline read of a query. results() is one process-wide map
 * of timings by benchmark name, which printRatio reads to compare two entries.
 */
#include "benchdb.h"

#include "data/query.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <stdexcept>

namespace vx::bench {

// Returns the variable when it is set and not empty, and otherwise the fallback. With neither, it
// throws, so a run started without the setup script stops at the first lookup.
static QString env(const char* name, const char* fallback = nullptr)
{
    const QString v = qEnvironmentVariable(name);
    if (!v.isEmpty())
        return v;
    if (fallback)
        return QString::fromLatin1(fallback);
    throw std::runtime_error(std::string(name) + " is not set: run scripts/bench.sh");
}

QString benchDir()
{
    const QString dir = env("VEXARO_FB_ROOT") + QStringLiteral("/bench/");
    // mkpath also succeeds when the folder already exists, so every call can make sure it is
    // there.
    QDir().mkpath(dir);
    return dir;
}

// A SYSDBA connection to a file on the bench's server, not yet opened.
static std::unique_ptr<data::Database> sysdbaOn(const QString& path)
{
    auto db = std::make_unique<data::Database>(path);
    db->setDatabaseName(env("VEXARO_FB_HOST", "127.0.0.1") + QLatin1Char('/') + env("VEXARO_FB_PORT")
                        + QLatin1Char(':') + path);
    db->addParam(QStringLiteral("user_name=SYSDBA"));
    db->addParam(QStringLiteral("password=") + env("VEXARO_FB_PASSWORD", "masterkey"));
    return db;
}

std::unique_ptr<data::Database> createBenchDb(const QString& name)
{
    const QString path = benchDir() + name + QStringLiteral(".fdb");
    // The old file is removed first because Firebird refuses to create a database over an existing
    // file.
    QFile::remove(path);
    auto db = sysdbaOn(path);
    db->create();
    return db;
}

QString copyCompanyTemplate(const QString& name)
{
    const QString path = benchDir() + name + QStringLiteral(".fdb");
    QFile::remove(path);
    const QString tpl = env("VEXARO_FB_ROOT") + QStringLiteral("/templates/company.fdb");
    if (!QFile::copy(tpl, path))
        throw std::runtime_error("no company template: run scripts/bench.sh");
    return path;
}

std::unique_ptr<data::Database> openBenchDb(const QString& path)
{
    auto db = sysdbaOn(path);
    db->open();
    return db;
}

long fetchEverything(data::Query& q)
{
    q.execute();
    long rows = 0;
    while (q.next()) {
        for (int c = 0; c < q.columnCount(); ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    return rows;
}

std::map<std::string, double>& results()
{
    static std::map<std::string, double> r;
    return r;
}

void printRatio(const std::string& label, const std::string& measured, const std::string& baseline)
{
    const auto& r = results();
    const auto m = r.find(measured), b = r.find(baseline);
    if (m == r.end() || b == r.end() || b->second <= 0)
        return;
    // A missing entry, or a baseline of zero or less, prints nothing. Otherwise, for example, 30
    // ms against 20 ms prints a ratio of 1.500.
    std::printf("%-44s %10.2f ms  vs %10.2f ms  ratio %.3f\n", label.c_str(), m->second, b->second, m->second / b->second);
}

} // namespace vx::bench
