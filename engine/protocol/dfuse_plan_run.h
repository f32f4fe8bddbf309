#pragma once

#include "dfu_interface.h"
#include "download_plan.h"
#include "operation_result.h"
#include "run_context.h"

#include <span>

namespace vornix {

// How a failed read-back of the image is told: as the run's failure, or back to a caller
// that mends it, unreported, so that neither a failure notice nor the last error shows it.
// A failed read-back of the success flag is always reported.
enum class read_back_failure { reported, returned };

struct [[nodiscard]] plan_outcome {
    operation_result result;
    // The image read-back whose failure result holds unreported (read_back_failure::returned).
    const plan_step* failed_read_back = nullptr;
    // How far the plan's steps had brought the run's bar when it ended.
    double reached = 0;
};

// Carries out a download's plan step by step on the device. interfaces: the selected
// interface (with the open handle), then the device's other alternate settings, each
// with its memory layout built. A read-back that differs, or that the part refuses, fails with
// status 74 at once; a device that fails a command or a block ends the run.
plan_outcome run_download_plan(run_context& run, std::span<dfu_interface> interfaces, int transfer_size,
                               const download_plan& plan, read_back_failure told = read_back_failure::reported);

}  // namespace vornix
