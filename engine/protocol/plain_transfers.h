#pragma once

#include "dfu_interface.h"
#include "firmware_file.h"
#include "operation_result.h"

namespace vornix {

// A device reset has done its job when it succeeded or found the device gone: gone
// during the reset (it came back as another device) or before it (it left the bus by
// itself, as a device that has finished its download may).
bool device_reset_done(int libusb_result);

// Sends the whole image (a prefix included, the suffix left out) in numbered blocks,
// follows the device through manifestation and resets it when it asks for that. A
// failed request or a bad device status fails with status 74.
operation_result plain_download(dfu_interface& intf, int transfer_size, const dfu_file& file);

// Reads blocks until a short one ends the upload, writing each to the file as it
// arrives; partial data stays in the file. A failed request, or an upload that read
// nothing, fails with status 74. expected_size 0 means unknown.
operation_result plain_upload(dfu_interface& intf, int transfer_size, int expected_size, int file_descriptor);

}  // namespace vornix
