#pragma once

// The process context: what outlives an engine entry. The device filters and the verbose
// level as the last entry left them, the embedding program's process-wide hooks, the
// progress bar's throttle, the reports of the run in progress, the last error the latest
// entry left, the clock each run takes at its entry and the guard that lets one run in at
// a time. There is one of it, this_process(); everything a single run needs lives in its
// run_context instead, made afresh at each entry.
//
// Who touches what: run_active is the guard's, on any thread. last_error is read by any
// thread under its lock. The process-wide hooks are set by the embedding program
// between runs. Everything else belongs to the run the guard admitted: only that
// entry's thread reads or writes it, so a refused entry on another thread never meets it.

#include "device_clock.h"
#include "device_filters.h"
#include "engine.h"
#include "hooks.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

namespace vornix {

struct progress_throttle {
    std::uint64_t last_cells = ~std::uint64_t{0};
    std::time_t last_second = 0;
};

// What the reports of the run in progress have come to. Only the run that the one-run
// guard let in touches it, so a refused entry on another thread never meets its writes.
struct run_reports {
    std::string latest;  // the latest report's text, which the code that made it carries on
    std::string first_failure;  // the run's last error: what failed later came after it
    std::string part_status;  // the part's error status that the next failure reports, noted before it
    std::string first_cause;  // the first failure's part status, or its own text
    engine_failure_kind first_kind = engine_failure_kind::none;  // none until the run fails
    int first_libusb_code = 0;
    bool latest_is_first = false;
    engine_failure_kind scoped_kind = engine_failure_kind::other;  // what a report without a kind of its own is
    bool device_changed = false;  // the run has sent an erase or a write
    bool changed_before_failing = false;  // device_changed when the first failure came
};

// The last error of the entry that ended last, for callers on any thread.
struct published_error {
    std::mutex mutex;
    std::string text;
    std::string cause;
    engine_failure_kind kind = engine_failure_kind::none;
    int libusb_code = 0;
    bool device_changed = false;
};

struct process_context {
    device_filters filters;  // a later entry without filter options looks for the same device
    std::int32_t verbose_level = 0;  // the count of -v: traces at 1, per-request traces at 2, libusb's at 3
    // The published interface of dfumain and dfumain_with_file: set_output_callback and
    // set_progress_callback install them. A run's own hooks are in its run context.
    engine_output_function output_hook = nullptr;
    engine_progress_function progress_hook = nullptr;
    progress_throttle progress;  // lasts across entries, so a new run's first drawing may be held back
    run_reports reports;
    published_error last_error;
    std::atomic<bool> run_active{false};
    device_clock clock;  // the clock each run takes at its entry; a test puts its own in between runs
};

process_context& this_process();

inline std::int32_t verbosity()
{
    return this_process().verbose_level;
}

}  // namespace vornix
