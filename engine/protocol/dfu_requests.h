#pragma once

#include "dfu_interface.h"

#include <cstdint>

#include <libusb.h>

namespace vornix {

// Timeout of every DFU class request, in milliseconds.
inline constexpr unsigned int dfu_request_timeout = 5000;

// The decoded six-byte GETSTATUS reply.
struct dfu_status {
    std::uint8_t bStatus = 0;
    std::uint32_t bwPollTimeout = 0;  // 24 bits, milliseconds
    std::uint8_t bState = 0;
    std::uint8_t iString = 0;
};

// DFU 1.1 state codes.
inline constexpr std::uint8_t dfu_state_app_idle = 0;
inline constexpr std::uint8_t dfu_state_app_detach = 1;
inline constexpr std::uint8_t dfu_state_dfu_idle = 2;
inline constexpr std::uint8_t dfu_state_dnload_sync = 3;
inline constexpr std::uint8_t dfu_state_dnbusy = 4;
inline constexpr std::uint8_t dfu_state_dnload_idle = 5;
inline constexpr std::uint8_t dfu_state_manifest_sync = 6;
inline constexpr std::uint8_t dfu_state_manifest = 7;
inline constexpr std::uint8_t dfu_state_manifest_wait_reset = 8;
inline constexpr std::uint8_t dfu_state_upload_idle = 9;
inline constexpr std::uint8_t dfu_state_error = 10;

// DFU 1.1 status codes the engine sets itself.
inline constexpr std::uint8_t dfu_status_ok = 0;
inline constexpr std::uint8_t dfu_status_err_unknown = 14;

// The class requests. Each returns the libusb result unchanged: bytes transferred, or a
// negative libusb error code. None of them prints anything, so none may be dropped.
[[nodiscard]] int dfu_req_detach(libusb_device_handle* handle, std::uint8_t interface_number, std::uint16_t timeout_ms);
[[nodiscard]] int dfu_req_dnload(libusb_device_handle* handle, std::uint8_t interface_number, std::uint16_t length,
                                 std::uint16_t block_number, const unsigned char* data);
[[nodiscard]] int dfu_req_upload(libusb_device_handle* handle, std::uint8_t interface_number, std::uint16_t length,
                                 std::uint16_t block_number, unsigned char* data);
[[nodiscard]] int dfu_req_clrstatus(libusb_device_handle* handle, std::uint8_t interface_number);
[[nodiscard]] int dfu_req_abort(libusb_device_handle* handle, std::uint8_t interface_number);

// GETSTATUS on the interface's open handle. status reads dfuERROR / errUNKNOWN with no
// wait unless exactly six bytes came back; QUIRK_FIXED_POLL makes the wait 5 ms.
[[nodiscard]] int dfu_req_getstatus(const dfu_interface& intf, dfu_status& status);

// GETSTATUS for a caller that goes by the state alone: a request that failed reads as
// dfuERROR / errUNKNOWN, as dfu_req_getstatus leaves it.
[[nodiscard]] dfu_status dfu_state_or_error(const dfu_interface& intf);

// CLRSTATUS for a part seen in dfuERROR. Whether it took, the requests after it show,
// so its own result is not looked at.
void dfu_clear_error_state(const dfu_interface& intf);

// ABORT, then GETSTATUS, then the device's poll wait. Returns only once the device
// reports dfuIDLE; any other outcome ends the run with status 1.
void dfu_return_to_idle(const dfu_interface& intf);

}  // namespace vornix
