#pragma once

#include "dfu_interface.h"
#include "dfuse_container.h"
#include "firmware_file.h"
#include "run_context.h"

#include <span>
#include <vector>

namespace vornix {

// What a download will write, read from the file and checked whole against the
// layouts of the chain before the device is asked to erase anything.
struct download_plan {
    std::vector<dfuse_image> images;  // a DfuSe container's images; empty for a raw image
};

// Reads the file as the run's target string says (a raw image at its address, followed by
// the success flag, or a DfuSe container) and checks the whole request; a file of the
// wrong kind or a request that cannot be written whole ends the run (status 64, or the
// container's own statuses). The chain's layouts must be built.
download_plan plan_download(const run_context& run, std::span<dfu_interface> chain, const dfu_file& file);

// The bytes of a raw image that the device receives.
std::uint32_t raw_image_size(const dfu_file& file);

}  // namespace vornix
