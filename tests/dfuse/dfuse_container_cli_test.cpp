// DfuSe container files through the real vornix binary: each element at its address,
// in both erase orders, and images for missing alternate settings skipped.

#include "test_files.h"
#include "vornix_run.h"

#include <gtest/gtest.h>

using namespace vornix;

namespace {

constexpr std::uint32_t flash_start = 0x08000000;

struct element_spec {
    std::uint32_t address;
    bytes data;
};

struct image_spec {
    std::uint8_t alternate_setting;
    std::vector<element_spec> elements;
};

// Writes the lowest byte first: 0x08004000 becomes 00 40 00 08.
void append_le32(bytes& data, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        data.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Builds the file in the order a parser reads it. The size in a target header covers the elements
// with their 8-byte headers of address and length: the first of the test images holds 3000 + 100 +
// 2048 data bytes and three headers, so its size field is 5172.
bytes container(const std::vector<image_spec>& images)
{
    bytes result = text_bytes("DfuSe");
    result.push_back(1);
    append_le32(result, 0);
    result.push_back(static_cast<std::uint8_t>(images.size()));
    for (const image_spec& image : images) {
        bytes elements;
        for (const element_spec& element : image.elements) {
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

// The seed changes every byte of the pattern, so elements made with different seeds differ from
// the first byte on and one written to another's address is noticed.
bytes part(std::size_t count, std::uint8_t seed)
{
    bytes data = pattern(count);
    for (std::uint8_t& byte : data)
        byte = static_cast<std::uint8_t>(byte ^ seed);
    return data;
}

// Three images, two of them for alternate setting 0. The one for setting 5 stands between them, so
// the parser has to step over exactly its bytes to find the last image.
const std::vector<image_spec> two_images = {
    {0, {{0x08000000, part(3000, 0x11)}, {0x08004000, part(100, 0x22)}, {0x08008000, part(2048, 0x33)}}},
    {5, {{0x08020000, part(64, 0x44)}}},
    {0, {{0x08010000, part(5000, 0x55)}}},
};

// Images for other alternate settings are left out, so the flash at 0x08020000 is expected to stay
// 0xFF and a write of the skipped element would show.
std::vector<std::uint8_t> flash_holding(const std::vector<image_spec>& images)
{
    std::vector<std::uint8_t> flash(512 * 1024, 0xFF);
    for (const image_spec& image : images)
        if (image.alternate_setting == 0)
            for (const element_spec& element : image.elements)
                std::copy(element.data.begin(), element.data.end(), flash.begin() + (element.address - flash_start));
    return flash;
}

// Picks the lines of one request and cuts off their last word, the result, so that they can be
// compared with what erase_of builds. The space after the kind keeps out requests whose names
// merely begin with it.
std::vector<std::string> lines_of_kind(const std::vector<std::string>& log, const std::string& kind)
{
    std::vector<std::string> found;
    for (const std::string& line : log)
        if (line.rfind(kind + " ", 0) == 0)
            found.push_back(line.substr(0, line.rfind(' ')));
    return found;
}

// Gives the log line of a page erase without its result: 0x08004000 ends in 4100400008, the
// command byte 41 and the address with its lowest byte first.
std::string erase_of(std::uint32_t address)
{
    char line[64];
    std::snprintf(line, sizeof line, "erase 21 01 0000 0000 0005 41%02x%02x%02x%02x", address & 0xFF,
                  (address >> 8) & 0xFF, (address >> 16) & 0xFF, address >> 24);
    return line;
}

struct order_case {
    const char* title;
    std::vector<std::string> target;  // -s and its argument, or nothing
    // The erases expected at the start of the log; those of the later image follow and are not
    // compared.
    std::vector<std::uint32_t> first_image_erases;
};

void PrintTo(const order_case& given, std::ostream* out)
{
    *out << given.title;
}

class DfuseContainer : public testing::TestWithParam<order_case> {};

TEST_P(DfuseContainer, WritesEachElementAtItsAddress)
{
    const order_case& given = GetParam();
    const scratch_folder files;
    std::vector<std::string> arguments = {"-d", "0483:df11", "-a", "0"};
    arguments.insert(arguments.end(), given.target.begin(), given.target.end());
    arguments.push_back("-D");
    arguments.push_back(files.write("image.dfu", container(two_images)));
    const vornix_run run = run_vornix("", arguments);

    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.flash, flash_holding(two_images));
    EXPECT_NE(run.result.err.find("No alternate setting 5 (skipping elements)\n"), std::string::npos) << run.result.err;
    EXPECT_NE(run.result.out.find("Done parsing DfuSe file\n"), std::string::npos);
    const std::vector<std::string> erases = lines_of_kind(run.log, "erase");
    std::vector<std::string> expected;
    for (std::uint32_t address : given.first_image_erases)
        expected.push_back(erase_of(address));
    // This has to be an ASSERT: it leaves the test when there are too few erases, where the range
    // below would run past the end.
    ASSERT_GE(erases.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(erases.begin(), erases.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    // A container download leaves no success flag, unlike the raw update.
    EXPECT_FALSE(run.success_flag());
}

// The first element's 3000 bytes reach into a second page, so it needs 0x08000000 and 0x08000800,
// while the other two fit into one page each. In the standard order that gives three erases up
// front and four during the writes. In reverse, the pages of an element go from the highest down,
// and the flag page at 0x0807C000 comes before each of the three elements, which makes ten.
INSTANTIATE_TEST_SUITE_P(
    Orders, DfuseContainer,
    testing::Values(
        // The pre-erase of each element's first page, then each element's own erases,
        // which pass over the page erased just before.
        order_case{"Standard", {}, {0x08000000, 0x08004000, 0x08008000, 0x08000000, 0x08000800, 0x08004000, 0x08008000}},
        // Last element first, then each element write starts at the flag page.
        order_case{"Reverse",
                   {"-s", ":reverse-erase"},
                   {0x08008000, 0x08004000, 0x08000000, 0x0807C000, 0x08000800, 0x08000000, 0x0807C000, 0x08004000,
                    0x0807C000, 0x08008000}}),
    [](const testing::TestParamInfo<order_case>& named) { return std::string(named.param.title); });

}  // namespace
