/*
 * Admits one run at a time, resets the settings, reads the options and runs the sequence, turning
 * a thrown engine_exit into the returned status.
 */
#include "engine.h"

#include "diagnostics.h"
#include "dfuse_target.h"
#include "options.h"
#include "run.h"

#include <atomic>

namespace {

std::atomic<bool> run_active{false};

class single_run_guard {
public:
    // exchange sets the flag and returns its old value in one atomic step, so of two threads
    // arriving together only one sees false.
    single_run_guard() : acquired_(!run_active.exchange(true)) {}
    ~single_run_guard()
    {
        // Only the guard that took the flag clears it; a refused entry must not release the run in
        // progress.
        if (acquired_)
            run_active = false;
    }
    single_run_guard(const single_run_guard&) = delete;
    single_run_guard& operator=(const single_run_guard&) = delete;

    bool acquired() const { return acquired_; }

private:
    bool acquired_;
};

}  // namespace

int dfumain_with_file(int argc, char** argv, const char* path)
{
    const single_run_guard guard;
    // Refusal comes before the resets below, which would otherwise disturb the running entry's
    // settings.
    if (!guard.acquired()) {
        report_error("Another vornix run is in progress in this process; try again when it has ended");
        return status_software;
    }
    try {
        reset_run_settings();
        dfuse_options = dfuse_target{};
        if (auto status = read_options(argc, argv, path))
            return *status;
        return run_sequence();
    } catch (const engine_exit& exit) {
        return exit.status;
    }
}

int dfumain(int argc, char** argv)
{
    return dfumain_with_file(argc, argv, nullptr);
}
