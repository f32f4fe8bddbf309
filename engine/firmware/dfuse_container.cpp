#include "dfuse_container.h"

#include "diagnostics.h"
#include "little_endian.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr int smallest_body = dfuse_prefix_size + dfuse_target_prefix_size + dfuse_element_header_size;
constexpr std::size_t target_name_size = 255;

// A read position in the container body that never passes its end.
class body_reader {
public:
    body_reader(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}

    std::size_t remaining() const { return static_cast<std::size_t>(end_ - at_); }

    // The next count bytes; a body that ends before them is corrupt.
    const std::uint8_t* take(std::size_t count)
    {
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
    for (std::uint64_t number = 1; number <= count; ++number) {
        out_printf("Parsing element %i, ", static_cast<int>(number));
        const std::uint8_t* header = body.take(dfuse_element_header_size);
        const dfuse_element element{read_le32(header), read_le32(header + 4), nullptr};
        out_printf("address = 0x%08x, size = %i\n", element.address, static_cast<int>(element.size));
        elements.push_back({element.address, element.size, body.take(element.size)});
    }
    return elements;
}

dfuse_image read_image(body_reader& body)
{
    const std::uint8_t* target = body.take(dfuse_target_prefix_size);
    if (std::memcmp(target, "Target", 6) != 0)
        fatal_error(status_data_error, "No valid target signature");
    if (target[7] != 0) {
        char name[target_name_size + 1] = {};
        std::memcpy(name, target + 11, target_name_size);
        out_printf("Target name: %s\n", name);
    } else {
        out_printf("No target name\n");
    }
    const std::uint8_t alternate_setting = target[6];
    const std::uint32_t target_size = read_le32(target + 266);
    const std::uint32_t element_count = read_le32(target + 270);
    out_printf("Image for alternate setting %i, (%i elements, total size = %i)\n", alternate_setting,
                static_cast<int>(element_count), static_cast<int>(target_size));
    return {alternate_setting, read_elements(body, element_count)};
}

}  // namespace

std::vector<dfuse_image> dfuse_read_container(const dfu_file& file)
{
    const std::int32_t body_size = file.total_size - file.suffix_length - file.prefix_length;
    if (body_size < smallest_body)
        fatal_error(status_data_error, "File too small for a DfuSe file");
    body_reader body(file.data.get() + file.prefix_length, static_cast<std::size_t>(body_size));

    const std::uint8_t* prefix = body.take(dfuse_prefix_size);
    if (std::memcmp(prefix, "DfuSe", 5) != 0)
        fatal_error(status_data_error, "No valid DfuSe signature");
    if (prefix[5] != 1)
        fatal_error(status_data_error, "DFU format revision %i not supported", prefix[5]);
    const int image_count = prefix[10];
    out_printf("File contains %i DFU images\n", image_count);

    std::vector<dfuse_image> images;
    images.reserve(static_cast<std::size_t>(image_count));
    for (int number = 1; number <= image_count; ++number) {
        out_printf("Parsing DFU image %i\n", number);
        images.push_back(read_image(body));
    }
    if (body.remaining() != 0)
        report_error("%d bytes leftover", static_cast<int>(body.remaining()));
    return images;
}
