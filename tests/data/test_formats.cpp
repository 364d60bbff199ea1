#include "data/formats.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <gtest/gtest.h>

using namespace vx::data;

struct NumberCase {
    double value;
    const char* pattern;
    const char* expected;
};

class NumberFormat : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberFormat, MatchesThePattern)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(formatNumber(c.value, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.expected))
        << c.value << " " << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFormat,
    ::testing::Values(NumberCase{1234567.891, "#,##0.00", "1,234,567.89"}, NumberCase{0, "#,##0.00", "0.00"},
                      NumberCase{-1234.5, "#,##0.00", "-1,234.50"}, NumberCase{1234.5, "0.00", "1234.50"},
                      NumberCase{0.005, "#,##0.00", "0.01"}, NumberCase{-0.001, "#,##0.00", "0.00"},
                      NumberCase{12.5, "#,##0.000000", "12.500000"}, NumberCase{98765.4, "#,#0.00", "98,765.40"},
                      NumberCase{0, "#,###", ""}, NumberCase{15300, "#,###", "15,300"},
                      NumberCase{999.999, "#,##0.00", "1,000.00"}, NumberCase{42, "0", "42"}));

TEST(DateFormat, UsesTwelveHourClockWithAmPm)
{
    const QString pattern = QStringLiteral("dd.mm.yyyy hh:mm AMPM");
    EXPECT_EQ(formatDateTime(QDateTime(QDate(2024, 3, 5), QTime(9, 7)), pattern), QStringLiteral("05.03.2024 09:07 a.m."));
    EXPECT_EQ(formatDateTime(QDateTime(QDate(2024, 12, 31), QTime(15, 45)), pattern), QStringLiteral("31.12.2024 03:45 p.m."));
    EXPECT_EQ(formatDateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 5)), pattern), QStringLiteral("01.01.2024 12:05 a.m."));
}

TEST(DateFormat, DatesAndDurations)
{
    EXPECT_EQ(formatDateTime(QDate(2012, 2, 11), QStringLiteral("dd.mm.yyyy")), QStringLiteral("11.02.2012"));
    EXPECT_EQ(formatDateTime(QTime(14, 30), QStringLiteral("hh:mm")), QStringLiteral("14:30"));
    EXPECT_EQ(formatValue(QVariant(), QStringLiteral("#,##0.00")), QString());
    EXPECT_EQ(formatValue(QDate(2020, 7, 9), QString()), QStringLiteral("09.07.2020"));
}
