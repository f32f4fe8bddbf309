/*
 * Runs the registered benchmarks through a console reporter that remembers whether a run ended in
 * an error, and turns that flag into the exit status once they are done.
 */
#include "benchmark_exit_status.h"

#include <benchmark/benchmark.h>

#include <vector>

#include <unistd.h>

namespace {

// The library's console output: colours on a terminal only, counters after each line.
class error_noting_reporter : public benchmark::ConsoleReporter {
public:
    error_noting_reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The flag is never cleared, because ReportRuns is called again for later benchmarks and
        // one error must outlast them.
        for (const Run& run : runs)
            failed = failed || run.error_occurred;
        ConsoleReporter::ReportRuns(runs);
    }
    bool failed = false;
};

}  // namespace

int run_benchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 64;
    error_noting_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed ? 1 : 0;
}
