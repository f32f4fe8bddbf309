#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace emulator {

// How long the emulated parts take. Each operation has the poll timeout the part
// reports in its status reply and the time it really stays busy; requests that
// arrive while it is busy are answered only when it is done, as a real part NAKs them.
struct timing_profile {
    std::string name;
    std::chrono::milliseconds set_address_poll{0};
    std::chrono::milliseconds erase_poll{0};
    std::chrono::milliseconds erase_busy{0};
    std::chrono::milliseconds mass_erase_poll{0};
    std::chrono::milliseconds mass_erase_busy{0};
    std::chrono::microseconds program_per_halfword{0};
    // Reported after a data block; without it, the time the block takes to program.
    std::optional<std::chrono::milliseconds> write_poll;
    std::chrono::milliseconds unprotect_busy{0};
    std::chrono::milliseconds manifest_poll{0};
    std::chrono::milliseconds block_busy{0};      // one block of a plain DFU download
    std::chrono::milliseconds self_detach{0};     // DETACH answered until the part drops off
    std::chrono::milliseconds reenumerate{0};     // off the bus until it is back with a new address
};

// "zero": every wait is 0, for fast tests. "realistic": figures of a real part.
// "rom": the same part with the longer poll timeouts that ST's ROM loaders report after
// a page erase and a write. description_error for any other name.
timing_profile timing_named(const std::string& name);

}  // namespace emulator
