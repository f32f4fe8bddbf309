// DfuSe container files through the real vornix binary: each element at its address,
// in both erase orders, images for missing alternate settings skipped, and the success
// flag's page erased first and the flag written after every element.

#include "container_file.h"
#include "test_files.h"
#include "vornix_run.h"

#include <gtest/gtest.h>

using namespace vornix;

namespace {

bytes part(std::size_t count, std::uint8_t seed)
{
    bytes data = pattern(count);
    for (std::uint8_t& byte : data)
        byte = static_cast<std::uint8_t>(byte ^ seed);
    return data;
}

const std::vector<container_image> two_images = {
    {0, {{0x08000000, part(3000, 0x11)}, {0x08004000, part(100, 0x22)}, {0x08008000, part(2048, 0x33)}}},
    {5, {{0x08020000, part(64, 0x44)}}},
    {0, {{0x08010000, part(5000, 0x55)}}},
};

// The older firmware with the pages of the elements for alternate setting 0 and the flag
// page erased, the elements written and then the flag.
flash_bytes flash_holding(const std::vector<container_image>& images)
{
    std::vector<flash_region> written;
    for (const container_image& image : images)
        if (image.alternate_setting == 0)
            written.insert(written.end(), image.elements.begin(), image.elements.end());
    written.push_back({flag_address, success_flag_bytes});
    return flash_after(older_firmware(), written, true);
}

std::vector<std::string> lines_of_kind(const std::vector<std::string>& log, const std::string& kind)
{
    std::vector<std::string> found;
    for (const std::string& line : log)
        if (line.rfind(kind + " ", 0) == 0)
            found.push_back(line.substr(0, line.rfind(' ')));
    return found;
}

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
    arguments.push_back(files.write("image.dfu", dfuse_container(two_images)));
    const vornix_run run = run_vornix(",image=" + files.write("older.bin", older_firmware()), arguments);

    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.flash, flash_holding(two_images));
    EXPECT_NE(run.result.err.find("No alternate setting 5 (skipping elements)\n"), std::string::npos) << run.result.err;
    EXPECT_NE(run.result.out.find("Done parsing DfuSe file\n"), std::string::npos);
    const std::vector<std::string> erases = lines_of_kind(run.log, "erase");
    std::vector<std::string> expected;
    for (std::uint32_t address : given.first_image_erases)
        expected.push_back(erase_of(address));
    ASSERT_GE(erases.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(erases.begin(), erases.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    EXPECT_TRUE(run.success_flag());
    // The flag's block is the last one, after every element's.
    const std::vector<std::string> addresses = lines_of_kind(run.log, "set-address");
    ASSERT_FALSE(addresses.empty());
    EXPECT_EQ(addresses.back(), "set-address 21 01 0000 0000 0005 2100c00708");
    EXPECT_EQ(erases.back(), erase_of(flag_address));
}

INSTANTIATE_TEST_SUITE_P(
    Orders, DfuseContainer,
    testing::Values(
        // The flag page, the pre-erase of each element's first page, then each element's
        // own erases, which pass over the page erased just before.
        order_case{"Standard",
                   {},
                   {0x0807C000, 0x08000000, 0x08004000, 0x08008000, 0x08000000, 0x08000800, 0x08004000, 0x08008000}},
        // The flag page, the pre-erases last element first, then each element write
        // starts at the flag page.
        order_case{"Reverse",
                   {"-s", ":reverse-erase"},
                   {0x0807C000, 0x08008000, 0x08004000, 0x08000000, 0x0807C000, 0x08000800, 0x08000000, 0x0807C000,
                    0x08004000, 0x0807C000, 0x08008000}}),
    [](const testing::TestParamInfo<order_case>& named) { return std::string(named.param.title); });

}  // namespace
