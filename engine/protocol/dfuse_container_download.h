#pragma once

#include "dfu_interface.h"
#include "firmware_file.h"
#include "operation_result.h"
#include "run_context.h"

#include <span>

namespace vornix {

// Writes every image of a DfuSe container to the alternate setting it names, the
// container checked whole before the first request. chain: the selected record (with
// the open handle), then the device's other alternate settings, each with its memory
// layout built. Images for a setting the device lacks are skipped. Ends at the first
// element write that fails, with its result.
operation_result dfuse_write_container(run_context& run, std::span<dfu_interface> chain, int transfer_size,
                                       const dfu_file& file);

}  // namespace vornix
