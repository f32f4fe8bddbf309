/*
 * Tests the parser that turns a DfuSe memory layout string into address segments, the lookup of an
 * address in them, and the correction of the layout that GD32VF103 chips report. The tests call
 * the parser inside capture, so its messages can be compared along with the segments, which are
 * copied into a plain comparable struct. The correction tests first parse a layout and then let
 * the fix change it in place. The last test runs the two hand-written scanners beside sscanf on
 * the same texts and requires the same values and stopping points.
 */
#include "layout_scan.h"
#include "memory_layout.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace vornix;

namespace {

struct segment {
    std::uint32_t start;
    // The last address that belongs to the segment, not the one after it: four pages of 16384
    // bytes from 0x08000000 end at 0x0800FFFF.
    std::uint32_t end;
    std::uint32_t page_size;
    // A bit set taken from the type letter, where a to g give 1 to 7. Bit 1 is reading, and 7 is
    // shown as rew in the verbose output.
    std::uint32_t access;
    bool operator==(const segment&) const = default;
};

// Lets a failed comparison print addresses in hexadecimal. It has to stand in the same namespace
// as segment for GoogleTest to find it. The switch to std::dec keeps the page size decimal and
// leaves the stream that way.
std::ostream& operator<<(std::ostream& stream, const segment& value)
{
    return stream << std::hex << "{0x" << value.start << ", 0x" << value.end << ", " << std::dec << value.page_size
                  << ", " << value.access << "}";
}

std::vector<segment> segments_of(const memory_segments& layout)
{
    std::vector<segment> result;
    for (const memory_segment& one : layout)
        result.push_back({one.start, one.end, one.page_size, one.access});
    return result;
}

struct parsed {
    outcome output;
    std::vector<segment> segments;
};

parsed parse(const char* name, int verbosity = 0)
{
    memory_segments layout;
    parsed result;
    // capture hands back only the outcome, so the lambda stores the layout in a variable outside
    // it.
    result.output = capture([&] { layout = memory_layout_parse(name); }, verbosity);
    result.segments = segments_of(layout);
    return result;
}

struct layout_case {
    const char* name;
    std::vector<segment> segments;
    // The number after "returned" follows sscanf: 0 when a character does not match, as in "No
    // layout" or an empty name before the slash, and -1 when the text ends before the name begins,
    // as in "" and "@".
    const char* err;
};

// Entries are numbered from 1 across all zones, and rejected ones count too. A type of more than
// one letter costs the rest of its zone: after 04*016Kab the entry 01*064Kg is dropped without a
// message of its own, and parsing goes on at the next address.
class MemoryLayout : public testing::TestWithParam<layout_case> {};

TEST_P(MemoryLayout, GivesItsSegmentsAndMessages)
{
    const parsed result = parse(GetParam().name);
    EXPECT_EQ(result.segments, GetParam().segments);
    EXPECT_EQ(result.output.err, GetParam().err);
    // Even a layout that yields no segment is only reported. Parsing does not end the run in these
    // cases.
    EXPECT_EQ(result.output.status, 0);
}

constexpr std::uint32_t all_rights = 7;

// Each entry starts where the one before it ended: 4 * 16 KiB from 0x08000000 puts the next at
// 0x08010000. In 16*1024g the letter lands in the multiplier's place, so it is taken as the type
// and the size as bytes. The limits are those of 32-bit addresses: 4 KiB at 0xFFFFF000 just fits
// and ends at 0xFFFFFFFF, an entry behind it has no address left, and a page of 4194304 KiB is
// 2^32 bytes, one more than 32 bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryLayout,
    testing::Values(
        layout_case{"@Internal Flash  /0x08000000/04*016Kg,01*064Kg,07*128Kg",
                    {{0x08000000, 0x0800FFFF, 16384, all_rights},
                     {0x08010000, 0x0801FFFF, 65536, all_rights},
                     {0x08020000, 0x080FFFFF, 131072, all_rights}},
                    ""},
        layout_case{"@Internal Flash  /0x08000000/256*02Kg", {{0x08000000, 0x0807FFFF, 2048, all_rights}}, ""},
        layout_case{"No layout", {}, "Could not read name, sscanf returned 0\n"},
        layout_case{"", {}, "Could not read name, sscanf returned -1\n"},
        layout_case{"@", {}, "Could not read name, sscanf returned -1\n"},
        layout_case{"@/0x08000000/1*1Kg", {}, "Could not read name, sscanf returned 0\n"},
        layout_case{"@Flash", {}, ""},
        layout_case{"@Flash/0x08000000/04*016Kab,01*064Kg", {},
                    "Parsing type identifier 'ab' failed for segment 1\n"},
        layout_case{"@Flash/0x08000000/04*016Kab/0x20000000/1*1Ka",
                    {{0x20000000, 0x200003FF, 1024, 1}},
                    "Parsing type identifier 'ab' failed for segment 1\n"},
        layout_case{"@Flash/0x08000000/16*1024g,1*1Ka",
                    {{0x08000000, 0x08003FFF, 1024, all_rights}, {0x08004000, 0x080043FF, 1024, 1}},
                    "Non-valid multiplier 'g', interpreted as type identifier instead\n"},
        layout_case{"@Option Bytes  /0x1FFFF800/01*512 e", {{0x1FFFF800, 0x1FFFF9FF, 512, 5}},
                    "Non-valid multiplier ' ', assuming bytes\n"},
        layout_case{"@Flash/0x08000000/04*016K", {}, "No valid type for segment 1\n\n"},
        layout_case{"@Device Feature/0xFFFF0000/01*004 g,01*004Ka",
                    {{0xFFFF0000, 0xFFFF0003, 4, 5}, {0xFFFF0004, 0xFFFF1003, 4096, 5}},
                    "Non-valid multiplier ' ', assuming bytes\n"},
        layout_case{"@Flash/0x08000000/2*1Kb/0x20000000/1*2Bd,1*1Mf",
                    {{0x08000000, 0x080007FF, 1024, 2},
                     {0x20000000, 0x20000001, 2, 4},
                     {0x20000002, 0x20100001, 1048576, 6}},
                    ""},
        layout_case{"@Flash/0x0x10/ 2* 8Bc,+1*-4Bc", {{0x10, 0x1F, 8, 3}}, "Invalid size or address for segment 2\n"},
        // An entry that names no memory is lost alone; the entries behind its separator stay.
        layout_case{"@Flash/0x08000000/00*1Ka,04*016Kg", {{0x08000000, 0x0800FFFF, 16384, all_rights}},
                    "Invalid size or address for segment 1\n"},
        layout_case{"@Flash/0x08000000/00*1Kg/0x0/1*0Kg/0x0/-1*1Kg/0x0/1*-22444444444444446Kg/0x0/1*4194304Kg", {},
                    "Invalid size or address for segment 1\n"
                    "Invalid size or address for segment 2\n"
                    "Invalid size or address for segment 3\n"
                    "Invalid size or address for segment 4\n"
                    "Invalid size or address for segment 5\n"},
        layout_case{"@Flash/0xFFFFF000/1*4Kg,1*1Bg/0xFFFFF000/2*4Kg/0x0/5*1024Mg",
                    {{0xFFFFF000, 0xFFFFFFFF, 4096, all_rights}},
                    "Invalid size or address for segment 2\n"
                    "Invalid size or address for segment 3\n"
                    "Invalid size or address for segment 4\n"}));

TEST(MemoryLayoutOutput, NameAndVerboseSegmentLines)
{
    const parsed result = parse("@Internal Flash  /0x08000000/04*016Kg,01*064Ka", 1);
    // The blanks before the slash belong to the name and are kept. The segment lines appear with
    // verbosity 1, while the name is printed without it too.
    EXPECT_EQ(result.output.out, "DfuSe interface name: \"Internal Flash  \"\n"
                                 "Memory segment at 0x08000000   4 x 16384 = 65536 (rew)\n"
                                 "Memory segment at 0x08010000   1 x 65536 = 65536 (r)\n");
    EXPECT_EQ(parse("@Internal Flash  /0x08000000/04*016Kg").output.out,
              "DfuSe interface name: \"Internal Flash  \"\n");
}

TEST(MemoryLayoutFind, FirstSegmentHoldingTheAddress)
{
    memory_segments layout;
    // The zones overlap on purpose: the first covers 0x1000 to 0x17FF and the second 0x1400 to
    // 0x23FF. An address in both, such as 0x17FF, must give the first.
    capture([&] { layout = memory_layout_parse("@F/0x1000/2*1Kg/0x1400/4*1Ka"); });
    ASSERT_EQ(layout.size(), 2u);
    const memory_segment* first = &layout[0];
    const memory_segment* second = &layout[1];
    // The result points into the layout that was passed in, so it is compared by address and is of
    // use only while that layout lives.
    EXPECT_EQ(memory_layout_find(layout, 0x1000), first);
    EXPECT_EQ(memory_layout_find(layout, 0x17FF), first);
    EXPECT_EQ(memory_layout_find(layout, 0x1800), second);
    EXPECT_EQ(memory_layout_find(layout, 0x23FF), second);
    EXPECT_EQ(memory_layout_find(layout, 0x2400), nullptr);
    EXPECT_EQ(memory_layout_find(layout, 0x0FFF), nullptr);
    EXPECT_EQ(memory_layout_find(memory_segments{}, 0x1000), nullptr);
}

struct gd32_case {
    const char* serial;
    std::uint32_t end;
    std::string out;
    std::string err;
};

class Gd32vf103Fix : public testing::TestWithParam<gd32_case> {};

// The layout as the chip reports it: 512 pages of 2048 bytes, or 1 MiB, more than any of the part
// numbers below allows.
const char* const gd32_layout = "@Internal Flash  /0x08000000/512*002Kg";
// Printed once the identity matches, before a segment is looked for, so it appears even when the
// fix then fails.
const std::string gd32_found =
    "Found GD32VF103, which reports a bad page size and count for its internal memory.\n";

std::string gd32_fixed(int count)
{
    return gd32_found + "Fixed layout based on part number: page size 1024, count " + std::to_string(count) + ".\n";
}

TEST_P(Gd32vf103Fix, SizesTheFlashFromThePartNumber)
{
    memory_segments layout;
    capture([&] { layout = memory_layout_parse(gd32_layout); });
    const outcome result =
        capture([&] { memory_layout_fix_gd32vf103(0x28E9, 0x0189, 0, GetParam().serial, layout); });
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(segments_of(layout), (std::vector<segment>{{0x08000000, GetParam().end, 1024, all_rights}}));
    EXPECT_EQ(result.out, GetParam().out);
    EXPECT_EQ(result.err, GetParam().err);
}

// The third character of the serial picks the page count. B gives 128 pages, and 0x08000000 + 128
// * 1024 - 1 is 0x0801FFFF. An unknown character is reported, yet the layout is still corrected
// with the largest count.
INSTANTIATE_TEST_SUITE_P(
    Cases, Gd32vf103Fix,
    testing::Values(
        gd32_case{"3CBJ", 0x0801FFFF, gd32_fixed(128), ""},
        gd32_case{"3C8J", 0x0800FFFF, gd32_fixed(64), ""},
        gd32_case{"3C6J", 0x08007FFF, gd32_fixed(32), ""},
        gd32_case{"3C4J", 0x08003FFF, gd32_fixed(16), ""},
        gd32_case{"3CXJ", 0x0801FFFF, gd32_fixed(128),
                  "Unknown flash size 'X' in part number; defaulting to 128KB.\n"}));

TEST(Gd32vf103FixNotApplied, OtherIdentitiesKeepTheLayout)
{
    struct identity {
        std::uint16_t vendor;
        std::uint16_t product;
        int alt;
        const char* serial;
    };
    // Each identity differs from the matching one (0x28E9, 0x0189, 0, "3CBJ") in a single point:
    // serial length, alternate setting, vendor, product, first or last character, or no serial at
    // all. Dropping one of these checks would therefore fail here.
    for (const identity& other : {identity{0x28E9, 0x0189, 0, "3CBJX"}, identity{0x28E9, 0x0189, 1, "3CBJ"},
                                  identity{0x28E8, 0x0189, 0, "3CBJ"}, identity{0x28E9, 0x0188, 0, "3CBJ"},
                                  identity{0x28E9, 0x0189, 0, "4CBJ"}, identity{0x28E9, 0x0189, 0, "3CBK"},
                                  identity{0x28E9, 0x0189, 0, nullptr}}) {
        memory_segments layout;
        capture([&] { layout = memory_layout_parse(gd32_layout); });
        const outcome result = capture(
            [&] { memory_layout_fix_gd32vf103(other.vendor, other.product, other.alt, other.serial, layout); });
        EXPECT_EQ(result.out + result.err, "");
        EXPECT_EQ(layout.front().page_size, 2048U);
    }
}

TEST(Gd32vf103FixNotApplied, NoSegmentAtTheFlash)
{
    memory_segments layout;
    capture([&] { layout = memory_layout_parse("@SRAM /0x20000000/32*1Kg"); });
    const outcome result = capture([&] { memory_layout_fix_gd32vf103(0x28E9, 0x0189, 0, "3CBJ", layout); });
    EXPECT_EQ(result.out, gd32_found);
    EXPECT_EQ(result.err, "Could not fix GD32VF103 layout because there is no segment at 0x08000000\n");
    // The segment keeps its own end, 32 * 1024 bytes from 0x20000000, as the fix changes nothing
    // when the flash segment is absent.
    EXPECT_EQ(layout.front().end, 0x20007FFFU);
}

// The scanner stands in for sscanf: both must agree on what they accept and where
// they stop.
TEST(LayoutScanner, AgreesWithSscanf)
{
    // The texts probe what %x accepts beyond digits: a second 0x, a sign and leading white space,
    // each with and without a digit to follow.
    for (const char* text : {"/0x08000000/", "/0x0x10/", "/0x0x/", "/0x0xg/", "/0x 10/", "/0x-10/", "/0x+/", "/0x/",
                             "/0x10", "/0X10/", "/0xAbC/", "/0x\t\n1f/", "/0x-/"}) {
        std::uint32_t address = 0;
        const char* behind = scan_zone_start(text, address);
        unsigned reference = 0;
        // %n is not counted in sscanf's result and is stored only if the closing slash matched.
        // "/0x10" gives a result of 1 but leaves this at -1, so both are needed to tell a full
        // match.
        int consumed = -1;
        const int result = std::sscanf(text, "/0x%x/%n", &reference, &consumed);
        ASSERT_EQ(behind != nullptr, result == 1 && consumed >= 0) << text;
        if (behind != nullptr) {
            EXPECT_EQ(behind - text, consumed) << text;
            EXPECT_EQ(address, reference) << text;
        }
    }
    for (const char* text : {"04*016Kg", "04*016K", "04*016", "04*", "04* 16 Kg", "-4*+16Kab,", "1*2,g", "1*2/",
                             " 1*2Kg", "1 *2Kg", "1*2K,g", "1*2Kg/0x", "x1*2Kg", "1*2K\n"}) {
        layout_entry entry;
        const char* behind = scan_layout_entry(text, entry);
        int count = 0;
        int size = 0;
        char multiplier = 0;
        char type[32] = {};
        int consumed = -1;
        const int result = std::sscanf(text, "%d*%d%c%[^,/]%n", &count, &size, &multiplier, type, &consumed);
        // Three conversions are enough for an entry, since its type may be missing: 04*016K is
        // accepted, while 04*016 lacks the multiplier and is not.
        ASSERT_EQ(behind != nullptr, result >= 3) << text;
        if (behind == nullptr)
            continue;
        EXPECT_EQ(entry.count, count) << text;
        EXPECT_EQ(entry.size, size) << text;
        EXPECT_EQ(entry.multiplier, multiplier) << text;
        EXPECT_EQ(entry.type, result == 4 ? type : "") << text;
        // Without a type, sscanf stops before %n and stores no position. The end is then just
        // behind the multiplier: in 1*2K,g the K is at index 3, so scanning must stop at 4, on the
        // comma.
        const std::size_t expected_end =
            result == 4 ? static_cast<std::size_t>(consumed) : std::string_view(text).find(multiplier) + 1;
        EXPECT_EQ(static_cast<std::size_t>(behind - text), expected_end) << text;
    }
}

}  // namespace
