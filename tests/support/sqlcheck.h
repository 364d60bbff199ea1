#pragma once

#include "sqlrecorder.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vx::test {

// The SQL texts the sources hold as literals: the program's own (with the
// shipped report templates' queries) and the tests' own statements.
const std::vector<const char*>& programSqlTexts();
const std::vector<const char*>& testSqlTexts();

// What the data layer sent that is none of those texts: a statement that
// was put together at run time, where typed text could have become SQL.
// Savepoint statements are named by the data layer itself and pass.
QStringList unknownSqlTexts(const QStringList& sent);

// Installs, for every test of the binary, a watch on the data layer that
// fails the test when it sent an SQL text that is not a fixed one.
void installFixedSqlCheck();

} // namespace vx::test
