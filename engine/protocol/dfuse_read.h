#pragma once

#include "dfu_interface.h"
#include "dfuse_commands.h"
#include "run_context.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace vornix {

// Receives each block of a read as it arrives; more says whether the read would go on.
// Returns false to end the read there.
using block_receiver = std::function<bool(std::span<const unsigned char> block, bool more)>;

// Reads length bytes of DfuSe memory with UPLOAD blocks of transfer_size numbered from 2.
// The device reads block b at its pointer + (b - 2) x that request's length, so:
// - from an address, it points the device there (SET_ADDRESS, then dfuIDLE) first, and
//   again before a short last block and before the block number would pass 65535;
// - without one, it reads on from wherever the pointer stands, asks for whole blocks
//   and keeps only the bytes wanted of the last, and refuses (status 64), before the
//   first request, a length that would need the block number to pass 65535.
// A reply shorter than asked ends the read. Fails with the first failed UPLOAD, told as
// told says. Leaves the device in dfuUPLOAD-IDLE or dfuIDLE.
operation_result dfuse_read_memory(run_context& run, const dfu_interface& intf, std::optional<std::uint32_t> address,
                                   std::uint32_t length, int transfer_size, const block_receiver& receive,
                                   transfer_failure told = transfer_failure::error);

// After a read the part refused (a stalled UPLOAD): back to dfuIDLE, clearing the
// dfuERROR state the part may sit in.
void dfuse_idle_after_refused_read(const dfu_interface& intf);

}  // namespace vornix
