#pragma once

#include "dfu_interface.h"
#include "dfu_requests.h"
#include "memory_layout.h"
#include "operation_result.h"
#include "result.h"
#include "run_context.h"

#include <cstdint>

namespace vornix {

// The special commands a DfuSe device takes as a DNLOAD with block number 0.
enum class dfuse_special_command {
    set_address,
    erase_page,
    mass_erase,
    read_unprotect,
};

// Data blocks carry block number 2: the device writes them at its address pointer.
inline constexpr std::uint16_t dfuse_data_block = 2;

// The interface's memory layout from its interface name, corrected for parts with
// QUIRK_LAYOUT_FIX; empty when the name holds none.
memory_segments dfuse_memory_layout(const dfu_interface& intf);

// Reads the run's target string, when it has one, into the run's target.
void read_target_string(run_context& run);

// One DNLOAD control transfer on the interface's handle. A failure (status 74, with
// libusb's code) is always the detail of the failure its caller reports: its line is
// written as a warning, and not at all for a leave request on a device with
// QUIRK_QUIET_LEAVE.
operation_result dfuse_download(const dfu_interface& intf, std::uint16_t length, const unsigned char* data,
                                std::uint16_t block);
// How a failed transfer is told: as the run's error, or as the detail of a failure that
// the caller reports (or retries) itself.
enum class transfer_failure { error, detail };

// One UPLOAD control transfer into data: the length of the reply, or a failure with
// status 74 and libusb's code, told as told says.
result<int> dfuse_upload(const dfu_interface& intf, std::uint16_t length, unsigned char* data, std::uint16_t block,
                         transfer_failure told = transfer_failure::error);

// Sends a special command other than READ_UNPROTECT and polls while the device is still
// carrying it out; every failure ends the run. ERASE_PAGE needs the interface's memory
// layout.
void dfuse_command(run_context& run, const dfu_interface& intf, std::uint32_t address,
                   dfuse_special_command command);

// Sends READ_UNPROTECT and takes the device's first reply as final, since the device
// then erases itself and leaves. A stalled reply is an unreported failure (status 74,
// libusb's code) that the caller tells; every other failure ends the run.
operation_result dfuse_read_unprotect(run_context& run, const dfu_interface& intf);

// Sends one data block and polls while the device is still working on it. A failed
// DNLOAD, or a device that never finishes, ends the run. A failed GETSTATUS is reported
// (status 74, libusb's code); a block that ends in an error status or in any state but
// dfuDNLOAD-IDLE is an unreported failure without a code, after the device's status
// line.
operation_result dfuse_write_chunk(const run_context& run, const dfu_interface& intf, const unsigned char* data,
                                   std::uint16_t length, std::uint16_t block);

// Sends the leave request, which starts manifestation, and polls as for a block. What it
// led to, the caller judges from the last status the polling saw (all zero when its
// GETSTATUS failed, after that failure's report); an error status is shown with the
// device's status line.
[[nodiscard]] dfu_status dfuse_send_leave_request(const run_context& run, const dfu_interface& intf);

}  // namespace vornix
