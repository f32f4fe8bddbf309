#pragma once

#include "dfu_interface.h"
#include "firmware_file.h"
#include "run_context.h"

#include <cstdint>
#include <span>

namespace vornix {

// Every DETACH of a run gives the device this long to see the reset that follows.
inline constexpr std::uint16_t detach_timeout_ms = 1000;

// A DFU-mode interface made ready by the run: claimed, at its alternate setting, with
// its status cleared.
struct prepared_device {
    std::span<dfu_interface> interfaces;  // the selected interface, then the interfaces after it
    int transfer_size = 0;
    bool dfuse = false;  // the interface speaks DfuSe
    // What the device looked like before it entered DFU mode.
    std::uint16_t runtime_vendor = 0;
    std::uint16_t runtime_product = 0;
};

// Carries out the run's detach, upload, download or leave, then the final reset when
// asked for; returns the run's status.
int run_operation(run_context& run, const prepared_device& device, const dfu_file& file);

}  // namespace vornix
