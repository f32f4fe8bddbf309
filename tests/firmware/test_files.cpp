#include "test_files.h"

#include <zlib.h>

using namespace vornix;

bytes text_bytes(const std::string& text)
{
    return bytes(text.begin(), text.end());
}

bytes with_suffix(bytes data, std::uint16_t vendor, std::uint16_t product, std::uint16_t dfu_version,
                  std::uint8_t length)
{
    const std::uint16_t fields[] = {0x0200, product, vendor, dfu_version};
    for (const std::uint16_t field : fields) {
        data.push_back(static_cast<std::uint8_t>(field));
        data.push_back(static_cast<std::uint8_t>(field >> 8));
    }
    // length is stored as given, but the suffix always takes 16 bytes: 8 of fields, 4 here and 4
    // of checksum. A test can thus claim a wrong length.
    data.insert(data.end(), {'U', 'F', 'D', length});
    const auto crc = static_cast<std::uint32_t>(~crc32(0, data.data(), static_cast<uInt>(data.size())));
    for (int shift = 0; shift < 32; shift += 8)
        data.push_back(static_cast<std::uint8_t>(crc >> shift));
    return data;
}

bytes pattern(std::size_t count)
{
    bytes data(count);
    for (std::size_t index = 0; index < count; ++index)
        data[index] = static_cast<std::uint8_t>(index * 7 + index / 251);
    return data;
}

outcome load(dfu_file& file, suffix_rule suffix, prefix_rule prefix, int verbosity)
{
    return capture([&] { load_firmware_file(file, suffix, prefix); }, verbosity);
}

outcome load_content(dfu_file& file, const bytes& content, suffix_rule suffix, prefix_rule prefix, int verbosity)
{
    const temporary_file source(content);
    file.path = source.path().c_str();
    const outcome result = load(file, suffix, prefix, verbosity);
    // path points into source, which ends with this function, so file must not keep it.
    file.path = nullptr;
    return result;
}
