#include "progress.h"

#include "output.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

progress_function progress_callback = nullptr;

namespace {

constexpr std::uint64_t bar_cells = 25;

// The throttle lasts for the whole process, across engine runs.
std::uint64_t last_cells = ~std::uint64_t{0};
std::time_t last_second = 0;

char bar[bar_cells + 1];

}  // namespace

void set_progress_callback(progress_function callback)
{
    progress_callback = callback;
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

    if (cells == last_cells && now == last_second)
        return;
    last_cells = cells;
    last_second = now;

    if (progress_callback != nullptr)
        progress_callback(description, done, total);

    for (std::uint64_t i = 0; i < bar_cells; ++i)
        bar[i] = i < cells ? '=' : ' ';
    bar[bar_cells] = '\0';
    out_printf("\r%s\t[%s] %3llu%% %12llu bytes", description, bar,
                static_cast<unsigned long long>(done * 100 / total), static_cast<unsigned long long>(done));
    if (cells == bar_cells)
        out_printf("\n%s done.\n", description);
}
