/*
 * Walks a DfuSe container from front to back and turns it into images whose elements point at
 * their bytes inside the loaded file. One body_reader is passed by reference from the container
 * prefix to each image and on to its elements, so the order of the calls is the order of the
 * bytes. Each step leaves the position where the next header begins. Only headers are decoded;
 * element data is bounds-checked but not copied. The code after each check relies on fatal_error
 * not returning.
 */
#include "dfuse_container.h"

#include "diagnostics.h"
#include "little_endian.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace vornix {

namespace {

// 11 + 274 + 8 = 293 bytes: the container prefix, one target prefix and one element header. It
// stays a signed int so that a negative body size compares as too small instead of turning into a
// huge unsigned value.
constexpr int smallest_body = dfuse_prefix_size + dfuse_target_prefix_size + dfuse_element_header_size;

// Where the fields of the container's three headers sit, from each header's start.
namespace file_prefix {
constexpr std::size_t signature = 0;  // "DfuSe"
constexpr std::size_t format_revision = 5;
constexpr std::size_t image_count = 10;
}  // namespace file_prefix

namespace target_prefix {
constexpr std::size_t signature = 0;  // "Target"
constexpr std::size_t alternate_setting = 6;
constexpr std::size_t is_named = 7;
constexpr std::size_t name = 11;
constexpr std::size_t name_size = 255;
constexpr std::size_t image_size = 266;
constexpr std::size_t element_count = 270;
}  // namespace target_prefix

namespace element_header {
constexpr std::size_t address = 0;
constexpr std::size_t size = 4;
}  // namespace element_header

// A read position in the container body that never passes its end.
class body_reader {
public:
    body_reader(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}

    std::size_t remaining() const { return static_cast<std::size_t>(end_ - at_); }

    // The next count bytes; a body that ends before them is corrupt.
    const std::uint8_t* take(std::size_t count)
    {
        // The count is compared with what is left before the pointer moves, so even a 32-bit size
        // near 0xFFFFFFFF from a corrupt header never forms a pointer past the end.
        if (count > remaining())
            fatal_error(status_no_input, "Corrupt DfuSe file: Cannot read %d bytes from %d bytes",
                        static_cast<int>(count), static_cast<int>(remaining()));
        const std::uint8_t* taken = at_;
        at_ += count;
        return taken;
    }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

// Each element is a header followed at once by its data, so the next header is found only by
// taking the full size of the one before.
std::vector<dfuse_element> read_elements(body_reader& body, std::uint32_t count)
{
    std::vector<dfuse_element> elements;
    try {
        // Each element takes at least its header, so a count beyond that is corrupt and
        // fails below at the first element that is not there.
        elements.reserve(std::min<std::size_t>(count, body.remaining() / dfuse_element_header_size));
    } catch (const std::bad_alloc&) {
        fatal_error(status_io_error, "Memory allocation failed");
    }
    // The counter is 64 bits wide because a 32-bit one could never exceed a count of 0xFFFFFFFF
    // and would wrap to 0.
    for (std::uint64_t number = 1; number <= count; ++number) {
        out_printf("Parsing element %i, ", static_cast<int>(number));
        const std::uint8_t* header = body.take(dfuse_element_header_size);
        const dfuse_element element{read_le32(header + element_header::address), read_le32(header + element_header::size),
                                     nullptr};
        // Printed before the data is taken, so when the size runs past the body the output already
        // shows the element that failed.
        out_printf("address = 0x%08x, size = %i\n", element.address, static_cast<int>(element.size));
        elements.push_back({element.address, element.size, body.take(element.size)});
    }
    return elements;
}

// Takes the fixed target prefix, then hands the same reader to read_elements, which leaves it at
// the next image.
dfuse_image read_image(body_reader& body)
{
    const std::uint8_t* target = body.take(dfuse_target_prefix_size);
    if (std::memcmp(target + target_prefix::signature, "Target", 6) != 0)
        fatal_error(status_data_error, "No valid target signature");
    if (target[target_prefix::is_named] != 0) {
        // One byte longer than the field and zeroed, so a name that fills all 255 bytes still ends
        // in a null.
        char name[target_prefix::name_size + 1] = {};
        std::memcpy(name, target + target_prefix::name, target_prefix::name_size);
        out_printf("Target name: %s\n", name);
    } else {
        out_printf("No target name\n");
    }
    const std::uint8_t alternate_setting = target[target_prefix::alternate_setting];
    const std::uint32_t target_size = read_le32(target + target_prefix::image_size);
    const std::uint32_t element_count = read_le32(target + target_prefix::element_count);
    out_printf("Image for alternate setting %i, (%i elements, total size = %i)\n", alternate_setting,
                static_cast<int>(element_count), static_cast<int>(target_size));
    return {alternate_setting, read_elements(body, element_count)};
}

}  // namespace

std::vector<dfuse_image> dfuse_read_container(const dfu_file& file)
{
    // What lies between the outer prefix and the suffix: a total of 1000 with a 16-byte suffix and
    // no prefix leaves 984.
    const std::int32_t body_size = file.total_size - file.suffix_length - file.prefix_length;
    // This also stops a negative size, which the cast to size_t below would turn into a huge one.
    if (body_size < smallest_body)
        fatal_error(status_data_error, "File too small for a DfuSe file");
    body_reader body(file.data.get() + file.prefix_length, static_cast<std::size_t>(body_size));

    const std::uint8_t* prefix = body.take(dfuse_prefix_size);
    if (std::memcmp(prefix + file_prefix::signature, "DfuSe", 5) != 0)
        fatal_error(status_data_error, "No valid DfuSe signature");
    if (prefix[file_prefix::format_revision] != 1)
        fatal_error(status_data_error, "DFU format revision %i not supported", prefix[file_prefix::format_revision]);
    // The count is a single byte, so the reservation below is for 255 images at most.
    const int image_count = prefix[file_prefix::image_count];
    out_printf("File contains %i DFU images\n", image_count);

    std::vector<dfuse_image> images;
    images.reserve(static_cast<std::size_t>(image_count));
    for (int number = 1; number <= image_count; ++number) {
        out_printf("Parsing DFU image %i\n", number);
        images.push_back(read_image(body));
    }
    // Bytes after the last image are reported but the parsed images are still returned, unlike a
    // body that is too short.
    if (body.remaining() != 0)
        report_error("%d bytes leftover", static_cast<int>(body.remaining()));
    return images;
}

}  // namespace vornix
