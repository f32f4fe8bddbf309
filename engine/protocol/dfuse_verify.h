#pragma once

#include "dfu_interface.h"
#include "download_plan.h"
#include "operation_result.h"
#include "progress.h"
#include "run_context.h"

#include <cstdint>
#include <span>

namespace vornix {

enum class verify_outcome {
    equal,
    differs,  // at address: the first byte that reads back different, or that did not come
    refused,  // at address: the part would not read it back, asked twice
};

struct verification {
    verify_outcome outcome;
    std::uint32_t address = 0;
};

// Reads the regions back with DfuSe uploads and compares them with what was written,
// reporting the read-back to the progress bar as its own stage ("Verify") at place. A read that
// the part refuses (a stalled UPLOAD) is asked once more, after its status is cleared
// and the address set again; any other failed read ends the run (status 74). A reply
// that ends early counts as a difference at its first missing byte. The device is back
// in dfuIDLE afterwards.
verification dfuse_verify_regions(run_context& run, const dfu_interface& record, std::span<const region_bytes> regions,
                                  int transfer_size, const progress_place& place);

// Reports what a verification that did not come out equal means, and gives the failure
// (status 74) for it. The flag's own read-back names the flag.
operation_result verification_failed(const verification& checked, bool flag);

}  // namespace vornix
