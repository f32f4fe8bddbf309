// Whole runs of the real vornix binary against emulated devices: (devices and faults,
// arguments) -> (exit status, both streams, the device's wire log).

#include "command.h"
#include "run_files.h"
#include "run_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> read_lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class Run : public testing::TestWithParam<run_case> {};

TEST_P(Run, StatusStreamsAndWireOfTheRealBinary)
{
    const run_case& given = GetParam();
    scratch_folder folder;
    write_case_files(folder);
    std::vector<std::string> names_before = folder.names();

    std::vector<std::string> command = {DFU_EMULATOR, "--timing", "zero"};
    for (std::size_t index = 0; index < given.devices.size(); ++index) {
        command.push_back("--device");
        command.push_back(in_folder(given.devices[index], folder) + (index == 0 ? ",log=" + folder.file("wire.log") : ""));
    }
    command.push_back("--");
    command.push_back(VORNIX_BINARY);
    for (const std::string& argument : given.arguments)
        command.push_back(in_folder(argument, folder));

    const command_result result = run_command(command);
    EXPECT_EQ(result.status, given.status);
    EXPECT_EQ(without_progress_bars(result.out), in_folder(given.out, folder));
    EXPECT_EQ(result.err, in_folder(given.err, folder));
    EXPECT_EQ(wire(read_lines(folder.file("wire.log"))), given.wire);
    if (!given.output_file.empty()) {
        EXPECT_EQ(folder.read(given.output_file), given.output);
    }
    names_before.push_back("wire.log");
    if (given.status == 0 && !given.output_file.empty())
        names_before.push_back(given.output_file);
    std::sort(names_before.begin(), names_before.end());
    names_before.erase(std::unique(names_before.begin(), names_before.end()), names_before.end());
    EXPECT_EQ(folder.names(), names_before) << "the run left other files than its output";
}

INSTANTIATE_TEST_SUITE_P(RunTime, Run, testing::ValuesIn(runtime_cases()));
INSTANTIATE_TEST_SUITE_P(Preparation, Run, testing::ValuesIn(preparation_cases()));
INSTANTIATE_TEST_SUITE_P(Selection, Run, testing::ValuesIn(selection_cases()));
INSTANTIATE_TEST_SUITE_P(Download, Run, testing::ValuesIn(download_cases()));
INSTANTIATE_TEST_SUITE_P(Upload, Run, testing::ValuesIn(upload_cases()));
INSTANTIATE_TEST_SUITE_P(Operations, Run, testing::ValuesIn(operation_cases()));

}  // namespace
