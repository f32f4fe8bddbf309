#pragma once

#include <cstddef>
#include <cstdint>

#include <libusb.h>

namespace vornix {

// Room for the longest text a probe keeps, and its terminator.
inline constexpr std::size_t string_text_size = 256;

// Reads string descriptor index with the device's first language, repairing a declared
// length longer than the reply. Copies at most capacity bytes of UTF-16LE code units,
// unterminated, and returns their count; a negative libusb result when a request
// failed, or -1 when a reply was unusable. Failures are reported on standard error.
int read_string_descriptor(libusb_device_handle* handle, std::uint8_t index, unsigned char* destination,
                           int capacity);

// Narrows UTF-16LE to one byte per character ('?' above U+00FF), at most 254 of them,
// and terminates the text. Returns the number of characters produced.
int utf16_to_ascii(const unsigned char* source, int count, char* destination);

// The text of string descriptor index as a probe records it: "UNKNOWN" for index 0
// (without a request), a failed read or an empty one. raw takes the bytes as they
// come (UTF-8 serial numbers) instead of narrowing UTF-16.
void read_probe_text(libusb_device_handle* handle, std::uint8_t index, bool raw,
                     char (&text)[string_text_size]);

}  // namespace vornix
