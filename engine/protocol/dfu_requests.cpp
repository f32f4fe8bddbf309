#include "dfu_requests.h"

#include "diagnostics.h"
#include "quirks.h"

#include <chrono>
#include <thread>

namespace {

// bmRequestType of class requests to an interface, host to device and device to host.
constexpr std::uint8_t class_interface_out = 0x21;
constexpr std::uint8_t class_interface_in = 0xA1;

enum dfu_request : std::uint8_t {
    DFU_DETACH = 0,
    DFU_DNLOAD = 1,
    DFU_UPLOAD = 2,
    DFU_GETSTATUS = 3,
    DFU_CLRSTATUS = 4,
    DFU_ABORT = 6,
};

constexpr int status_reply_size = 6;
constexpr std::uint32_t fixed_poll_ms = 5;
constexpr int status_abort_failed = 1;

int send_request(libusb_device_handle* handle, std::uint8_t interface_number, std::uint8_t request,
                 std::uint16_t value)
{
    return libusb_control_transfer(handle, class_interface_out, request, value, interface_number, nullptr, 0,
                                   dfu_request_timeout);
}

}  // namespace

int dfu_req_detach(libusb_device_handle* handle, std::uint8_t interface_number, std::uint16_t timeout_ms)
{
    return send_request(handle, interface_number, DFU_DETACH, timeout_ms);
}

int dfu_req_dnload(libusb_device_handle* handle, std::uint8_t interface_number, std::uint16_t length,
                   std::uint16_t block_number, const unsigned char* data)
{
    // libusb takes one buffer for both directions; an outgoing transfer only reads it.
    return libusb_control_transfer(handle, class_interface_out, DFU_DNLOAD, block_number, interface_number,
                                   const_cast<unsigned char*>(data), length, dfu_request_timeout);
}

int dfu_req_upload(libusb_device_handle* handle, std::uint8_t interface_number, std::uint16_t length,
                   std::uint16_t block_number, unsigned char* data)
{
    return libusb_control_transfer(handle, class_interface_in, DFU_UPLOAD, block_number, interface_number, data,
                                   length, dfu_request_timeout);
}

int dfu_req_clrstatus(libusb_device_handle* handle, std::uint8_t interface_number)
{
    return send_request(handle, interface_number, DFU_CLRSTATUS, 0);
}

int dfu_req_abort(libusb_device_handle* handle, std::uint8_t interface_number)
{
    return send_request(handle, interface_number, DFU_ABORT, 0);
}

int dfu_req_getstatus(const dfu_interface& record, dfu_status& status)
{
    status = {dfu_status_err_unknown, 0, dfu_state_error, 0};
    unsigned char reply[status_reply_size] = {};
    const int result = libusb_control_transfer(record.handle, class_interface_in, DFU_GETSTATUS, 0,
                                               record.interface_number, reply, status_reply_size,
                                               dfu_request_timeout);
    if (result == status_reply_size) {
        status.bStatus = reply[0];
        status.bwPollTimeout = static_cast<std::uint32_t>(reply[1] | reply[2] << 8 | reply[3] << 16);
        status.bState = reply[4];
        status.iString = reply[5];
        if (record.quirk_flags & QUIRK_FIXED_POLL)
            status.bwPollTimeout = fixed_poll_ms;
    }
    return result;
}

void dfu_return_to_idle(const dfu_interface& record)
{
    if (dfu_req_abort(record.handle, record.interface_number) < 0)
        fatal_error(status_abort_failed, "Error sending dfu abort request");
    dfu_status status;
    const int result = dfu_req_getstatus(record, status);
    if (result < 0)
        fatal_error(status_abort_failed, "Error during abort get_status");
    if (result != status_reply_size || status.bState != dfu_state_dfu_idle)
        fatal_error(status_abort_failed, "Failed to enter idle state on abort");
    if (status.bwPollTimeout != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(status.bwPollTimeout));
}
