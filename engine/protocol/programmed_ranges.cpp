/*
 * Keeps a list of programmed spans that outlives single calls, so it must be cleared between runs
 * or old spans would still match.
 */
#include "programmed_ranges.h"

#include <algorithm>
#include <vector>

namespace {

struct programmed {
    int alt_setting;
    std::uint32_t first;
    std::uint32_t last;
};

std::vector<programmed> programmed_this_run;

}  // namespace

void remember_programmed(int alt_setting, std::uint32_t address, std::uint32_t size)
{
    // Storing the inclusive last byte keeps a region ending at 0xFFFFFFFF from wrapping to 0.
    if (size != 0)
        programmed_this_run.push_back({alt_setting, address, address + (size - 1)});
}

bool programmed_in_run(int alt_setting, std::uint32_t first, std::uint32_t last)
{
    return std::ranges::any_of(programmed_this_run, [&](const programmed& range) {
        return range.alt_setting == alt_setting && range.first <= last && range.last >= first;
    });
}

void forget_programmed()
{
    programmed_this_run.clear();
}
