/*
 * Table-driven tests for the formatting and parsing helpers: number patterns, date and time
 * patterns, conversion to scaled integers, and reading numbers, dates and times from text. Each
 * parameterized suite runs one check over a list of cases. The cases pin rounding half away from
 * zero on the decimal as written, grouping of thousands in threes, empty output where a pattern
 * asks for no digits, and refusal of malformed or out-of-range input. The parse suites also
 * compare related parsers against each other for the same text.
 */
#include "data/formats.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <gtest/gtest.h>

using namespace vx::data;

// Pattern and expected text are Latin-1 literals converted when the test runs.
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

// Some cases pin less obvious behaviour. 0 with `#,###` gives an empty string, since the pattern
// forces no digit. `#,#0.00` still groups in threes. -0.001 rounds to `0.00` with no minus sign.
// 999.999 carries over to `1,000.00`.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFormat,
    ::testing::Values(NumberCase{1234567.891, "#,##0.00", "1,234,567.89"}, NumberCase{0, "#,##0.00", "0.00"},
                      NumberCase{-1234.5, "#,##0.00", "-1,234.50"}, NumberCase{1234.5, "0.00", "1234.50"},
                      NumberCase{0.005, "#,##0.00", "0.01"}, NumberCase{-0.001, "#,##0.00", "0.00"},
                      NumberCase{12.5, "#,##0.000000", "12.500000"}, NumberCase{98765.4, "#,#0.00", "98,765.40"},
                      NumberCase{0, "#,###", ""}, NumberCase{15300, "#,###", "15,300"},
                      NumberCase{999.999, "#,##0.00", "1,000.00"}, NumberCase{42, "0", "42"},
                      // Halves on the decimal as written, though the double lies just below it.
                      NumberCase{1.005, "#,##0.00", "1.01"}, NumberCase{-1.005, "#,##0.00", "-1.01"},
                      NumberCase{2.675, "0.00", "2.68"}, NumberCase{1234567.895, "#,##0.00", "1,234,567.90"},
                      NumberCase{0.0000005, "#,##0.000000", "0.000001"}));

// `mm` after `dd` reads as the month, and after `hh` as the minutes. Hour 0 prints as 12 a.m. and
// 15 prints as 03 p.m.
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
    // A null QVariant gives an empty string whatever the pattern.
    EXPECT_EQ(formatValue(QVariant(), QStringLiteral("#,##0.00")), QString());
    // With an empty pattern a date falls back to the `dd.mm.yyyy` form.
    EXPECT_EQ(formatValue(QDate(2020, 7, 9), QString()), QStringLiteral("09.07.2020"));
}

// Numbers stored at a scale: what a person reads, rounded half away from zero.
struct ScaledCase {
    QVariant value;
    int scale;
    bool ok;
    qint64 expected;
};

class ScaledInteger : public ::testing::TestWithParam<ScaledCase> {};

TEST_P(ScaledInteger, RoundsTheDecimalAsWritten)
{
    const ScaledCase& c = GetParam();
    // Preset so a successful call that never wrote `out` shows up as a mismatch; on failure `out`
    // is not checked.
    qint64 out = -777;
    EXPECT_EQ(toScaledInteger(c.value, c.scale, out), c.ok) << c.value.toString().toStdString();
    if (c.ok) {
        EXPECT_EQ(out, c.expected) << c.value.toString().toStdString();
    }
}

// For example, 1.005 at scale 2 is read as 100.5 hundredths and rounds away from zero to 101.
// -0.004 gives 0. Text may carry surrounding spaces and comma thousands, but `12,5` is refused.
// 1e30 at scale 2 is 1e32, far beyond the qint64 limit of about 9.2e18, so it fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScaledInteger,
    ::testing::Values(ScaledCase{1.005, 2, true, 101}, ScaledCase{-1.005, 2, true, -101},
                      ScaledCase{2.675, 2, true, 268}, ScaledCase{1.015, 2, true, 102},
                      ScaledCase{0.125, 2, true, 13}, ScaledCase{1.004999, 2, true, 100},
                      ScaledCase{1234567.895, 2, true, 123456790}, ScaledCase{9.9999, 2, true, 1000},
                      ScaledCase{-0.004, 2, true, 0}, ScaledCase{QVariant(qlonglong(7)), 2, true, 700},
                      ScaledCase{QVariant(12), 0, true, 12}, ScaledCase{2.5, 0, true, 3},
                      ScaledCase{QStringLiteral("1.005"), 2, true, 101},
                      ScaledCase{QStringLiteral(" 1,234.565 "), 2, true, 123457},
                      ScaledCase{QStringLiteral("0.00000000000000000001"), 4, true, 0},
                      ScaledCase{QStringLiteral("12,5"), 2, false, 0}, ScaledCase{QStringLiteral("doce"), 2, false, 0},
                      ScaledCase{QStringLiteral(""), 2, false, 0}, ScaledCase{1e30, 2, false, 0}));

// What users type into a number cell or a filter bound.
struct NumberText {
    const char* text;
    bool ok;
    double expected;
};

class NumberParse : public ::testing::TestWithParam<NumberText> {};

// `out` starts at -1 and is compared only when the case expects success.
TEST_P(NumberParse, ReadsPointDecimalsAndThousandsInThrees)
{
    double out = -1;
    EXPECT_EQ(parseNumber(QString::fromUtf8(GetParam().text), out), GetParam().ok) << GetParam().text;
    if (GetParam().ok) {
        EXPECT_DOUBLE_EQ(out, GetParam().expected) << GetParam().text;
    }
}

// The comma is read only as a thousands separator: `1,234,567` passes, but `12,5` and a second
// point are refused. A bare minus sign or empty text is refused too.
INSTANTIATE_TEST_SUITE_P(Cases, NumberParse,
                         ::testing::Values(NumberText{"1234.5", true, 1234.5}, NumberText{"1,234.5", true, 1234.5},
                                           NumberText{" -0.25 ", true, -0.25}, NumberText{".5", true, 0.5},
                                           NumberText{"1,234,567", true, 1234567}, NumberText{"12,5", false, 0},
                                           NumberText{"1.2.3", false, 0}, NumberText{"", false, 0},
                                           NumberText{"-", false, 0}, NumberText{"abc", false, 0}));

// Dates and times as typed in the windows, as the filter bounds take them and
// as statements receive them as text.
struct DateText {
    const char* text;
    QDateTime expected;  // invalid: refused
    bool hasTime;
    bool hasSeconds;
};

class DateParse : public ::testing::TestWithParam<DateText> {};

// For accepted text, parseDateTime must give the same moment as parseDateTimeText. parseDate must
// succeed exactly when the text has no time part.
TEST_P(DateParse, ReadsTheFormsUsersAndStatementsWrite)
{
    const DateText& c = GetParam();
    DateTimeText r;
    const bool ok = parseDateTimeText(QString::fromUtf8(c.text), r);
    ASSERT_EQ(ok, c.expected.isValid()) << c.text;
    if (!ok)
        return;
    EXPECT_EQ(QDateTime(r.date, r.time), c.expected) << c.text;
    EXPECT_EQ(r.hasTime, c.hasTime) << c.text;
    EXPECT_EQ(r.hasSeconds, c.hasSeconds) << c.text;
    EXPECT_EQ(parseDateTime(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_EQ(parseDate(QString::fromUtf8(c.text)).isValid(), !c.hasTime) << c.text;
}

// Shared date that every accepted case expects.
const QDate kFeb11(2012, 2, 11);

// Day-first dates take `.`, `/` or `-`, and year-first ISO dates are also read. A two-digit year,
// 30 February, hour 25, and a 24-hour time such as 14:30 followed by `p.m.` are all refused.
// `12:05 a.m.` maps to 00:05. Fractional seconds still count as having seconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateParse,
    ::testing::Values(DateText{"11.02.2012", QDateTime(kFeb11, QTime(0, 0)), false, false},
                      DateText{"11/2/2012", QDateTime(kFeb11, QTime(0, 0)), false, false},
                      DateText{"11-02-2012", QDateTime(kFeb11, QTime(0, 0)), false, false},
                      DateText{"2012-02-11", QDateTime(kFeb11, QTime(0, 0)), false, false},
                      DateText{"11.02.2012 14:30", QDateTime(kFeb11, QTime(14, 30)), true, false},
                      DateText{"11.02.2012 02:30 p.m.", QDateTime(kFeb11, QTime(14, 30)), true, false},
                      DateText{"11.02.2012 12:05 a.m.", QDateTime(kFeb11, QTime(0, 5)), true, false},
                      DateText{"11.02.2012 2:30 PM", QDateTime(kFeb11, QTime(14, 30)), true, false},
                      DateText{"11.02.2012 14:30:15", QDateTime(kFeb11, QTime(14, 30, 15)), true, true},
                      DateText{"2012-02-11T14:30:15.250", QDateTime(kFeb11, QTime(14, 30, 15, 250)), true, true},
                      DateText{"2012-02-11 14:30:15", QDateTime(kFeb11, QTime(14, 30, 15)), true, true},
                      DateText{"30.02.2012", QDateTime(), false, false},
                      DateText{"11.02.12", QDateTime(), false, false},
                      DateText{"11.02.2012 25:00", QDateTime(), false, false},
                      DateText{"11.02.2012 14:30 p.m.", QDateTime(), false, false},
                      DateText{"ayer", QDateTime(), false, false}));

// Colon-separated times only: `0130` is refused, as is 24:00. `.5` seconds becomes 500 ms, and
// `p.m.` adds twelve hours, so 09:05 p.m. becomes 21:05.
TEST(TimeParse, ReadsHoursAndMinutesWithOrWithoutTheClockHalf)
{
    EXPECT_EQ(parseTime(QStringLiteral("14:30")), QTime(14, 30));
    EXPECT_EQ(parseTime(QStringLiteral("9:05")), QTime(9, 5));
    EXPECT_EQ(parseTime(QStringLiteral("09:05 p.m.")), QTime(21, 5));
    EXPECT_EQ(parseTime(QStringLiteral("14:30:15.5")), QTime(14, 30, 15, 500));
    EXPECT_FALSE(parseTime(QStringLiteral("0130")).isValid());
    EXPECT_FALSE(parseTime(QStringLiteral("24:00")).isValid());
}
