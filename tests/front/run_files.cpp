/*
 * Builds the images that the run tests feed in and the text they expect a run to leave behind. The
 * line builders go through hex and hex4 for their numbers, so an expected log line can be compared
 * as a whole string with a log that wire has filtered. Nothing but constant tables outlives a
 * call, so the order of calls doesn't matter.
 */
#include "run_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <stdexcept>

#include <zlib.h>

bytes pattern(std::size_t count)
{
    bytes data(count);
    // Byte 0 is 3 and byte 16 is 115. The index / 251 term breaks the period of 256: byte 256 is
    // 4, not 3 again.
    for (std::size_t index = 0; index < count; ++index)
        data[index] = static_cast<std::uint8_t>(index * 7 + index / 251 + 3);
    return data;
}

bytes with_suffix(bytes data, std::uint16_t vendor, std::uint16_t product, std::uint16_t dfu_version)
{
    // These twelve bytes, numbers low byte first, and the four of the checksum make up the 16 that
    // the last field states.
    const std::uint8_t fields[] = {0x00,
                                   0x01,
                                   static_cast<std::uint8_t>(product),
                                   static_cast<std::uint8_t>(product >> 8),
                                   static_cast<std::uint8_t>(vendor),
                                   static_cast<std::uint8_t>(vendor >> 8),
                                   static_cast<std::uint8_t>(dfu_version),
                                   static_cast<std::uint8_t>(dfu_version >> 8),
                                   'U',
                                   'F',
                                   'D',
                                   16};
    data.insert(data.end(), std::begin(fields), std::end(fields));
    // The suffix checksum is the bitwise inverse of the usual CRC-32.
    const auto crc = static_cast<std::uint32_t>(~crc32(0L, data.data(), static_cast<uInt>(data.size())));
    for (int shift = 0; shift < 32; shift += 8)
        data.push_back(static_cast<std::uint8_t>(crc >> shift));
    return data;
}

std::vector<std::string> wire(const std::vector<std::string>& log_lines)
{
    static const std::set<std::string> probing = {"get-descriptor", "string", "get-configuration",
                                                  "set-configuration", "get-status"};
    std::vector<std::string> kept;
    for (const std::string& line : log_lines) {
        // The first word decides; a line without a space is compared whole.
        if (!probing.contains(line.substr(0, line.find(' '))))
            kept.push_back(line);
    }
    return kept;
}

std::string without_progress_bars(const std::string& out)
{
    static const std::regex drawing("\r[^\t\r\n]*\t\\[[= ]{25}\\] +[0-9]+% +[0-9]+ bytes");
    return std::regex_replace(out, drawing, "");
}

std::string hex(const bytes& data)
{
    // The dash keeps the data column filled when there is no payload.
    if (data.empty())
        return "-";
    std::string text;
    char digits[3];
    for (std::uint8_t byte : data) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

namespace {

std::string hex4(unsigned value)
{
    char text[5];
    std::snprintf(text, sizeof text, "%04x", value & 0xFFFF);
    return text;
}

}  // namespace

// The poll time takes three bytes, low byte first, ahead of the state: state 10 with status 8
// gives 080000000a00.
std::string getstatus_line(int state, int status, int interface_number, std::uint32_t poll_ms)
{
    const bytes reply = {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(poll_ms),
                         static_cast<std::uint8_t>(poll_ms >> 8), static_cast<std::uint8_t>(poll_ms >> 16),
                         static_cast<std::uint8_t>(state), 0};
    return "getstatus a1 03 0000 " + hex4(static_cast<unsigned>(interface_number)) + " 0006 " + hex(reply) + " ok";
}

std::string dnload_line(unsigned block, const bytes& data, const char* outcome)
{
    return "dnload 21 01 " + hex4(block) + " 0000 " + hex4(static_cast<unsigned>(data.size())) + " " + hex(data) +
           " " + outcome;
}

// The length is what was asked for and can exceed the bytes received.
std::string upload_line(unsigned block, unsigned length, const bytes& received)
{
    return "upload a1 02 " + hex4(block) + " 0000 " + hex4(length) + " " + hex(received) + " ok";
}
