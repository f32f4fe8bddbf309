#pragma once

#include "dfu_interface.h"
#include "dfu_requests.h"
#include "memory_layout.h"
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

// The record's memory layout from its interface name, corrected for parts with
// QUIRK_LAYOUT_FIX; empty when the name holds none.
memory_segments dfuse_memory_layout(const dfu_interface& record);

// Reads the run's target string, when it has one, into the run's target.
void read_target_string(run_context& run);

// One DNLOAD or UPLOAD control transfer on the record's handle. Returns the libusb
// result; a failure is reported on standard error (except a failed leave request on a
// device with QUIRK_QUIET_LEAVE).
int dfuse_download(const dfu_interface& record, std::uint16_t length, const unsigned char* data,
                   std::uint16_t block);
int dfuse_upload(const dfu_interface& record, std::uint16_t length, unsigned char* data, std::uint16_t block);

// Sends a special command and polls until the device has carried it out. Returns the
// last GETSTATUS result (READ_UNPROTECT: its first one, since the device then leaves);
// every other failure ends the run. ERASE_PAGE needs the record's memory layout and
// remembers its page in the run.
int dfuse_command(run_context& run, const dfu_interface& record, std::uint32_t address,
                  dfuse_special_command command);

// Sends one data block (length 0: the request that starts manifestation) and polls
// until the device has taken it. Returns the bytes sent, -1 when the device ends in an
// error status, or the libusb code of a failed GETSTATUS; a failed DNLOAD ends the run.
// last_status, when given, receives the last status the polling saw.
int dfuse_write_chunk(const run_context& run, const dfu_interface& record, const unsigned char* data,
                      std::uint16_t length, std::uint16_t block, dfu_status* last_status = nullptr);

}  // namespace vornix
