// The success flag never lies: whatever single fault the device shows at whatever
// request of an update over an earlier firmware, the run ends with a non-zero status
// and a message, or succeeds, and the flash holds a success flag only together with a
// whole firmware: the new image, or the earlier firmware untouched.

#include "bench_fixture.h"
#include "engine_entry.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

using namespace vornix;

namespace {

// The desktop update and its mass-erase form. Most cases use an image of three full
// pages and the 480-byte tail of the 492000-byte image: the same request kinds in the
// same phases at a hundredth of the requests; the whole image takes the deep points.
struct update_variant {
    const char* name;
    const char* target;
    std::size_t image_size;
};

const update_variant desktop_update{"ReverseErase", "0x08000000:492000:reverse-erase", 3 * 2048 + 480};
const update_variant mass_erase_update{"MassErase", "0x08000000:492000:mass-erase:force", 3 * 2048 + 480};
const update_variant whole_desktop_update{"WholeImageReverseErase", "0x08000000:492000:reverse-erase", 492000};

// Where in the update a fault is put: a request counted from a landmark of the clean
// run's request log.
enum class landmark { first_request, first_command, first_address, flag_address, last_request };

struct fault_point {
    const char* name;
    landmark from;
    int offset;
};

const fault_point deep_points[] = {
    {"MiddleWrite", landmark::first_address, 6 * 120 + 3},
    {"LastImageWrite", landmark::flag_address, -6},
    {"FlagPageEraseAgain", landmark::flag_address, -3},
    {"FlagWrite", landmark::flag_address, 3},
};

const fault_point points[] = {
    {"Probe", landmark::first_request, 0},
    {"Preparation", landmark::first_request, 8},
    {"EraseCommand", landmark::first_command, 0},
    {"EraseBusyPoll", landmark::first_command, 1},
    {"EraseIdlePoll", landmark::first_command, 2},
    {"SecondErase", landmark::first_command, 3},
    {"FirstAddress", landmark::first_address, 0},
    {"FirstAddressPoll", landmark::first_address, 1},
    {"FirstWrite", landmark::first_address, 3},
    {"FirstWriteBusyPoll", landmark::first_address, 4},
    {"FirstWriteIdlePoll", landmark::first_address, 5},
    {"SecondWrite", landmark::first_address, 6 + 3},
    {"LastImageWrite", landmark::flag_address, -6},
    {"LastImageWritePoll", landmark::flag_address, -4},
    {"FlagPageEraseAgain", landmark::flag_address, -3},
    {"FlagAddress", landmark::flag_address, 0},
    {"FlagWrite", landmark::flag_address, 3},
    {"FlagWriteIdlePoll", landmark::flag_address, 5},
    {"Abort", landmark::last_request, -1},
    {"FinalStatus", landmark::last_request, 0},
};

const char* const faults[] = {"stall", "short=3", "status=3", "drop-before", "drop-after"};

std::vector<std::string> arguments(const update_variant& variant, const std::string& image_path)
{
    return {"-a", "0", "-d", "0483:df11", "--dfuse-address", variant.target, "-D", image_path};
}

// What the instrument holds before the update: an older firmware, complete, with its
// success flag.
bytes earlier_firmware()
{
    bytes flash = pattern(512 * 1024);
    for (std::uint8_t& byte : flash)
        byte = static_cast<std::uint8_t>(byte ^ 0xA5);
    const std::uint8_t flag[] = {0xEF, 0xBE, 0xAD, 0xDE};
    std::copy(std::begin(flag), std::end(flag), flash.begin() + 0x7C000);
    return flash;
}

const bytes& image_of(const update_variant& variant)
{
    static std::map<std::size_t, bytes> images;
    auto [known, added] = images.try_emplace(variant.image_size);
    if (added)
        known->second = pattern(variant.image_size);
    return known->second;
}

struct update_outcome {
    int status;
    std::string err;
    std::vector<std::string> log;
    std::vector<std::uint8_t> flash;

    bool success_flag() const
    {
        const std::uint8_t flag[] = {0xEF, 0xBE, 0xAD, 0xDE};
        return flash.size() >= 0x7C004 && std::equal(std::begin(flag), std::end(flag), flash.begin() + 0x7C000);
    }
};

bool on_wire(const std::string& line)
{
    return line.rfind("plug ", 0) != 0 && line.rfind("unplug ", 0) != 0 && line != "reset";
}

std::map<landmark, int> landmarks_in(const std::vector<std::string>& log)
{
    std::map<landmark, int> at;
    int number = 0;
    for (const std::string& line : log) {
        if (!on_wire(line))
            continue;
        ++number;
        const bool command = line.rfind("erase ", 0) == 0 || line.rfind("mass-erase ", 0) == 0;
        if (command && !at.contains(landmark::first_command))
            at[landmark::first_command] = number;
        if (line.rfind("set-address ", 0) == 0 && !at.contains(landmark::first_address))
            at[landmark::first_address] = number;
        if (line.rfind("set-address 21 01 0000 0000 0005 2100c00708 ", 0) == 0)
            at[landmark::flag_address] = number;
    }
    at[landmark::first_request] = 1;
    at[landmark::last_request] = number;
    return at;
}

using matrix_case = std::tuple<update_variant, const char*, fault_point>;

void PrintTo(const update_variant& variant, std::ostream* out)
{
    *out << variant.name;
}

void PrintTo(const fault_point& point, std::ostream* out)
{
    *out << point.name;
}

class SuccessFlag : public emulated_usb_test, public testing::WithParamInterface<matrix_case> {
protected:
    // One update through the engine's entry against a boot loader plugged for it, which
    // leaves the bus again afterwards.
    update_outcome run_update(const std::string& device, const update_variant& variant, const std::string& image_path)
    {
        emulator::emulated_device& loader = add_device("tessaro" + device);
        reset_process_settings();
        const entry_result run = enter(arguments(variant, image_path));
        update_outcome outcome{run.status, run.err, loader.log_lines(), loader.memory()};
        if (loader.present())
            loader.unplug();
        return outcome;
    }

    // The request numbers of the landmarks in a clean run, found once per variant.
    std::map<landmark, int> landmarks_of(const update_variant& variant, const std::string& image_path,
                                         const std::string& device)
    {
        static std::map<std::string, std::map<landmark, int>> found;
        if (!found.contains(variant.name)) {
            const update_outcome clean = run_update(device, variant, image_path);
            EXPECT_EQ(clean.status, 0) << clean.err;
            found[variant.name] = landmarks_in(clean.log);
        }
        return found[variant.name];
    }
};

TEST_P(SuccessFlag, IsPresentOnlyWithAWholeFirmware)
{
    const auto& [variant, fault, point] = GetParam();
    const bytes& image = image_of(variant);
    const temporary_file image_file(image);
    const temporary_file earlier_file(earlier_firmware());
    const std::string earlier = ",image=" + earlier_file.path();
    const int request = landmarks_of(variant, image_file.path(), earlier).at(point.from) + point.offset;
    const update_outcome run =
        run_update(earlier + ",fault=" + std::string(fault) + "@any#" + std::to_string(request), variant, image_file.path());
    const bool image_whole = run.flash.size() >= image.size() && std::equal(image.begin(), image.end(), run.flash.begin());

    if (run.status == 0) {
        EXPECT_TRUE(image_whole && run.success_flag()) << "succeeded without writing image and flag";
    } else {
        EXPECT_FALSE(run.err.empty()) << "failed without a message, status " << run.status;
    }
    if (run.success_flag()) {
        EXPECT_TRUE(image_whole || run.flash == earlier_firmware()) << "success flag without a whole firmware";
    }
}

std::string case_name(const testing::TestParamInfo<matrix_case>& named)
{
    std::string fault = std::get<1>(named.param);
    fault = fault.substr(0, fault.find('='));
    std::erase(fault, '-');
    return std::string(std::get<0>(named.param).name) + "_" + fault + "_" + std::get<2>(named.param).name;
}

INSTANTIATE_TEST_SUITE_P(Faults, SuccessFlag,
                         testing::Combine(testing::Values(desktop_update, mass_erase_update), testing::ValuesIn(faults),
                                          testing::ValuesIn(points)),
                         case_name);

INSTANTIATE_TEST_SUITE_P(DeepFaults, SuccessFlag,
                         testing::Combine(testing::Values(whole_desktop_update), testing::ValuesIn(faults),
                                          testing::ValuesIn(deep_points)),
                         case_name);

}  // namespace
