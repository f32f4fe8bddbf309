/*
 * Turns DFU requests into libusb control transfers on one claimed interface, keeping libusb's
 * return value as the result. The constructor sets up the context and handle that the requests
 * share, so callers check is_open() before sending. DfuSe commands and data blocks go out through
 * dnload, then GETSTATUS is polled until the device stops reporting busy.
 */
#include "dfu_link.h"

#include <chrono>
#include <thread>

namespace {

constexpr uint8_t to_interface = 0x21;
constexpr uint8_t from_interface = 0xA1;
constexpr uint8_t state_dnbusy = 4;

// The address goes out low byte first: command 0x21 with 0x08000000 becomes 21 00 00 00 08.
std::vector<uint8_t> with_address(uint8_t command, uint32_t address)
{
    return {command, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
            static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 24)};
}

}  // namespace

dfu_link::dfu_link(uint16_t vendor, uint16_t product, uint8_t interface) : interface_(interface)
{
    if (libusb_init(&context_) != 0) {
        context_ = nullptr;
        return;
    }
    handle_ = libusb_open_device_with_vid_pid(context_, vendor, product);
    // Closing after a failed claim makes is_open() false and keeps the destructor from releasing
    // an interface that was never claimed.
    if (handle_ != nullptr && libusb_claim_interface(handle_, interface) != 0) {
        libusb_close(handle_);
        handle_ = nullptr;
    }
}

dfu_link::~dfu_link()
{
    if (handle_ != nullptr) {
        libusb_release_interface(handle_, interface_);
        libusb_close(handle_);
    }
    if (context_ != nullptr)
        libusb_exit(context_);
}

int dfu_link::set_alternate(uint8_t alternate)
{
    return libusb_set_interface_alt_setting(handle_, interface_, alternate);
}

int dfu_link::dnload(uint16_t block, std::span<const uint8_t> data)
{
    // libusb takes one non-const buffer for both directions; a host-to-device transfer only reads
    // it, so the cast is harmless.
    return libusb_control_transfer(handle_, to_interface, 1, block, interface_, const_cast<uint8_t*>(data.data()),
                                   static_cast<uint16_t>(data.size()), request_timeout_ms);
}

int dfu_link::upload(uint16_t block, uint16_t length, std::vector<uint8_t>& data)
{
    data.assign(length, 0);
    const int result =
        libusb_control_transfer(handle_, from_interface, 2, block, interface_, data.data(), length, request_timeout_ms);
    // Trims the buffer to the bytes received; an error leaves it empty.
    data.resize(result > 0 ? static_cast<size_t>(result) : 0);
    return result;
}

dfu_link::status dfu_link::getstatus()
{
    uint8_t reply[6] = {};
    status result;
    result.result = libusb_control_transfer(handle_, from_interface, 3, 0, interface_, reply, 6, request_timeout_ms);
    // A short or failed reply leaves code and state at 0, so check result before trusting them.
    if (result.result == 6) {
        result.code = reply[0];
        // A 24-bit little-endian count of milliseconds: bytes 10 27 00 give 0x2710, or 10000.
        result.poll_timeout = static_cast<uint32_t>(reply[1] | reply[2] << 8 | reply[3] << 16);
        result.state = reply[4];
    }
    return result;
}

int dfu_link::clrstatus()
{
    return libusb_control_transfer(handle_, to_interface, 4, 0, interface_, nullptr, 0, request_timeout_ms);
}

int dfu_link::abort()
{
    return libusb_control_transfer(handle_, to_interface, 6, 0, interface_, nullptr, 0, request_timeout_ms);
}

int dfu_link::detach(uint16_t timeout)
{
    return libusb_control_transfer(handle_, to_interface, 0, timeout, interface_, nullptr, 0, request_timeout_ms);
}

int dfu_link::reset()
{
    return libusb_reset_device(handle_);
}

dfu_link::status dfu_link::wait_while_busy()
{
    status current = getstatus();
    // A failed or short GETSTATUS also ends the wait, and its result reaches the caller.
    while (current.result == 6 && current.state == state_dnbusy) {
        std::this_thread::sleep_for(std::chrono::milliseconds(current.poll_timeout));
        current = getstatus();
    }
    return current;
}

dfu_link::status dfu_link::dfuse_command(std::span<const uint8_t> payload)
{
    const int sent = dnload(0, payload);
    if (sent < 0)
        return status{sent};
    return wait_while_busy();
}

dfu_link::status dfu_link::set_address(uint32_t address)
{
    return dfuse_command(with_address(0x21, address));
}

dfu_link::status dfu_link::erase_page(uint32_t address)
{
    return dfuse_command(with_address(0x41, address));
}

dfu_link::status dfu_link::download_block(uint16_t block, std::span<const uint8_t> data)
{
    const int sent = dnload(block, data);
    if (sent < 0)
        return status{sent};
    return wait_while_busy();
}
