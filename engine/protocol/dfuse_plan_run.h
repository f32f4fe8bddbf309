#pragma once

#include "dfu_interface.h"
#include "download_plan.h"
#include "operation_result.h"
#include "run_context.h"

#include <span>

namespace vornix {

// Carries out a download's plan step by step on the device. chain: the selected record
// (with the open handle), then the device's other alternate settings, each with its
// memory layout built. A read-back that differs, or that the part refuses, fails with
// status 74 at once; a device that fails a command or a block ends the run.
operation_result run_download_plan(run_context& run, std::span<dfu_interface> chain, int transfer_size,
                                   const download_plan& plan);

}  // namespace vornix
