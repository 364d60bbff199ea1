// The remaining time of the work-status footer: whole minutes of the open
// lines, shown as "HH:MM" under a day and with the whole days before it from
// one day on.
#include "orders/workstatuslines.h"

#include <QTime>
#include <gtest/gtest.h>

using vx::orders::WorkStatusLines;

namespace {

struct RemainingCase {
    const char* name;
    qint64 minutes;
    const char* shown;
};

class RemainingTime : public ::testing::TestWithParam<RemainingCase> {};

TEST_P(RemainingTime, IsShownInDaysHoursAndMinutes)
{
    const RemainingCase c = GetParam();
    EXPECT_EQ(WorkStatusLines::formatRemaining(c.minutes).toStdString(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Footer, RemainingTime,
                         ::testing::Values(RemainingCase{"nada", 0, "00:00"},
                                           RemainingCase{"un_minuto", 1, "00:01"},
                                           RemainingCase{"casi_un_dia", 1439, "23:59"},
                                           RemainingCase{"un_dia", 1440, "1 00:00"},
                                           RemainingCase{"veintisiete_y_media", 27 * 60 + 30, "1 03:30"},
                                           RemainingCase{"quinientas_horas", 500 * 60, "20 20:00"},
                                           RemainingCase{"cien_dias", 100 * 1440 + 61, "100 01:01"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RemainingTime, ALineCountsItsHoursAndMinutesOnly)
{
    EXPECT_EQ(WorkStatusLines::minutesOf(QTime(23, 59, 59)), 1439);
    EXPECT_EQ(WorkStatusLines::minutesOf(QTime(0, 0)), 0);
    EXPECT_EQ(WorkStatusLines::minutesOf(QVariant()), 0);
}

} // namespace
