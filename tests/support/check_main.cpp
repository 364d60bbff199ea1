#include "sqlcheck.h"

#include <gtest/gtest.h>

// The main of the test groups that run the program's statements without
// windows: every statement sent must be one of the fixed texts.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    vx::test::installFixedSqlCheck();
    return RUN_ALL_TESTS();
}
