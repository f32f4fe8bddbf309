#include "progress.h"

#include "hooks.h"
#include "output.h"
#include "process_context.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace vornix {

namespace {

constexpr std::uint64_t bar_cells = 25;
// The part of its step's span that a long wait moves across: the engine sleeps the whole
// wait before it polls again, and only the step's end completes the span.
constexpr double wait_span = 0.98;

// The total a hook receives: never 0, never below done. done + 1 would wrap to 0 for
// the largest count.
std::uint64_t reported_total(std::uint64_t done, std::uint64_t total)
{
    // A count past its total is shown as not quite finished: 120 of 100 becomes 120 of 121.
    if (total < done)
        return done == UINT64_MAX ? done : done + 1;
    return total == 0 ? 1 : total;
}

void hand_typed(const char* description, std::uint64_t done, std::uint64_t total, const progress_place& place)
{
    hand_typed_progress({description, done, total, place.stage, place.overall(done, total)});
}

}  // namespace

double progress_place::overall(std::uint64_t done, std::uint64_t total) const
{
    // An empty stage counts as complete, so a total of 0 must not reach the division below.
    if (total == 0 || done >= total)
        return to;
    // Rounding must not carry a report past the end of its span, nor the next one back.
    return std::min(to, from + (to - from) * (static_cast<double>(done) / static_cast<double>(total)));
}

void report_undrawn(const char* description, std::uint64_t done, std::uint64_t total, const progress_place& place)
{
    hand_typed(description, done, reported_total(done, total), place);
}

void report_wait(const char* description, std::uint32_t waited_ms, std::uint32_t whole_ms,
                 const progress_place& place)
{
    const std::uint64_t total = reported_total(waited_ms, whole_ms);
    const double gone = static_cast<double>(waited_ms) / static_cast<double>(total);
    hand_typed_progress({description, waited_ms, total, place.stage,
                         place.from + (place.to - place.from) * wait_span * gone, whole_ms});
}

void report_to_hooks(const char* description, std::uint64_t done, std::uint64_t total, const progress_place& place)
{
    total = reported_total(done, total);
    hand_untyped_progress(description, done, total);
    hand_typed(description, done, total, place);
}

void show_progress(const char* description, std::uint64_t done, std::uint64_t total, const progress_place& place)
{
    const std::time_t now = std::time(nullptr);
    total = reported_total(done, total);
    // Rounds down, so the last cell fills only at the end: 50 of 200 gives 1250 / 200 = 6 cells.
    const std::uint64_t cells = std::min(done * bar_cells / total, bar_cells);
    hand_typed(description, done, total, place);

    progress_throttle& throttle = this_process().progress;
    if (cells == throttle.last_cells && now == throttle.last_second)
        return;
    throttle.last_cells = cells;
    throttle.last_second = now;

    hand_untyped_progress(description, done, total);

    char bar[bar_cells + 1];
    for (std::uint64_t i = 0; i < bar_cells; ++i)
        bar[i] = i < cells ? '=' : ' ';
    bar[bar_cells] = '\0';
    out_printf("\r%s\t[%s] %3llu%% %12llu bytes", description, bar,
                static_cast<unsigned long long>(done * 100 / total), static_cast<unsigned long long>(done));
    // A full bar needs done to equal the total. An overrun such as 120 of 121 stops at 24 cells
    // and does not print the closing line.
    if (cells == bar_cells)
        out_printf("\n%s done.\n", description);
}

}  // namespace vornix
