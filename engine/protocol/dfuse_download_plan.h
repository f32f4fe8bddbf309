#pragma once

#include "dfu_interface.h"
#include "download_plan.h"
#include "firmware_file.h"
#include "run_context.h"

#include <span>

namespace vornix {

// Reads the file as the run's target string says: a raw image at its address, followed
// by the success flag, or a DfuSe container. A changed-only target asks for the
// read-back too. A file of the wrong kind, or a changed-only target with a mass erase or
// for a container, ends the run (status 64, or the container's own statuses) before
// anything is sent. The interfaces' layouts must be built; the request points into the
// file's data.
write_request requested_writes(const run_context& run, std::span<const dfu_interface> interfaces, int transfer_size,
                               const dfu_file& file);

// A whole-flash backup written back to the selected memory, the pages below and above
// the flag page as they were and the flag only when the backup holds it. A file whose
// size is not the flash's ends the run (status 64) before anything is sent.
write_request restored_writes(std::span<const dfu_interface> interfaces, int transfer_size, const dfu_file& file);

// The whole request's plan; a request that cannot be carried out whole ends the run
// (status 64) before anything is sent.
download_plan planned_or_refused(const write_request& request);

// The bytes of the file that the device receives.
std::uint32_t raw_image_size(const dfu_file& file);

}  // namespace vornix
