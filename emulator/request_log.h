#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device_model.h"

namespace emulator {

// One line of a device's request log: a control request with what went out and what
// came back, or a bus event ("plug", "unplug", "reset") with its text in `outcome`.
struct logged_request {
    std::string kind;           // "getstatus", "set-address", "plug", ...
    bool on_wire = true;        // false for bus events
    setup_packet setup;
    std::vector<uint8_t> data;  // host-to-device data, or what the host received
    std::string outcome;        // "ok", "stall", "no-device", "timeout", or the event's text

    // "getstatus a1 03 0000 0000 0006 000000000500 ok"; "plug 1-1 devnum=5".
    std::string text() const;

    static logged_request bus_event(const std::string& kind, const std::string& text);
};

std::string hex_bytes(const std::vector<uint8_t>& bytes);

// The names a request goes by, most general first: its standard or DFU request name
// ("get-descriptor", "dnload"), then "string" for a string descriptor, then the
// model's own detail ("set-address") when there is one.
std::vector<std::string> request_kinds(const setup_packet& setup, const std::string& detail);

}  // namespace emulator
