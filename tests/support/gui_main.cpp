#include "sqlcheck.h"

#include <QApplication>
#include <gtest/gtest.h>

// The main of every test group that shows windows: offscreen unless told
// otherwise, and every statement sent must be one of the fixed texts.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vexaro"));
    ::testing::InitGoogleTest(&argc, argv);
    vx::test::installFixedSqlCheck();
    return RUN_ALL_TESTS();
}
