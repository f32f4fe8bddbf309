#pragma once

#include "dfu_interface.h"
#include "download_plan.h"
#include "operation_result.h"
#include "progress.h"
#include "run_context.h"

#include <cstdint>
#include <span>

namespace vornix {

// Reads the regions back with DfuSe uploads and compares them with what was written,
// reporting the read-back to the progress bar as its own stage ("Verify") at place. A
// read that the part refuses (a stalled UPLOAD) is asked once more, after its status is
// cleared and the address set again; any other failed read ends the run (status 74). A reply
// that ends early counts as a difference at its first missing byte. The device is back
// in dfuIDLE afterwards. A read-back that differs, or that the part refused twice, is
// an unreported failure (status 74; a refusal with libusb's code) whose text says where;
// a difference in the success flag's own read-back (flag) names the flag.
operation_result dfuse_verify_regions(run_context& run, const dfu_interface& intf,
                                      std::span<const region_bytes> regions, int transfer_size, bool flag,
                                      const progress_place& place);

}  // namespace vornix
