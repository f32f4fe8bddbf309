// Plans downloads from arbitrary bytes read as a request: memory layouts of up to three
// alternate settings, the target string's modifiers, a transfer size, and a raw image or
// a container's images, for a raw image maybe with some of its pages to rewrite alone.
// Every plan must keep the plan's invariants; a refusal sends nothing.

#include "download_plan.h"
#include "page_comparison.h"
#include "plan_invariants.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vornix;

namespace {

class input_reader {
public:
    input_reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() { return offset_ < size_ ? data_[offset_++] : 0; }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    template <typename T, std::size_t N>
    T pick(const std::array<T, N>& choices)
    {
        return choices[byte() % N];
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

constexpr std::array<std::uint32_t, 6> segment_starts = {0x08000000, 0x08040000, 0x08078000,
                                                         0x0807C000, 0x1FFFF800, 0xFFFF0000};
constexpr std::array<std::uint32_t, 6> page_sizes = {256, 1024, 2048, 4096, 16384, 131072};
constexpr std::array<std::uint32_t, 6> transfer_sizes = {4, 64, 1000, 1024, 2048, 4096};
constexpr std::size_t largest_region = 40000;

memory_segments layout_from(input_reader& input)
{
    memory_segments layout;
    std::uint64_t start = input.pick(segment_starts);
    const int segments = 1 + input.byte() % 3;
    for (int index = 0; index < segments && start <= 0xFFFFFFFF; ++index) {
        const std::uint32_t page_size = input.pick(page_sizes);
        const std::uint64_t end = std::min<std::uint64_t>(start + std::uint64_t{page_size} * (1 + input.byte() % 64) - 1,
                                                          0xFFFFFFFF);
        layout.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), page_size,
                          static_cast<std::uint32_t>(input.byte() % 8)});
        // The next zone follows at once or after a gap of some pages.
        start = end + 1 + std::uint64_t{page_size} * (input.byte() % 3);
    }
    return layout;
}

region_bytes region_from(input_reader& input, const std::vector<unsigned char>& bytes,
                         const memory_segments& layout)
{
    const memory_segment& near = layout[input.byte() % layout.size()];
    // Near a segment's start, its end, or the flag page, at any offset.
    const std::uint32_t anchors[] = {near.start, near.end, flag_page_address - 0x800, 0x08000000};
    const std::uint32_t address = anchors[input.byte() % 4] + static_cast<std::int16_t>(input.word());
    const std::uint32_t size = static_cast<std::uint32_t>((input.word() * 3) % largest_region);
    const std::size_t from = input.word() % (bytes.size() - largest_region);
    return {address, input.byte() % 8 == 0 ? 0 : size, bytes.data() + from};
}

const std::vector<unsigned char>& source_bytes()
{
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> made(2 * largest_region);
        for (std::size_t index = 0; index < made.size(); ++index)
            made[index] = static_cast<unsigned char>(index * 7 + index / 251);
        return made;
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    input_reader input(data, size);
    std::vector<memory_segments> layouts(1 + input.byte() % 3);
    for (memory_segments& layout : layouts)
        layout = layout_from(input);

    write_request request;
    const std::uint8_t modifiers = input.byte();
    request.force = modifiers & 1;
    request.reverse_erase = modifiers & 2;
    request.verify = modifiers & 4;
    if (modifiers & 8)
        request.mass_erased_setting = 0;
    request.raw_image = modifiers & 16;
    request.transfer_size = input.pick(transfer_sizes);

    if (request.raw_image) {
        request.images.push_back({0, &layouts[0], {region_from(input, source_bytes(), layouts[0])}});
        const auto touched = pages_touched(layouts[0], request.images.front().regions.front());
        if ((modifiers & 32) && touched) {
            // Each page listed or not by one bit of the byte, in turn.
            const std::uint8_t rewritten = input.byte();
            request.rewritten_pages.emplace();
            for (std::size_t index = 0; index < touched->size(); ++index)
                if (rewritten >> (index % 8) & 1)
                    request.rewritten_pages->push_back((*touched)[index]);
        }
    } else {
        const int images = 1 + input.byte() % 3;
        for (int index = 0; index < images; ++index) {
            // A setting past the layouts stands for one the device lacks.
            const int alt_setting = input.byte() % 4;
            const memory_segments* layout = alt_setting < static_cast<int>(layouts.size()) ? &layouts[alt_setting]
                                                                                            : nullptr;
            image_request& image = request.images.emplace_back(image_request{alt_setting, layout, {}});
            const int elements = input.byte() % 4;
            for (int element = 0; element < elements; ++element)
                image.regions.push_back(region_from(input, source_bytes(), layout != nullptr ? *layout : layouts[0]));
        }
    }

    const planned_download planned = plan_writes(request);
    if (const auto broken = broken_plan_invariant(request, planned)) {
        std::fprintf(stderr, "plan invariant broken: %s\n%s", broken->c_str(), describe_request(request).c_str());
        std::abort();
    }
    return 0;
}
