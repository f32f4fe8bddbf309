#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace emulator {

// The device memory a request reads, writes or points at: [first, first + size).
struct memory_span {
    uint32_t first = 0;
    uint32_t size = 0;

    bool holds(uint32_t address) const { return address >= first && address - first < size; }
};

using bench_clock = std::chrono::steady_clock;
using milliseconds = std::chrono::milliseconds;

// The eight bytes that open every control transfer.
struct setup_packet {
    uint8_t request_type = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;

    bool device_to_host() const { return (request_type & 0x80) != 0; }
};

// What the device does on the bus once it has answered.
enum class bus_move {
    stay,
    leave,        // drops off the bus for good
    reenumerate,  // drops off, then comes back with a new address
};

struct bus_change {
    bus_move move = bus_move::stay;
    milliseconds after{0};        // from the answer until the device drops off
    milliseconds back_after{0};   // from dropping off until it is back (reenumerate)
};

struct control_answer {
    bool stall = false;
    std::vector<uint8_t> data;  // device-to-host data; the bench cuts it to wLength
    milliseconds delay{0};      // the device is busy and answers this much later
    bus_change then;
};

// What sysfs shows about a device besides its descriptors.
struct device_identity {
    std::string manufacturer;
    std::string product;
    std::string serial;
    unsigned speed_mbps = 12;
    unsigned hub_ports = 0;
};

// One emulated USB device as its firmware sees the bus: standard and class requests
// on the default control pipe, and bus resets. Models are driven by one bench thread
// at a time; they never block.
class device_model {
public:
    virtual ~device_model() = default;

    virtual std::string model_name() const = 0;

    // The device descriptor followed by every configuration descriptor, as the
    // kernel keeps them in sysfs.
    virtual std::vector<uint8_t> descriptors() const = 0;
    virtual device_identity identity() const = 0;
    virtual uint8_t active_configuration() const = 0;

    virtual control_answer control(const setup_packet& setup, std::span<const uint8_t> data,
                                   bench_clock::time_point now) = 0;

    // A bus reset from the host; the device may re-enumerate as something else.
    virtual bus_change reset(bench_clock::time_point now) = 0;

    // The device is back on the bus after dropping off with bus_move::reenumerate: it
    // has restarted.
    virtual void restarted();

    // A name for the request that is more specific than its bRequest, for the request
    // log and for fault rules ("set-address" for a DfuSe command, for example), or "".
    virtual std::string request_detail(const setup_packet& setup, std::span<const uint8_t> data) const;

    // The memory the request reads, writes or points the device at, for fault rules
    // that name an address; nothing for requests without one.
    virtual std::optional<memory_span> request_memory(const setup_packet& setup, std::span<const uint8_t> data) const;

    // Makes the device report the DFU status code: the operation that the last request
    // started fails with it, or, when nothing is pending, the device enters its error
    // state at once. Models without a DFU state ignore it.
    virtual void inject_error(uint8_t status);

    // The operation that the last request started is reported done, but the device
    // does not carry it out: an erase acknowledged and not done. Models without such
    // operations ignore it.
    virtual void leave_undone();

    // The device's memory as a flat image (flash for a boot loader), or nothing.
    virtual std::vector<uint8_t> memory() const;

    // "key: value" lines that describe the device's state at the end of a run.
    virtual void write_state(std::ostream& out) const;
};

}  // namespace emulator
