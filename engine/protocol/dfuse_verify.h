#pragma once

#include "dfu_interface.h"
#include "operation_result.h"
#include "run_context.h"

#include <cstdint>
#include <span>

namespace vornix {

// A region as it was written: size bytes of data at address.
struct written_region {
    std::uint32_t address;
    std::uint32_t size;
    const unsigned char* data;
};

enum class verify_outcome {
    equal,
    differs,     // at first_difference
    unverified,  // the part would not be read; a warning said so
};

struct verification {
    verify_outcome outcome;
    std::uint32_t first_difference = 0;
};

// Reads the regions back with DfuSe uploads and compares them with what was written,
// reporting the read-back to the progress bar as its own stage ("Verify"). A region
// that the layout does not call readable, or a part that stalls the very first read
// (as read protection does), leaves the image unverified after a warning. Any other
// failed read ends the run (status 74); a reply that ends early counts as a difference
// at its first missing byte. The device is back in dfuIDLE afterwards.
verification dfuse_verify_regions(run_context& run, const dfu_interface& record,
                                  std::span<const written_region> regions, int transfer_size);

// Reports "Verification failed at 0x%08x" and gives the failure (status 74) for it.
operation_result verification_failed(std::uint32_t address);

}  // namespace vornix
