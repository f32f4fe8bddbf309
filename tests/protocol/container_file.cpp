#include "container_file.h"

#include "test_files.h"

namespace {

void append_le32(bytes& data, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        data.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

flash_bytes dfuse_container(const std::vector<container_image>& images)
{
    bytes result = text_bytes("DfuSe");
    result.push_back(1);
    append_le32(result, 0);
    result.push_back(static_cast<std::uint8_t>(images.size()));
    for (const container_image& image : images) {
        bytes elements;
        for (const flash_region& element : image.elements) {
            append_le32(elements, element.address);
            append_le32(elements, static_cast<std::uint32_t>(element.data.size()));
            elements.insert(elements.end(), element.data.begin(), element.data.end());
        }
        bytes target = text_bytes("Target");
        target.push_back(image.alternate_setting);
        target.resize(target.size() + 4 + 255);
        append_le32(target, static_cast<std::uint32_t>(elements.size()));
        append_le32(target, static_cast<std::uint32_t>(image.elements.size()));
        result.insert(result.end(), target.begin(), target.end());
        result.insert(result.end(), elements.begin(), elements.end());
    }
    return with_suffix(result, 0x0483, 0xDF11, 0x011A);
}
