/*
 * Turns requests into text for a device's log. The names from request_kinds become the entry's
 * kind or matching keys, and text() joins kind, setup fields, data and outcome into one line. Bus
 * events take the same struct through bus_event but skip the wire fields.
 */
#include "request_log.h"

#include <cstdio>

namespace emulator {

std::string hex_bytes(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::vector<std::string> request_kinds(const setup_packet& setup, const std::string& detail)
{
    static const char* const standard_names[] = {
        "get-status", "clear-feature", "standard", "set-feature", "standard", "set-address-standard",
        "get-descriptor", "set-descriptor", "get-configuration", "set-configuration", "get-interface",
        "set-interface"};
    static const char* const dfu_names[] = {"detach", "dnload", "upload", "getstatus", "clrstatus", "getstate",
                                            "abort"};
    std::vector<std::string> kinds;
    const uint8_t type = setup.request_type & 0x60;
    const uint8_t recipient = setup.request_type & 0x1F;
    if (type == 0x00) {
        // The table index is the request number, so the unnamed numbers 2 and 4 hold "standard" as
        // fillers; 12 and above fall back to it too.
        kinds.emplace_back(setup.request < std::size(standard_names) ? standard_names[setup.request] : "standard");
        // A value of 0x0302 has descriptor type 3 in its high byte, which adds "string".
        if (setup.request == 6 && (setup.value >> 8) == 3)
            kinds.emplace_back("string");
    } else if (type == 0x20 && recipient == 1 && setup.request < std::size(dfu_names)) {
        kinds.emplace_back(dfu_names[setup.request]);
    } else {
        // Class requests to another recipient, or numbered 7 and up, end here as "class".
        kinds.emplace_back(type == 0x20 ? "class" : "vendor");
    }
    if (!detail.empty())
        kinds.push_back(detail);
    return kinds;
}

std::string logged_request::text() const
{
    if (!on_wire)
        return outcome.empty() ? kind : kind + " " + outcome;
    // The fields take 20 characters with their spaces, plus the terminator.
    char fields[32];
    std::snprintf(fields, sizeof fields, "%02x %02x %04x %04x %04x", setup.request_type, setup.request,
                  setup.value, setup.index, setup.length);
    return kind + " " + fields + " " + (data.empty() ? "-" : hex_bytes(data)) + " " + outcome;
}

logged_request logged_request::bus_event(const std::string& kind, const std::string& text)
{
    logged_request entry;
    entry.kind = kind;
    entry.on_wire = false;
    entry.outcome = text;
    return entry;
}

}  // namespace emulator
