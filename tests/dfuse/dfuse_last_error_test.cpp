// The failing rows of the DfuSe modes table once more, through the engine's entry inside
// the test process: the last error the engine keeps for its caller (the window shows
// it) is the failure's own line, never the suffix warning or a report before it.

#include "bench_fixture.h"
#include "dfuse_mode_cases.h"
#include "engine.h"
#include "engine_entry.h"
#include "scratch_folder.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace {

std::vector<mode_case> failing_mode_cases()
{
    std::vector<mode_case> failing = dfuse_mode_cases();
    std::erase_if(failing, [](const mode_case& given) { return given.status == 0; });
    return failing;
}

class FailingDfuseMode : public emulated_usb_test, public testing::WithParamInterface<mode_case> {
protected:
    void SetUp() override { reset_process_settings(); }
};

TEST_P(FailingDfuseMode, KeepsItsOwnLineAsTheLastError)
{
    const mode_case& given = GetParam();
    const scratch_folder files;
    add_device("tessaro,image=" + files.write("old.bin", pattern(8192)) + given.device);
    const std::vector<std::string> arguments = arguments_with_files(given, files);

    const entry_result result = enter(arguments);
    EXPECT_EQ(result.status, given.status) << result.err;
    EXPECT_NE(std::string(engine_last_error()), "");
    EXPECT_EQ(engine_last_error(), last_error_line(given.err)) << result.err;
}

INSTANTIATE_TEST_SUITE_P(ModesTable, FailingDfuseMode, testing::ValuesIn(failing_mode_cases()),
                         [](const testing::TestParamInfo<mode_case>& named) { return std::string(named.param.title); });

}  // namespace
