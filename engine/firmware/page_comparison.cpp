/*
 * Works out which layout pages of a device do not yet hold a raw image. pages_touched lists the
 * pages, bytes_after_full_update builds the contents they should have, and pages_that_differ
 * compares that with what was read back. All three share one page list, whose first page's start
 * is offset 0 of both byte buffers.
 */
#include "page_comparison.h"

#include <algorithm>

namespace vornix {

std::optional<std::vector<layout_page>> pages_touched(const memory_segments& layout, const region_bytes& image)
{
    constexpr std::uint32_t comparable = SEGMENT_READABLE | SEGMENT_ERASABLE;
    std::vector<layout_page> pages;
    const std::uint64_t end = std::uint64_t{image.address} + image.size;
    if (end > std::uint64_t{1} << 32)
        return std::nullopt;
    // Each step jumps to the byte behind the page found, in 64 bits so that a page ending at
    // 0xFFFFFFFF ends the loop instead of wrapping to 0.
    for (std::uint64_t at = image.address; at < end;) {
        const memory_segment* segment = memory_layout_find(layout, static_cast<std::uint32_t>(at));
        if (segment == nullptr || (segment->access & comparable) != comparable)
            return std::nullopt;
        const layout_page page = layout_page_of(*segment, static_cast<std::uint32_t>(at));
        pages.push_back(page);
        at = std::uint64_t{page.last} + 1;
    }
    return pages;
}

std::vector<unsigned char> bytes_after_full_update(const std::vector<layout_page>& pages, const region_bytes& image)
{
    if (pages.empty())
        return {};
    // The touched pages follow one another: every byte between the image's first and
    // last lies in one of them.
    const std::uint32_t first = pages.front().first;
    std::vector<unsigned char> bytes(std::size_t{pages.back().last} - first + 1, 0xFF);
    // With 1 KiB pages from 0x08000400 and 1024 image bytes at 0x08000500, two pages give 2048
    // bytes and the image goes to offset 256. The pages must be those of this image, or the copy
    // would leave the buffer.
    std::copy_n(image.data, image.size, bytes.begin() + (image.address - first));
    return bytes;
}

std::vector<layout_page> pages_that_differ(const std::vector<layout_page>& pages,
                                           std::span<const unsigned char> expected,
                                           std::span<const unsigned char> read)
{
    std::vector<layout_page> differing;
    if (pages.empty())
        return differing;
    const std::uint32_t first = pages.front().first;
    for (const layout_page& page : pages) {
        const std::size_t offset = page.first - first;
        const std::size_t length = std::size_t{page.last} - page.first + 1;
        // Tested first, since std::equal checks no bounds here.
        const bool reached = offset + length <= read.size() && offset + length <= expected.size();
        if (!reached || !std::equal(read.begin() + offset, read.begin() + offset + length, expected.begin() + offset))
            differing.push_back(page);
    }
    return differing;
}

}  // namespace vornix
