#pragma once

#include <cstdint>

namespace vornix {

// The parsed DfuSe target string of -s / --dfuse-address: "address[:modifier...]".
struct dfuse_target {
    std::uint32_t address = 0;
    bool address_present = false;
    std::uint32_t length = 0;  // from a numeric field; 0 means none
    int force = 0;             // counts each "force"; only zero or not matters
    bool leave = false;
    bool unprotect = false;
    bool mass_erase = false;
    bool will_reset = false;
    bool fast = false;
    bool reverse_erase = false;
    bool verify = false;        // read the written image back before the success flag
    bool changed_only = false;  // rewrite only the pages that differ; implies verify
};

// Adds what the text names to target and clears nothing. A malformed text is fatal
// (status 64).
void dfuse_parse_target(dfuse_target& target, const char* text);

// The text parsed on its own, for the checks made before the device is opened.
dfuse_target dfuse_target_of(const char* text);

}  // namespace vornix
