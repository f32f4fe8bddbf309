#include "dfu_requests.h"

#include "device_waits.h"
#include "diagnostics.h"
#include "quirks.h"


namespace vornix {

namespace {

// bmRequestType of class requests to an interface, host to device and device to host.
constexpr std::uint8_t class_interface_out = 0x21;
constexpr std::uint8_t class_interface_in = 0xA1;

// These values go on the wire as bRequest. Code 5, GETSTATE in DFU 1.1, is not sent here, hence
// the gap.
enum class dfu_request : std::uint8_t {
    detach = 0,
    dnload = 1,
    upload = 2,
    getstatus = 3,
    clrstatus = 4,
    abort = 6,
};

constexpr int status_reply_size = 6;
constexpr std::uint32_t fixed_poll_ms = 5;
constexpr int status_abort_failed = 1;

// The value argument carries whatever the request defines for it: the timeout for detach, the
// block number for dnload and upload, and 0 for the rest.
int class_request(libusb_device_handle* handle, std::uint8_t request_type, dfu_request request,
                  std::uint16_t value, std::uint8_t interface_number, unsigned char* data, std::uint16_t length)
{
    return libusb_control_transfer(handle, request_type, static_cast<std::uint8_t>(request), value, interface_number,
                                   data, length, dfu_request_timeout);
}

}  // namespace

int dfu_req_detach(libusb_device_handle* handle, std::uint8_t interface_number, std::uint16_t timeout_ms)
{
    return class_request(handle, class_interface_out, dfu_request::detach, timeout_ms, interface_number, nullptr, 0);
}

int dfu_req_dnload(libusb_device_handle* handle, std::uint8_t interface_number, std::uint16_t length,
                   std::uint16_t block_number, const unsigned char* data)
{
    // libusb takes one buffer for both directions; an outgoing transfer only reads it.
    return class_request(handle, class_interface_out, dfu_request::dnload, block_number, interface_number,
                         const_cast<unsigned char*>(data), length);
}

int dfu_req_upload(libusb_device_handle* handle, std::uint8_t interface_number, std::uint16_t length,
                   std::uint16_t block_number, unsigned char* data)
{
    return class_request(handle, class_interface_in, dfu_request::upload, block_number, interface_number, data,
                         length);
}

int dfu_req_clrstatus(libusb_device_handle* handle, std::uint8_t interface_number)
{
    return class_request(handle, class_interface_out, dfu_request::clrstatus, 0, interface_number, nullptr, 0);
}

int dfu_req_abort(libusb_device_handle* handle, std::uint8_t interface_number)
{
    return class_request(handle, class_interface_out, dfu_request::abort, 0, interface_number, nullptr, 0);
}

int dfu_req_getstatus(const dfu_interface& intf, dfu_status& status)
{
    status = {dfu_status_err_unknown, 0, dfu_state_error, 0};
    unsigned char reply[status_reply_size] = {};
    const int result = class_request(intf.handle, class_interface_in, dfu_request::getstatus, 0,
                                     intf.interface_number, reply, status_reply_size);
    if (result == status_reply_size) {
        status.bStatus = reply[0];
        status.bwPollTimeout = static_cast<std::uint32_t>(reply[1] | reply[2] << 8 | reply[3] << 16);
        status.bState = reply[4];
        status.iString = reply[5];
        if (intf.quirk_flags & QUIRK_FIXED_POLL)
            status.bwPollTimeout = fixed_poll_ms;
    }
    return result;
}

dfu_status dfu_state_or_error(const dfu_interface& intf)
{
    dfu_status status;
    static_cast<void>(dfu_req_getstatus(intf, status));
    return status;
}

void dfu_clear_error_state(const dfu_interface& intf)
{
    static_cast<void>(dfu_req_clrstatus(intf.handle, intf.interface_number));
}

void dfu_return_to_idle(const dfu_interface& intf)
{
    if (const int aborted = dfu_req_abort(intf.handle, intf.interface_number); aborted < 0)
        fatal_failure(status_abort_failed, engine_failure_kind::other, aborted, "Error sending dfu abort request");
    dfu_status status;
    const int result = dfu_req_getstatus(intf, status);
    if (result < 0)
        fatal_failure(status_abort_failed, engine_failure_kind::other, result, "Error during abort get_status");
    if (result != status_reply_size || status.bState != dfu_state_dfu_idle)
        fatal_error(status_abort_failed, "Failed to enter idle state on abort");
    request_waits::wait(status.bwPollTimeout);
}

}  // namespace vornix
