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
// result; a failure is written to standard error. A failed DNLOAD is always the detail
// of the failure its caller reports (and not written at all for a leave request on a
// device with QUIRK_QUIET_LEAVE).
int dfuse_download(const dfu_interface& record, std::uint16_t length, const unsigned char* data,
                   std::uint16_t block);
// How a failed transfer is told: as the run's error, or as the detail of a failure that
// the caller reports (or retries) itself.
enum class transfer_failure { error, detail };

int dfuse_upload(const dfu_interface& record, std::uint16_t length, unsigned char* data, std::uint16_t block,
                 transfer_failure told = transfer_failure::error);

// What the status polling after a special command came to. Only READ_UNPROTECT, which
// takes the device's first reply as final, can end on a stalled GETSTATUS; for every
// other command any failure ends the run.
struct command_outcome {
    int reply_bytes = 0;  // the length of the last GETSTATUS reply
    int usb_error = 0;    // libusb's code for a stalled last GETSTATUS, else 0

    bool acknowledged() const { return usb_error == 0; }
};

// Sends a special command and polls while the device is still carrying it out (for
// READ_UNPROTECT: its first reply only, since the device then leaves); every failure but
// that reply's stall ends the run. ERASE_PAGE needs the record's memory layout and
// remembers its page in the run.
command_outcome dfuse_command(run_context& run, const dfu_interface& record, std::uint32_t address,
                              dfuse_special_command command);

// What one data block came to. Only a written block carries a byte count, so no count can
// be mistaken for a libusb code.
struct chunk_outcome {
    enum kind_type {
        written,        // the device took the block; bytes says how many the DNLOAD sent
        bad_status,     // it ended in an error status or in a state it should not be in
        status_failed,  // a GETSTATUS failed; usb_error holds libusb's code
    };
    kind_type kind = written;
    int bytes = 0;
    int usb_error = 0;

    // The count a failed write reports: the bytes sent, -1 for a bad status, or libusb's code.
    int reported_count() const
    {
        switch (kind) {
        case written:
            return bytes;
        case bad_status:
            return -1;
        case status_failed:
            return usb_error;
        }
        return -1;
    }
};

// Sends one data block (length 0: the leave request, which starts manifestation) and
// polls while the device is still working on it. A data block that ends in an error
// status or in any state but dfuDNLOAD-IDLE comes to bad_status; a failed DNLOAD, or a
// device that never finishes, ends the run. What the leave request led to, the caller
// judges from last_status, which, when given, receives the last status the polling saw.
chunk_outcome dfuse_write_chunk(const run_context& run, const dfu_interface& record, const unsigned char* data,
                                std::uint16_t length, std::uint16_t block, dfu_status* last_status = nullptr);

}  // namespace vornix
