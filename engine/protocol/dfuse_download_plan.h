#pragma once

#include "dfu_interface.h"
#include "download_plan.h"
#include "firmware_file.h"
#include "run_context.h"

#include <span>

namespace vornix {

// Reads the file as the run's target string says (a raw image at its address, followed
// by the success flag, or a DfuSe container) and plans the whole download. A file of the
// wrong kind, or a request that cannot be carried out whole, ends the run (status 64, or
// the container's own statuses) before anything is sent. The chain's layouts must be
// built; the plan points into the file's data.
download_plan plan_download(const run_context& run, std::span<const dfu_interface> chain, int transfer_size,
                            const dfu_file& file);

// The bytes of the file that the device receives.
std::uint32_t raw_image_size(const dfu_file& file);

}  // namespace vornix
