#include "progress.h"

#include "output.h"
#include "process_context.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace vornix {

namespace {

constexpr std::uint64_t bar_cells = 25;

}  // namespace

bool progress_hook_installed()
{
    return this_process().progress_hook != nullptr;
}

void report_to_hook(const char* description, std::uint64_t done, std::uint64_t total)
{
    if (const progress_function hook = this_process().progress_hook)
        hook(description, done, total);
}

void show_progress(const char* description, std::uint64_t done, std::uint64_t total)
{
    const std::time_t now = std::time(nullptr);
    // done + 1 would wrap to 0 for the largest count, and the division below with it.
    if (total < done)
        total = done == UINT64_MAX ? done : done + 1;
    std::uint64_t cells = 0;
    if (total == 0 && done == 0)
        total = 1;
    else if ((cells = done * bar_cells / total) > bar_cells)
        cells = bar_cells;

    progress_throttle& throttle = this_process().progress;
    if (cells == throttle.last_cells && now == throttle.last_second)
        return;
    throttle.last_cells = cells;
    throttle.last_second = now;

    report_to_hook(description, done, total);

    char bar[bar_cells + 1];
    for (std::uint64_t i = 0; i < bar_cells; ++i)
        bar[i] = i < cells ? '=' : ' ';
    bar[bar_cells] = '\0';
    out_printf("\r%s\t[%s] %3llu%% %12llu bytes", description, bar,
                static_cast<unsigned long long>(done * 100 / total), static_cast<unsigned long long>(done));
    if (cells == bar_cells)
        out_printf("\n%s done.\n", description);
}

}  // namespace vornix

void set_progress_callback(progress_function callback)
{
    vornix::this_process().progress_hook = callback;
}
