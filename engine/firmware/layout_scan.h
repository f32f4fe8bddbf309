#pragma once

#include <cstdint>
#include <string_view>

namespace vornix {

// The three patterns of a DfuSe memory layout string, matched exactly as the standard
// sscanf matches "@%[^/]%n", "/0x%x/%n" and "%d*%d%c%[^,/]%n" (blanks skipped before
// numbers, an optional sign, a "0x" inside the hexadecimal number), with numbers that
// do not fit read as saturated values instead of undefined ones.

// "@%[^/]": the sscanf result, 1 with the layout name, or 0 or -1 without one.
int scan_layout_name(const char* text, std::string_view& name);

// "/0x%x/" through its second "/": the position behind it, or nullptr.
const char* scan_zone_start(const char* at, std::uint32_t& address);

struct layout_entry {
    long long count = 0;
    long long size = 0;
    char multiplier = 0;
    std::string_view type;  // empty when no type text follows the multiplier
};

// "%d*%d%c%[^,/]" with at least its first three fields: the position behind the type
// text, or behind the multiplier when there is none; nullptr when fewer fields match.
const char* scan_layout_entry(const char* at, layout_entry& entry);

}  // namespace vornix
