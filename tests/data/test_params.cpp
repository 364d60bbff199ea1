/*
 * Checks that Query::parseParams turns each :NAME marker into a positional ? and returns the names
 * in order of appearance, uppercased, with repeats kept. Colons inside single-quoted literals,
 * double-quoted identifiers, line and block comments, and between digits stay untouched.
 */
#include "data/query.h"

#include <gtest/gtest.h>

using vx::data::Query;

struct ParamCase {
    const char* sql;
    const char* parsed;
    QStringList names;
};

// Has no state; each ParamCase below becomes one test instance.
class NamedParams : public ::testing::TestWithParam<ParamCase> {};

TEST_P(NamedParams, AreReplacedOnlyOutsideLiteralsAndComments)
{
    const ParamCase& c = GetParam();
    QStringList names;
    // The names list is filled through the out-pointer, so both the rewritten text and the names
    // are compared.
    EXPECT_EQ(Query::parseParams(QString::fromUtf8(c.sql), &names), QString::fromUtf8(c.parsed));
    EXPECT_EQ(names, c.names);
}

// ":x" is reported as "X" and X appears twice, so names are uppercased and duplicates kept;
// "10:30" yields no names.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamedParams,
    ::testing::Values(
        ParamCase{"SELECT * FROM T WHERE A = :A", "SELECT * FROM T WHERE A = ?", {"A"}},
        ParamCase{"UPDATE T SET X=:x WHERE ID=:OLD_ID AND X<>:X", "UPDATE T SET X=? WHERE ID=? AND X<>?", {"X", "OLD_ID", "X"}},
        ParamCase{"SELECT ':NO' FROM T WHERE A=:SI", "SELECT ':NO' FROM T WHERE A=?", {"SI"}},
        ParamCase{"SELECT 'it''s :NO' FROM T WHERE A=:SI", "SELECT 'it''s :NO' FROM T WHERE A=?", {"SI"}},
        ParamCase{"SELECT \"COL:NO\" FROM T -- :NO\nWHERE A=:SI /* :NO */", "SELECT \"COL:NO\" FROM T -- :NO\nWHERE A=? /* :NO */", {"SI"}},
        ParamCase{"SELECT * FROM GET_CLAVE_CLI(:CLIENTE_ID)", "SELECT * FROM GET_CLAVE_CLI(?)", {"CLIENTE_ID"}},
        ParamCase{"SELECT 1 FROM RDB$DATABASE WHERE 1 = :P1 OR 2 =:P_2", "SELECT 1 FROM RDB$DATABASE WHERE 1 = ? OR 2 =?", {"P1", "P_2"}},
        ParamCase{"WHERE NOMBRE =:NOM", "WHERE NOMBRE =?", {"NOM"}},
        ParamCase{"SELECT 10:30 FROM X", "SELECT 10:30 FROM X", {}}));
