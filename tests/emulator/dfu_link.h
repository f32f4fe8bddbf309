#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <libusb.h>

// A libusb connection to one DFU interface, with the DFU and DfuSe requests the
// bench's own tests send. Results are libusb's, unchanged.
class dfu_link {
public:
    struct status {
        int result = 0;  // bytes received, or a libusb error
        uint8_t code = 0;
        uint32_t poll_timeout = 0;
        uint8_t state = 0;
    };

    // Opens the first device with these ids and claims the interface.
    dfu_link(uint16_t vendor, uint16_t product, uint8_t interface = 0);
    ~dfu_link();
    dfu_link(const dfu_link&) = delete;
    dfu_link& operator=(const dfu_link&) = delete;

    bool is_open() const { return handle_ != nullptr; }
    libusb_context* context() const { return context_; }
    libusb_device_handle* handle() const { return handle_; }

    int set_alternate(uint8_t alternate);
    int dnload(uint16_t block, std::span<const uint8_t> data);
    int upload(uint16_t block, uint16_t length, std::vector<uint8_t>& data);
    status getstatus();
    int clrstatus();
    int abort();
    int detach(uint16_t timeout);
    int reset();

    // GETSTATUS until the device is no longer dfuDNBUSY, waiting its poll timeouts.
    status wait_while_busy();
    // A DfuSe command (block 0) carried out: the status after it.
    status dfuse_command(std::span<const uint8_t> payload);
    status set_address(uint32_t address);
    status erase_page(uint32_t address);
    // Data block n >= 2 at the address pointer, carried out.
    status download_block(uint16_t block, std::span<const uint8_t> data);

private:
    libusb_context* context_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
    uint8_t interface_ = 0;
};

inline constexpr unsigned request_timeout_ms = 5000;
