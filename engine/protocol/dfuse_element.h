#pragma once

#include "dfu_interface.h"
#include "operation_result.h"
#include "run_context.h"

#include <cstdint>

namespace vornix {

// The error code the download's reports give for a flag page that may not be erased.
inline constexpr int flag_page_refused_code = -2;

// The page that holds the success flag; the reverse erase order erases it first.
inline constexpr std::uint32_t flag_page_address = 0x0807C000;

// Erases the region's 2048-byte pages (in reverse order: the flag page first, then the
// pages from the top down) and programs it chunk by chunk, each chunk after its own
// SET_ADDRESS. Fails with status 74 when the reverse order may not erase the flag page;
// every other failure ends the run. The record's memory layout must be built.
operation_result dfuse_write_element(run_context& run, const dfu_interface& record, std::uint32_t address,
                                     std::uint32_t size, const unsigned char* data, int transfer_size);

}  // namespace vornix
