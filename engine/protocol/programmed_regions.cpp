/*
 * Collects programmed spans as inclusive first and last bytes, so a region may end at 0xFFFFFFFF
 * without wrapping. Empty ones are dropped, as size - 1 would wrap.
 */
#include "programmed_regions.h"

#include <algorithm>

namespace vornix {

void programmed_regions::add(int alt_setting, std::uint32_t address, std::uint32_t size)
{
    if (size != 0)
        regions_.push_back({alt_setting, address, address + (size - 1)});
}

bool programmed_regions::touch(int alt_setting, std::uint32_t first, std::uint32_t last) const
{
    return std::ranges::any_of(regions_, [&](const region& one) {
        return one.alt_setting == alt_setting && one.first <= last && one.last >= first;
    });
}

}  // namespace vornix
