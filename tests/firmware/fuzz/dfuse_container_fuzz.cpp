// Reads arbitrary bytes as a DfuSe container body, with prefix and suffix lengths as
// the loader can leave them, and checks that every element lies inside the body.

#include "dfuse_container.h"
#include "diagnostics.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace vornix;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t input_size)
{
    if (input_size < 2)
        return 0;
    const std::int32_t size = static_cast<std::int32_t>(input_size - 2);
    dfu_file file;
    file.data.reset(static_cast<std::uint8_t*>(dfu_malloc(static_cast<std::size_t>(size))));
    std::memcpy(file.data.get(), input + 2, static_cast<std::size_t>(size));
    file.total_size = size;
    // The loader guarantees prefix + suffix <= size, and a suffix of 16 to 255 bytes.
    const std::int32_t suffix = input[0] < dfu_suffix_size ? 0 : input[0];
    file.suffix_length = suffix <= size ? suffix : 0;
    const std::int32_t prefix = input[1] % 3 * 8;
    file.prefix_length = file.suffix_length + prefix <= size ? prefix : 0;

    const std::uint8_t* body = file.data.get() + file.prefix_length;
    const std::uint8_t* body_end = file.data.get() + file.total_size - file.suffix_length;
    try {
        for (const dfuse_image& image : dfuse_read_container(file)) {
            for (const dfuse_element& element : image.elements) {
                require(element.data >= body && element.data <= body_end);
                require(element.size <= static_cast<std::size_t>(body_end - element.data));
            }
        }
    } catch (const engine_exit& exit) {
        require(exit.status == status_data_error || exit.status == status_no_input);
    }
    return 0;
}
