#pragma once

#include <cstdint>

namespace vornix {

// The parsed DfuSe target string of -s / --dfuse-address: "address[:modifier...]".
struct dfuse_target {
    std::uint32_t address = 0;
    int address_present = 0;
    std::uint32_t length = 0;  // from a numeric field; 0 means none
    int force = 0;             // counts each "force"; only zero or not matters
    int leave = 0;
    int unprotect = 0;
    int mass_erase = 0;
    int will_reset = 0;
    int fast = 0;
    int reverse_erase = 0;
    int verify = 0;  // read the written image back before the success flag
    int changed_only = 0;  // rewrite only the pages that differ; implies verify
};

// Adds what the text names to target and clears nothing. A malformed text is fatal
// (status 64).
void dfuse_parse_target(dfuse_target& target, const char* text);

// The text parsed on its own, for the checks made before the device is opened.
dfuse_target dfuse_target_of(const char* text);

}  // namespace vornix
