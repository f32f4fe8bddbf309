/*
 * Runs the engine inside the test process and checks what an entry leaves behind: its status, its
 * output on the streams and through the hook, the last error and the process-wide settings. The
 * hook is a plain function, so what it receives is gathered in variables at namespace scope. Since
 * such state outlives a test, the tests reset the settings before their first entry, and those
 * that compare the gathered output empty it before they install the hook.
 */
#include "captured_streams.h"
#include "command.h"
#include "device_filters.h"
#include "diagnostics.h"
#include "engine.h"
#include "engine_entry.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace vornix;

namespace {

struct copied_output {
    std::string out;
    std::string err;
};

copied_output copied;

// Appends by length, so the text needs no terminating null and a null byte within it would be
// kept.
void copy_output(engine_output_stream stream, const char* text, std::size_t length)
{
    (stream == engine_output_stream::standard_output ? copied.out : copied.err).append(text, length);
}

// Removes the hook whatever way a test ends.
class installed_output_hook {
public:
    explicit installed_output_hook(engine_output_function hook) { set_output_callback(hook); }
    ~installed_output_hook() { set_output_callback(nullptr); }
    // A copy's destructor would remove the hook while the first object still counts on it.
    installed_output_hook(const installed_output_hook&) = delete;
    installed_output_hook& operator=(const installed_output_hook&) = delete;
};

class OutputHook : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(OutputHook, ReceivesWhatTheCommandLinePrintsByteForByte)
{
    // The parameter holds only the arguments, so the program's path goes in front. This separate
    // process gives the expected status and bytes for the same arguments run in-process below.
    std::vector<std::string> command = {VORNIX_BINARY};
    command.insert(command.end(), GetParam().begin(), GetParam().end());
    const command_result binary = run_command(command);

    reset_process_settings();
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

TEST(LastError, IsTheReportOfTheEntryWithoutItsLineEnd)
{
    reset_process_settings();
    EXPECT_EQ(enter({"-t", "1k"}).status, 64);
    EXPECT_STREQ(engine_last_error(), "Something went wrong with the argument of --transfer-size");

    const entry_result missing = enter({"-D", "/nonexistent/image.bin"});
    EXPECT_EQ(missing.status, 66);
    ASSERT_FALSE(missing.err.empty());
    EXPECT_EQ(engine_last_error() + std::string("\n"), missing.err);

    // A successful entry clears the last error, so the report of the run before it does not
    // linger.
    EXPECT_EQ(enter({"-h"}).status, 0);
    EXPECT_STREQ(engine_last_error(), "");
}

TEST(OptionError, LeavesTheProcessWideFiltersAsTheyWere)
{
    reset_process_settings();
    EXPECT_EQ(enter({"-v", "-d", "0483:df11", "-h"}).status, 0);
    // Both failing runs give -d 1234:5678 before the option that is refused, so filters stored
    // while the options are still being read would show below. The level must also stay 1 despite
    // the second -v.
    EXPECT_EQ(enter({"-S", "XYZ", "-v", "-d", "1234:5678", "-t", "1k"}).status, 64);
    EXPECT_EQ(enter({"-d", "1234:5678", "--bogus"}).status, 64);

    const process_context& process = this_process();
    EXPECT_EQ(process.filters.filter_vendor, 0x0483);
    EXPECT_EQ(process.filters.filter_product, 0xDF11);
    EXPECT_FALSE(process.filters.filter_serial.has_value());
    EXPECT_FALSE(process.filters.filter_serial_dfu.has_value());
    EXPECT_EQ(process.verbose_level, 1);
}

const std::string refusal = "Another vornix run is in progress in this process; try again when it has ended";

struct refused_entry {
    entry_result result;
    std::string last_error;
    engine_failure_kind failure_kind;
};

bool run_held = false;
std::optional<refused_entry> refused;

// Holds the run at its first output while another thread makes an entry, then copies
// the output as copy_output does.
void refuse_an_entry_then_copy(engine_output_stream stream, const char* text, std::size_t length)
{
    // The flag is set before the thread starts, so only the first output makes the second entry.
    // The join keeps the run inside its hook, and thus in progress, until the refusal is recorded.
    if (!std::exchange(run_held, true)) {
        std::thread([] {
            const entry_result result = enter({"-l"});
            // Read on the refused thread itself, because the running thread's last error is a
            // different one.
            refused = refused_entry{result, engine_last_error(), engine_last_failure_kind()};
        }).join();
    }
    copy_output(stream, text, length);
}

// The refused entry touches nothing of the run that goes on: that run's output still
// reaches its hook, whole and without the refusal, and its last error stays its own.
// The refused thread's last error is its refusal, written straight to standard error.
TEST(RefusedEntry, LeavesTheRunningRunItsOutputHookAndItsLastError)
{
    reset_process_settings();
    copied = {};
    run_held = false;
    refused.reset();
    entry_result running;
    {
        // The block ends the hook's life before the checks, once the run has returned.
        const installed_output_hook hook(refuse_an_entry_then_copy);
        running = enter({"-v", "-D", "/nonexistent/image.bin"});
    }

    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->result.status, 70);
    EXPECT_EQ(refused->result.out, "");
    EXPECT_EQ(refused->result.err, refusal + "\n");
    EXPECT_EQ(refused->last_error, refusal);
    EXPECT_EQ(refused->failure_kind, engine_failure_kind::other);

    EXPECT_EQ(running.status, 66);
    EXPECT_EQ(copied.out, running.out);
    EXPECT_EQ(copied.err, running.err);
    ASSERT_FALSE(running.err.empty());
    EXPECT_EQ(engine_last_error() + std::string("\n"), running.err);
}

bool allocation_failed_once = false;

void fail_allocation_once(engine_output_stream, const char*, std::size_t)
{
    // Only the first output throws; later calls return, so reporting the failure does not fail in
    // the same way.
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
    // The hook is gone by now. Status 0 rather than the refusal's 70 shows that the failed entry
    // no longer counts as a run in progress.
    EXPECT_EQ(enter({"-V"}).status, 0);
}

}  // namespace
