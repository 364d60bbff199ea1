#pragma once

#include "data/database.h"

#include <QString>
#include <map>
#include <memory>
#include <string>

namespace vx::data {
class Query;
}

namespace vx::bench {

// A database of its own for the run, on the private server named by the
// same environment as the tests (VEXARO_FB_PORT, VEXARO_FB_ROOT).
std::unique_ptr<data::Database> createBenchDb(const QString& name);
// A fresh copy of the stand-in company template (scripts/bench.sh builds
// it) in the bench folder; returns its path.
QString copyCompanyTemplate(const QString& name);
// An existing database file on that server, as SYSDBA.
std::unique_ptr<data::Database> openBenchDb(const QString& path);
QString benchDir();

// Runs the statement and reads every value of every row, as the baseline
// that data sets are compared with; returns the number of rows.
long fetchEverything(data::Query& q);

// Mean real time per iteration of each finished benchmark, by name.
std::map<std::string, double>& results();
void printRatio(const std::string& label, const std::string& measured, const std::string& baseline);

} // namespace vx::bench
