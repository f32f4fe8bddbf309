// Which pages a changed-only update rewrites: the flash is read over every layout page the
// image touches and compared with what a full update would leave there, the image with
// 0xFF around it.

#include "page_comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace vornix;

namespace {

// Every layout below covers exactly these 512 KiB, 0x08000000 to 0x0807FFFF, because the test
// turns an address into an index of its flash copy by subtracting flash_start.
constexpr std::uint32_t flash_start = 0x08000000;
constexpr std::uint32_t flash_size = 0x80000;

const memory_segments flash = {{0x08000000, 0x0807FFFF, 2048, 7}};
const memory_segments small_pages = {{0x08000000, 0x0807FFFF, 1024, 7}};
// Four sectors of 16 KiB, the last at 0x0800C000, then seven of 64 KiB from 0x08010000, so an
// image can cross from one sector size to the other.
const memory_segments sectors = {{0x08000000, 0x0800FFFF, 16384, 7}, {0x08010000, 0x0807FFFF, 65536, 7}};
// Writeable and erasable, not readable.
const memory_segments unreadable = {{0x08000000, 0x0807FFFF, 2048, 6}};

// The images point into this vector, so it is static and outlives every case. No case may ask for
// more than its 40000 bytes; the largest takes 0x8000, that is 32768.
const std::vector<unsigned char>& image_bytes()
{
    static const std::vector<unsigned char> made = [] {
        std::vector<unsigned char> pattern(40000);
        // index * 13 alone repeats every 256 bytes, which could hide a comparison made at the
        // wrong page offset. The quotient shifts each block by one: index 0 gives 0, index 256
        // gives 1, index 2048 gives 8.
        for (std::size_t index = 0; index < pattern.size(); ++index)
            pattern[index] = static_cast<unsigned char>(index * 13 + index / 256);
        return pattern;
    }();
    return made;
}

struct comparison_case {
    const char* name;
    const memory_segments* layout;
    std::uint32_t address;
    std::uint32_t size;
    // Bytes of the flash that differ from what a full update leaves.
    std::vector<std::pair<std::uint32_t, unsigned char>> altered;
    std::size_t read_short_by;
    std::optional<std::vector<std::uint32_t>> touched;  // page starts; nothing when none can be compared
    std::vector<std::uint32_t> differing;
};

void PrintTo(const comparison_case& given, std::ostream* out)
{
    *out << given.name;
}

std::vector<std::uint32_t> starts(const std::vector<layout_page>& pages)
{
    std::vector<std::uint32_t> found;
    for (const layout_page& page : pages)
        found.push_back(page.first);
    return found;
}

class PageComparison : public testing::TestWithParam<comparison_case> {};

TEST_P(PageComparison, FindsThePagesAFullUpdateWouldChange)
{
    const comparison_case& given = GetParam();
    const region_bytes image{given.address, given.size, image_bytes().data()};
    const std::optional<std::vector<layout_page>> pages = pages_touched(*given.layout, image);
    // Both must agree on whether the pages can be compared at all. A case that expects nothing
    // returns below, before its image is copied; PastTheLayout depends on that, as its 4096 bytes
    // from 0x0807F800 would run 2048 bytes past flash_bytes.
    ASSERT_EQ(pages.has_value(), given.touched.has_value());
    if (!pages)
        return;
    ASSERT_EQ(starts(*pages), *given.touched);

    // The flash as a full update of this image leaves it: erased, then the image.
    std::vector<unsigned char> flash_bytes(flash_size, 0xFF);
    std::copy_n(image.data, image.size, flash_bytes.begin() + (image.address - flash_start));
    for (const auto& [address, value] : given.altered)
        flash_bytes[address - flash_start] = value;
    const std::uint32_t first = pages->front().first;
    // last is the page's final byte, hence the + 1: three pages of 2048 from 0x08000000 end at
    // 0x080017FF and span 6144 bytes.
    const std::size_t span = std::size_t{pages->back().last} - first + 1;
    // Starts at the first page, not at the image, and loses its tail when the case asks for a
    // short read, while expected keeps the full span.
    const std::span<const unsigned char> read(flash_bytes.data() + (first - flash_start), span - given.read_short_by);

    const std::vector<unsigned char> expected = bytes_after_full_update(*pages, image);
    ASSERT_EQ(expected.size(), span);
    EXPECT_EQ(starts(pages_that_differ(*pages, expected, read)), given.differing);
}

// Each altered value has to differ from what the image or the 0xFF gives at that address, or the
// case would prove nothing. In SectorsOf16KiB the 20000 bytes fill the first sector and 3616 bytes
// of the second, so offset 20010 falls in the second sector's erased tail. In ShortRead 6144 -
// 2049 leaves 4095 bytes, one fewer than two pages, and a page not read whole counts as differing.
INSTANTIATE_TEST_SUITE_P(
    Images, PageComparison,
    testing::Values(
        comparison_case{"SameImageEndingMidPage", &flash, flash_start, 2 * 2048 + 480, {}, 0,
                        std::vector<std::uint32_t>{0x08000000, 0x08000800, 0x08001000}, {}},
        comparison_case{"StaleBytesAfterTheImage", &flash, flash_start, 2 * 2048 + 480, {{0x08001000 + 480, 0x5A}}, 0,
                        std::vector<std::uint32_t>{0x08000000, 0x08000800, 0x08001000}, {0x08001000}},
        comparison_case{"ChangedBytesInTwoPages", &flash, flash_start, 4 * 2048,
                        {{0x08000800, 0x00}, {0x08001FFF, 0x00}}, 0,
                        std::vector<std::uint32_t>{0x08000000, 0x08000800, 0x08001000, 0x08001800},
                        {0x08000800, 0x08001800}},
        comparison_case{"SameImageStartingMidPage", &flash, 0x08000400, 4096, {}, 0,
                        std::vector<std::uint32_t>{0x08000000, 0x08000800, 0x08001000}, {}},
        comparison_case{"StaleBytesBeforeAnUnalignedStart", &flash, 0x08000400, 4096, {{0x08000010, 0x00}}, 0,
                        std::vector<std::uint32_t>{0x08000000, 0x08000800, 0x08001000}, {0x08000000}},
        comparison_case{"PagesOfOneKiB", &small_pages, flash_start, 4000, {{0x08000405, 0x00}}, 0,
                        std::vector<std::uint32_t>{0x08000000, 0x08000400, 0x08000800, 0x08000C00}, {0x08000400}},
        comparison_case{"SectorsOf16KiB", &sectors, flash_start, 20000, {{0x08000000 + 20010, 0x00}}, 0,
                        std::vector<std::uint32_t>{0x08000000, 0x08004000}, {0x08004000}},
        comparison_case{"SectorsOfDifferentSizes", &sectors, 0x0800C000, 0x8000, {}, 0,
                        std::vector<std::uint32_t>{0x0800C000, 0x08010000}, {}},
        // The first page is read whole, the second only in part, the third not at all.
        comparison_case{"ShortRead", &flash, flash_start, 3 * 2048, {}, 2049,
                        std::vector<std::uint32_t>{0x08000000, 0x08000800, 0x08001000}, {0x08000800, 0x08001000}},
        comparison_case{"PastTheLayout", &flash, 0x0807F800, 4096, {}, 0, std::nullopt, {}},
        comparison_case{"UnreadableMemory", &unreadable, flash_start, 4096, {}, 0, std::nullopt, {}}),
    [](const testing::TestParamInfo<comparison_case>& named) { return std::string(named.param.name); });

}  // namespace
