#pragma once

#include "dfu_interface.h"
#include "firmware_file.h"
#include "operation_result.h"
#include "run_context.h"

#include <span>

namespace vornix {

// The DfuSe operations of a run. interfaces: the selected interface, then the
// interfaces after it in the probed list (the device's other alternate settings). The
// run's target string, when it has one, is read into the run's target at the start.

// Erases and writes the file (a raw image at the target address, followed by the
// success flag, or a DfuSe container), or only runs the target string's commands when
// the file has no path. A write that fails softly fails with status 74.
operation_result dfuse_run_download(run_context& run, std::span<dfu_interface> interfaces, int transfer_size,
                                    const dfu_file& file);

// Reads device memory into the file. A failed read fails with status 74.
operation_result dfuse_run_upload(run_context& run, dfu_interface& intf, int transfer_size, int file_descriptor);

// The status of a leave request the device did not follow.
inline constexpr int status_leave_failed = 1;

// Asks the device to leave DFU mode; fails with status_leave_failed when it did not.
// Succeeds without an interface.
operation_result dfuse_leave(run_context& run, dfu_interface* intf);

}  // namespace vornix
