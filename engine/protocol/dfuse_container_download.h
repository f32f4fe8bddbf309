#pragma once

#include "dfu_interface.h"
#include "dfuse_container.h"
#include "operation_result.h"
#include "run_context.h"

#include <span>
#include <vector>

namespace vornix {

// Writes every image of a DfuSe container, read and checked whole before (see
// plan_download), to the alternate setting it names, and with verify reads each image
// back. chain: the selected record (with the open handle), then the device's other
// alternate settings, each with its memory layout built. Images for a setting the
// device lacks are skipped. Ends at the first element write that fails, or at the first
// image that reads back different (status 74), with its result.
operation_result dfuse_write_container(run_context& run, std::span<dfu_interface> chain, int transfer_size,
                                       const std::vector<dfuse_image>& images);

}  // namespace vornix
