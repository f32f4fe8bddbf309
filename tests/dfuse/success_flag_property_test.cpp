// The success flag never lies: whatever single fault the device shows at whatever
// request of an update, the run ends with a non-zero status and a message, or succeeds,
// and the flash holds the success flag only when it also holds the whole image.

#include "test_files.h"
#include "update_log.h"
#include "vornix_run.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace {

constexpr std::size_t image_size = 492000;

struct update_variant {
    const char* name;
    const char* target;
};

const update_variant desktop_update{"ReverseErase", "0x08000000:492000:reverse-erase"};
const update_variant mass_erase_update{"MassErase", "0x08000000:492000:mass-erase:force"};

// Where in the update a fault is put: a request counted from a landmark of the clean
// run's request log.
enum class landmark { first_request, first_command, first_address, flag_address, last_request };

struct fault_point {
    const char* name;
    landmark from;
    int offset;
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
    {"MiddleWrite", landmark::first_address, 6 * 120 + 3},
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

bool on_wire(const std::string& line)
{
    return line.rfind("plug ", 0) != 0 && line.rfind("unplug ", 0) != 0 && line != "reset";
}

// The 1-based number of the request at each landmark of a clean run, found once per variant.
std::map<landmark, int> landmarks_of(const update_variant& variant, const std::string& image_path)
{
    static std::map<std::string, std::map<landmark, int>> found;
    auto known = found.find(variant.name);
    if (known != found.end())
        return known->second;
    const vornix_run clean = run_vornix("", arguments(variant, image_path));
    EXPECT_EQ(clean.result.status, 0) << clean.result.err;
    std::map<landmark, int> at;
    int number = 0;
    for (const std::string& line : clean.log) {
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
    return found[variant.name] = at;
}

using matrix_case = std::tuple<update_variant, const char*, fault_point>;

class SuccessFlag : public testing::TestWithParam<matrix_case> {
protected:
    static void SetUpTestSuite()
    {
        files_ = new scratch_directory;
        image_ = new bytes(pattern(image_size));
        image_path_ = files_->write("image.bin", *image_);
    }
    static void TearDownTestSuite()
    {
        delete files_;
        delete image_;
    }

    static scratch_directory* files_;
    static bytes* image_;
    static std::string image_path_;
};

scratch_directory* SuccessFlag::files_ = nullptr;
bytes* SuccessFlag::image_ = nullptr;
std::string SuccessFlag::image_path_;

TEST_P(SuccessFlag, IsPresentOnlyWithTheWholeImage)
{
    const auto& [variant, fault, point] = GetParam();
    const int request = landmarks_of(variant, image_path_).at(point.from) + point.offset;
    const vornix_run run = run_vornix(",fault=" + std::string(fault) + "@any#" + std::to_string(request),
                                      arguments(variant, image_path_));
    const bool image_whole = run.flash.size() >= image_size && std::equal(image_->begin(), image_->end(), run.flash.begin());

    EXPECT_LT(run.result.status, 128) << "the run crashed:\n" << run.result.err;
    EXPECT_EQ(run.result.err.find("Sanitizer"), std::string::npos) << run.result.err;
    if (run.result.status == 0) {
        EXPECT_EQ(run.flash, flash_after_update(*image_)) << "succeeded without writing image and flag";
    } else {
        EXPECT_FALSE(run.result.err.empty()) << "failed without a message, status " << run.result.status;
    }
    if (run.success_flag())
        EXPECT_TRUE(image_whole) << "success flag without the whole image";
}

INSTANTIATE_TEST_SUITE_P(Faults, SuccessFlag,
                         testing::Combine(testing::Values(desktop_update, mass_erase_update), testing::ValuesIn(faults),
                                          testing::ValuesIn(points)),
                         [](const testing::TestParamInfo<matrix_case>& named) {
                             std::string fault = std::get<1>(named.param);
                             fault = fault.substr(0, fault.find('='));
                             std::erase(fault, '-');
                             return std::string(std::get<0>(named.param).name) + "_" + fault + "_" +
                                    std::get<2>(named.param).name;
                         });

}  // namespace
