/*
 * Reads USB string descriptors with control transfers and turns them into terminated text of
 * bounded size. Each read first asks for the device's language list, then for the string in the
 * first language. The probe's text is then either narrowed from UTF-16 or kept as raw bytes, and a
 * failure at any step ends as a placeholder text.
 */
#include "string_descriptors.h"

#include "output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vornix {

namespace {

constexpr std::uint8_t request_type_standard_in = 0x80;
constexpr std::uint8_t request_get_descriptor = 6;
constexpr std::uint16_t string_descriptor_type = 3;
// The largest value the descriptor's length byte can hold; it also fits the 256-byte buffer.
constexpr std::uint16_t longest_request = 255;
constexpr unsigned int string_timeout_ms = 1000;
constexpr int max_characters = 254;
// The longest reply less its two header bytes, which leaves room for the terminator.
constexpr int raw_text_capacity = 253;
constexpr const char unknown_text[] = "UNKNOWN";

int request_string(libusb_device_handle* handle, std::uint16_t value, std::uint16_t language,
                   unsigned char (&buffer)[256])
{
    // The type goes in the high byte and the index in the low one: index 2 gives 0x0302.
    return libusb_control_transfer(handle, request_type_standard_in, request_get_descriptor,
                                   static_cast<std::uint16_t>(string_descriptor_type << 8 | value), language,
                                   buffer, longest_request, string_timeout_ms);
}

}  // namespace

int read_string_descriptor(libusb_device_handle* handle, std::uint8_t index, unsigned char* destination,
                           int capacity)
{
    unsigned char buffer[256];

    // Index 0 holds the language list, so it is requested without a language.
    int received = request_string(handle, 0, 0, buffer);
    if (received < 0) {
        err_printf("Failed to retrieve language identifiers\n");
        return received;
    }
    // Two header bytes and one language code make four, the least that is usable.
    if (received < 4 || buffer[0] < 4 || buffer[1] != string_descriptor_type) {
        err_printf("Broken LANGID string descriptor\n");
        return -1;
    }
    const auto language = static_cast<std::uint16_t>(buffer[2] | buffer[3] << 8);

    received = request_string(handle, index, language, buffer);
    if (received < 0) {
        err_printf("Failed to retrieve string descriptor %d\n", index);
        return received;
    }
    int length = buffer[0];
    if (received < 2 || length < 2) {
        err_printf("String descriptor %d too short\n", index);
        return -1;
    }
    if (buffer[1] != string_descriptor_type) {
        err_printf("Malformed string descriptor %d, type = 0x%02x\n", index, buffer[1]);
        return -1;
    }
    // Keeps the copy within the bytes received: declared 40 but received 18 becomes 18, and 16
    // bytes of text are copied.
    if (length > received) {
        err_printf("Patching string descriptor %d length (was %d, received %d)\n", index, length,
                     received);
        length = received;
    }
    // Leaves out the two header bytes; length is at least 2 here, so the difference cannot be
    // negative.
    const int copied = std::min(capacity, length - 2);
    std::memcpy(destination, buffer + 2, static_cast<std::size_t>(copied));
    return copied;
}

int utf16_to_ascii(const unsigned char* source, int count, char* destination)
{
    int produced = 0;
    // An odd last byte is dropped: 5 bytes give 2 characters.
    for (int offset = 0; offset + 1 < count && produced < max_characters; offset += 2) {
        const unsigned char low = source[offset];
        const unsigned char high = source[offset + 1];
        destination[produced++] = high == 0 ? static_cast<char>(low) : '?';
    }
    destination[produced] = '\0';
    return produced;
}

void read_probe_text(libusb_device_handle* handle, std::uint8_t index, bool raw,
                     char (&text)[string_text_size])
{
    int produced = 0;
    if (index != 0) {
        if (raw) {
            produced = read_string_descriptor(handle, index, reinterpret_cast<unsigned char*>(text),
                                              raw_text_capacity);
            if (produced >= 0)
                text[produced] = '\0';
        } else {
            unsigned char code_units[string_text_size];
            const int received = read_string_descriptor(handle, index, code_units, longest_request);
            produced = received < 0 ? received : utf16_to_ascii(code_units, received, text);
        }
    }
    if (produced <= 0)
        std::memcpy(text, unknown_text, sizeof unknown_text);
}

}  // namespace vornix
