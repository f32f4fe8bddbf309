/*
 * Checks what a host program can observe of an entry beyond its status: the copy of the output
 * given to a hook, the last error text, and the process-wide settings after a refused command
 * line. The hooks keep their results in variables of this file, and a scoped object removes each
 * hook when its block ends.
 */
#include "captured_streams.h"
#include "command.h"
#include "device_filters.h"
#include "diagnostics.h"
#include "engine.h"
#include "engine_entry.h"

#include <gtest/gtest.h>

#include <new>
#include <utility>
#include <string>
#include <vector>

using namespace vornix;

namespace {

struct copied_output {
    std::string out;
    std::string err;
};

copied_output copied;

// Appends by length, as the output may arrive in several pieces.
void copy_output(output_stream stream, const char* text, std::size_t length)
{
    (stream == output_stream::standard_output ? copied.out : copied.err).append(text, length);
}

// Removes the hook whatever way a test ends.
class installed_output_hook {
public:
    explicit installed_output_hook(output_function hook) { set_output_callback(hook); }
    ~installed_output_hook() { set_output_callback(nullptr); }
    // A copy would remove the hook at its own end, while the first object still relied on it.
    installed_output_hook(const installed_output_hook&) = delete;
    installed_output_hook& operator=(const installed_output_hook&) = delete;
};

class OutputHook : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(OutputHook, ReceivesWhatTheCommandLinePrintsByteForByte)
{
    std::vector<std::string> command = {VORNIX_BINARY};
    command.insert(command.end(), GetParam().begin(), GetParam().end());
    const command_result binary = run_command(command);

    reset_process_settings();
    // The text of the previous case would otherwise stay in front of this one's.
    copied = {};
    const installed_output_hook hook(copy_output);
    const entry_result entry = enter(GetParam());

    EXPECT_EQ(entry.status, binary.status);
    EXPECT_EQ(copied.out, binary.out);
    EXPECT_EQ(copied.err, binary.err);
    // The hook is a copy: the streams still get every byte.
    EXPECT_EQ(entry.out, binary.out);
    EXPECT_EQ(entry.err, binary.err);
}

INSTANTIATE_TEST_SUITE_P(Runs, OutputHook,
                         testing::Values(std::vector<std::string>{"-h"}, std::vector<std::string>{"-V"},
                                         std::vector<std::string>{"-v", "-t", "1k"},
                                         std::vector<std::string>{"-v", "-D", "/nonexistent/image.bin"},
                                         std::vector<std::string>{"-s", "0x08000000:bogus"}));

TEST(LastError, IsTheLastReportOfTheEntryWithoutItsLineEnd)
{
    reset_process_settings();
    EXPECT_EQ(enter({"-t", "1k"}).status, 64);
    // The stream gets this message with two line ends; the stored text has neither.
    EXPECT_STREQ(engine_last_error(), "Something went wrong with the argument of --transfer-size");

    const entry_result missing = enter({"-D", "/nonexistent/image.bin"});
    EXPECT_EQ(missing.status, 66);
    ASSERT_FALSE(missing.err.empty());
    EXPECT_EQ(engine_last_error() + std::string("\n"), missing.err);

    // An entry that succeeds clears the error left by the one before.
    EXPECT_EQ(enter({"-h"}).status, 0);
    EXPECT_STREQ(engine_last_error(), "");
}

TEST(OptionError, LeavesTheProcessWideFiltersAsTheyWere)
{
    reset_process_settings();
    EXPECT_EQ(enter({"-v", "-d", "0483:df11", "-h"}).status, 0);
    // -S, -v and -d are read before -t fails, yet none of them takes effect: the verbose level
    // stays 1 and the first identifiers remain.
    EXPECT_EQ(enter({"-S", "XYZ", "-v", "-d", "1234:5678", "-t", "1k"}).status, 64);
    EXPECT_EQ(enter({"-d", "1234:5678", "--bogus"}).status, 64);

    const process_context& process = this_process();
    EXPECT_EQ(process.filters.filter_vendor, 0x0483);
    EXPECT_EQ(process.filters.filter_product, 0xDF11);
    EXPECT_FALSE(process.filters.filter_serial.has_value());
    EXPECT_FALSE(process.filters.filter_serial_dfu.has_value());
    EXPECT_EQ(process.verbose_level, 1);
}

bool allocation_failed_once = false;

void fail_allocation_once(output_stream, const char*, std::size_t)
{
    // std::exchange returns the old value, so only the first call throws. Later calls return
    // quietly, which lets the error report itself pass through the same hook.
    if (!std::exchange(allocation_failed_once, true))
        throw std::bad_alloc();
}

TEST(StandardException, EndsTheEntryWithStatus70AndTheProcessGoesOn)
{
    reset_process_settings();
    {
        const installed_output_hook hook(fail_allocation_once);
        const entry_result failed = enter({"-V"});
        EXPECT_EQ(failed.status, 70);
        EXPECT_EQ(failed.err, "Out of memory\n");
        EXPECT_STREQ(engine_last_error(), "Out of memory");
    }
    // Runs after the block has removed the hook, and shows that the failed entry does not block
    // the next.
    EXPECT_EQ(enter({"-V"}).status, 0);
}

}  // namespace
