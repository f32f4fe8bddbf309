// The failing rows of the DfuSe modes table once more, through the engine's entry inside
// the test process: the last error the engine keeps for its caller (the window shows
// it) is the run's first failure in its own line, never the suffix warning, and never a
// failure that came after it.

#include "bench_fixture.h"
#include "dfuse_mode_cases.h"
#include "engine.h"
#include "engine_entry.h"
#include "flash_model.h"
#include "scratch_folder.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Rows that tell their failure in more than one report: the first stays the last error.
const std::map<std::string, std::string> told_in_several_reports = {
    {"ARawImageNeedsAnAddress", "Only DfuSe file version 1.1a is supported"},
};

std::string expected_last_error(const mode_case& given)
{
    const auto first = told_in_several_reports.find(given.title);
    return first != told_in_several_reports.end() ? first->second : last_error_line(given.err);
}

std::vector<mode_case> failing_mode_cases()
{
    std::vector<mode_case> failing = dfuse_mode_cases();
    std::erase_if(failing, [](const mode_case& given) { return given.status == 0; });
    return failing;
}

class DfuseLastError : public emulated_usb_test {
protected:
    void SetUp() override { reset_process_settings(); }
};

class FailingDfuseMode : public DfuseLastError, public testing::WithParamInterface<mode_case> {};

TEST_P(FailingDfuseMode, KeepsItsOwnLineAsTheLastError)
{
    const mode_case& given = GetParam();
    const scratch_folder files;
    add_device("tessaro,image=" + files.write("old.bin", pattern(8192)) + given.device);
    const std::vector<std::string> arguments = arguments_with_files(given, files);

    const entry_result result = enter(arguments);
    EXPECT_EQ(result.status, given.status) << result.err;
    EXPECT_NE(std::string(engine_last_error()), "");
    EXPECT_EQ(engine_last_error(), expected_last_error(given)) << result.err;
}

INSTANTIATE_TEST_SUITE_P(ModesTable, FailingDfuseMode, testing::ValuesIn(failing_mode_cases()),
                         [](const testing::TestParamInfo<mode_case>& named) { return std::string(named.param.title); });

// The part acknowledges the second block and drops it, then stays in its boot loader
// when asked to leave: the leave's failure is written, but the window must show why the
// update failed, the verification.
TEST_F(DfuseLastError, LeaveFailingAfterAFailedVerificationKeepsTheVerification)
{
    const scratch_folder files;
    add_device("tessaro,after-leave=idle,fault=ignore@write#2,image=" + files.write("older.bin", older_firmware()));
    const std::string image = files.write("image.bin", pattern(3 * 2048 + 480));

    const entry_result result =
        enter(with_instrument({"-s", "0x08000000:492000:reverse-erase:verify:leave", "-D", image}));
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find("Verification failed at 0x08000800\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Error: DFU state is DFU Idle (expected Manifest)\n"), std::string::npos) << result.err;
    EXPECT_STREQ(engine_last_error(), "Verification failed at 0x08000800");
    EXPECT_EQ(engine_last_failure_kind(), engine_failure_kind::other);
}

}  // namespace
