#pragma once

namespace vornix {

// The longest data stage one control transfer may carry on the hosts the engine runs on.
// On Linux, libusb refuses a longer one with LIBUSB_ERROR_INVALID_PARAM before it reaches
// usbfs, whatever the kernel would take; on Windows, WinUSB documents 4 KiB as the most
// for the default control pipe of a full-speed device, and libusb's backend checks the
// same. Every DFU request goes over that pipe, so a longer transfer size only fails at
// its first UPLOAD, after the erase.
inline constexpr int largest_control_transfer = 4096;

}  // namespace vornix
