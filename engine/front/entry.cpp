#include "engine.h"

#include "device_filters.h"
#include "diagnostics.h"
#include "hooks.h"
#include "process_context.h"
#include "options.h"
#include "run.h"

#include <atomic>
#include <exception>
#include <new>

namespace vornix {

namespace {

class single_run_guard {
public:
    single_run_guard() : acquired_(!this_process().run_active.exchange(true)) {}
    ~single_run_guard()
    {
        if (acquired_)
            this_process().run_active = false;
    }
    single_run_guard(const single_run_guard&) = delete;
    single_run_guard& operator=(const single_run_guard&) = delete;

    bool acquired() const { return acquired_; }

private:
    bool acquired_;
};

// An entry that fails while it reads its options leaves the process context's filters
// and verbose level as they were, so that the next entry still looks for the device
// the caller expects.
std::optional<int> read_options_or_restore(engine_options& settings, int argc, char** argv, const char* path)
{
    process_context& process = this_process();
    const device_filters filters_before = process.filters;
    const std::int32_t verbose_before = process.verbose_level;
    const auto restore = [&] {
        process.filters = filters_before;
        process.verbose_level = verbose_before;
    };
    try {
        const std::optional<int> status = read_options(settings, argc, argv, path);
        if (status.value_or(0) != 0)
            restore();
        return status;
    } catch (...) {
        restore();
        throw;
    }
}

int run_entry(run_context& run, int argc, char** argv, const char* path)
{
    make_output_unbuffered();
    if (auto status = read_options_or_restore(run.settings, argc, argv, path))
        return *status;
    return run_sequence(run);
}

// An admitted entry; every failure, thrown or not, becomes its status.
int admitted_entry(run_context& run, int argc, char** argv, const char* path)
{
    try {
        return run_entry(run, argc, argv, path);
    } catch (const engine_exit& exit) {
        return exit.status;
    } catch (const std::bad_alloc&) {
        record_error("Out of memory");
        return status_software;
    } catch (const std::exception& failure) {
        record_error(std::string("Internal error: ") + failure.what());
        return status_software;
    }
}

// One entry under the one-run guard. A refused entry touches nothing of the run that
// goes on: neither its reports nor its hooks, and its own hooks are never called.
int guarded_entry(int argc, char** argv, const char* path, const run_hooks& hooks)
{
    const single_run_guard guard;
    if (!guard.acquired()) {
        refuse_entry("Another vornix run is in progress in this process; try again when it has ended");
        return status_software;
    }
    run_context run;
    run.hooks = hooks;
    const installed_run_hooks installed(run.hooks);
    run.clock = this_process().clock;
    const installed_run_clock installed_clock(run.clock);
    begin_run_reports();
    const int status = admitted_entry(run, argc, argv, path);
    publish_last_error();
    return status;
}

}  // namespace

}  // namespace vornix

int dfumain_with_file(int argc, char** argv, const char* path)
{
    return vornix::guarded_entry(argc, argv, path, vornix::run_hooks{});
}

int engine_main_with_hooks(int argc, char** argv, const char* path, const engine_hooks* hooks)
{
    return vornix::guarded_entry(argc, argv, path,
                                 vornix::run_hooks{hooks != nullptr ? *hooks : engine_hooks{}, false});
}

int dfumain(int argc, char** argv)
{
    return dfumain_with_file(argc, argv, nullptr);
}
