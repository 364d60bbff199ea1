/*
 * Runs the benchmarks chosen on the command line through a reporter that prints Google Benchmark's
 * usual table and also records each plain run's adjusted real time under its name. Afterwards each
 * bench file's print function turns those records into ratios against its baselines.
 */
#include "benchdb.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Keeps each benchmark's mean time so that the ratios can be printed after
// the run, next to Google Benchmark's own table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                vx::bench::results()[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
};

} // namespace

void printDataRatios();
void printListRatios();
void printEditorRatios();
void printHostRatios();
void printPurchaseRatios();
void printReminderRatios();
void printReportRatios();
void printWorkStatusRatios();
void printSyncRatios();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (lower is better; 1.0 = same as the baseline):\n");
    printDataRatios();
    printListRatios();
    printEditorRatios();
    printHostRatios();
    printPurchaseRatios();
    printReminderRatios();
    printReportRatios();
    printWorkStatusRatios();
    printSyncRatios();
    benchmark::Shutdown();
    return 0;
}
