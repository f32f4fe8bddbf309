// The failing rows of the run table once more, through the engine's entry inside the
// test process: the last error the engine keeps for its caller (the window shows it) is
// the run's first failure in its own line, never a warning, and never a failure that
// came after it.

#include "bench_fixture.h"
#include "engine.h"
#include "engine_entry.h"
#include "run_table.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Rows that tell their failure in more than one report: the first stays the last error.
const std::map<std::string, std::string> told_in_several_reports = {
    {"a raw image on a DfuSe boot loader needs an address", "Only DfuSe file version 1.1a is supported"},
};

std::string expected_last_error(const run_case& given, const scratch_folder& folder)
{
    const auto first = told_in_several_reports.find(given.title);
    return first != told_in_several_reports.end() ? first->second : last_error_line(in_folder(given.err, folder));
}

std::vector<run_case> failing_run_cases()
{
    std::vector<run_case> failing = all_run_cases();
    std::erase_if(failing, [](const run_case& given) { return given.status == 0; });
    return failing;
}

class FailingRun : public emulated_usb_test, public testing::WithParamInterface<run_case> {
protected:
    void SetUp() override { reset_process_settings(); }
    void TearDown() override
    {
        reset_process_settings();
        emulated_usb_test::TearDown();
    }
};

TEST_P(FailingRun, KeepsItsOwnLineAsTheLastError)
{
    const run_case& given = GetParam();
    scratch_folder folder;
    write_case_files(folder);
    for (const std::string& device : given.devices)
        add_device(in_folder(device, folder));
    std::vector<std::string> arguments;
    for (const std::string& argument : given.arguments)
        arguments.push_back(in_folder(argument, folder));

    const entry_result result = enter(arguments);
    EXPECT_EQ(result.status, given.status) << result.err;
    EXPECT_NE(std::string(engine_last_error()), "");
    EXPECT_EQ(engine_last_error(), expected_last_error(given, folder));
}

INSTANTIATE_TEST_SUITE_P(RunTable, FailingRun, testing::ValuesIn(failing_run_cases()));

}  // namespace
