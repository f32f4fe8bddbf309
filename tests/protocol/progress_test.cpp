/*
 * Checks the text of the progress bar and the reports to the progress hook, which go together: a
 * call that draws nothing reports nothing. A recording hook appends to a shared list, and captured
 * streams hold the drawn text. Both the hook and the drawing throttle belong to the process, so
 * the fixture must prime the throttle and reinstall the hook before every case. The throttle
 * depends on the bar's cell count and the wall-clock second, so some cases first wait for a second
 * to begin.
 */
#include "captured_streams.h"
#include "engine.h"
#include "progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

using namespace vornix;

namespace {

struct hook_call {
    // Owns a copy of the text, so the record stays valid after the caller's buffer is gone and
    // compares by content.
    std::string description;
    std::uint64_t done;
    std::uint64_t total;

    bool operator==(const hook_call&) const = default;
};

// The hook is a plain function without a context argument, so its records have to live in a
// global.
std::vector<hook_call> hook_calls;

void record_hook(const char* description, std::uint64_t done, std::uint64_t total)
{
    hook_calls.push_back({description, done, total});
}

std::string bar(int cells)
{
    // A full bar is 25 cells. The count must lie between 0 and 25, because a negative length would
    // turn into a huge size_t.
    return std::string(static_cast<std::size_t>(cells), '=') + std::string(static_cast<std::size_t>(25 - cells), ' ');
}

// The throttle lasts for the process, so each case first draws a cell count that it
// does not use itself; its own first call then always draws.
class Progress : public testing::Test {
protected:
    void SetUp() override
    {
        // The hook is off while priming, so the priming call is not recorded.
        set_progress_callback(nullptr);
        captured_streams discard;
        // 40 * 25 / 1000 = 1 cell.
        show_progress("prime", 40, 1000, {});  // one cell, a count no case below draws
        hook_calls.clear();
        set_progress_callback(record_hook);
    }
    // Other tests in the process would otherwise keep reporting into this list.
    void TearDown() override { set_progress_callback(nullptr); }
};

struct drawing_case {
    const char* description;
    std::uint64_t done;
    std::uint64_t total;
    std::string out;
    hook_call hook;
};

void PrintTo(const drawing_case& given, std::ostream* out)
{
    *out << given.description << ' ' << given.done << " of " << given.total;
}

class ProgressDrawing : public Progress, public testing::WithParamInterface<drawing_case> {};

TEST_P(ProgressDrawing, BarAndHookAsDrawn)
{
    const drawing_case& given = GetParam();
    captured_streams streams;
    show_progress(given.description, given.done, given.total, {});
    EXPECT_EQ(streams.out(), given.out);
    EXPECT_EQ(streams.err(), "");
    ASSERT_EQ(hook_calls.size(), 1u);
    EXPECT_EQ(hook_calls[0], given.hook);
}

// Cells and percentages round down: 2048 of 4096 is 12.5 cells, drawn as 12. When more is done
// than announced, the total becomes done + 1: 10 of 5 turns into 10 of 11, giving 250 / 11 = 22
// cells and 1000 / 11 = 90 %. A total of 0 becomes 1 in the same way, so nothing is divided by
// zero and no completion line appears.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ProgressDrawing,
    testing::Values(
        drawing_case{"Download", 0, 1, "\rDownload\t[" + bar(0) + "]   0%            0 bytes", {"Download", 0, 1}},
        drawing_case{"Upload", 0, 0, "\rUpload\t[" + bar(0) + "]   0%            0 bytes", {"Upload", 0, 1}},
        // More done than announced: at most 24 cells, 99 %, no "done" line.
        drawing_case{"Upload", 10, 5, "\rUpload\t[" + bar(22) + "]  90%           10 bytes", {"Upload", 10, 11}},
        drawing_case{"Upload", 1000000, 999999,
                     "\rUpload\t[" + bar(24) + "]  99%      1000000 bytes", {"Upload", 1000000, 1000000 + 1}},
        drawing_case{"Download", 4096, 4096,
                     "\rDownload\t[" + bar(25) + "] 100%         4096 bytes\nDownload done.\n",
                     {"Download", 4096, 4096}},
        drawing_case{"Erase page[007]", 2048, 4096,
                     "\rErase page[007]\t[" + bar(12) + "]  50%         2048 bytes", {"Erase page[007]", 2048, 4096}},
        drawing_case{"Download", 999999999999ULL, 999999999999ULL,
                     "\rDownload\t[" + bar(25) + "] 100% 999999999999 bytes\nDownload done.\n",
                     {"Download", 999999999999ULL, 999999999999ULL}}));

// Waits until the wall clock is at the start of a second, so the next few calls fall
// inside one second.
void start_of_second()
{
    // Waits for the second to change even if one has just begun, so it also guarantees a different
    // second from any earlier call.
    const std::time_t now = std::time(nullptr);
    while (std::time(nullptr) == now)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST_F(Progress, SameCellCountWithinOneSecondIsDrawnOnce)
{
    start_of_second();
    captured_streams streams;
    show_progress("Erase page[001]", 2048, 8192, {});
    // 2048 * 25 / 8192 and 2100 * 25 / 8192 both give 6 cells, so this call is dropped although
    // its description and byte count differ. The next one reaches 12 cells and is drawn within the
    // same second.
    show_progress("Erase page[002]", 2100, 8192, {});
    show_progress("Download", 4096, 8192, {});
    EXPECT_EQ(streams.out(), "\rErase page[001]\t[" + bar(6) + "]  25%         2048 bytes"
                             "\rDownload\t[" + bar(12) + "]  50%         4096 bytes");
    EXPECT_EQ(hook_calls, (std::vector<hook_call>{{"Erase page[001]", 2048, 8192}, {"Download", 4096, 8192}}));
}

TEST_F(Progress, NewSecondDrawsTheSameCellCountAgain)
{
    // 3000 and 3100 of 10000 both fill 7 cells, so only the new second can cause the second
    // drawing. This first one happens before capturing starts but still counts as a hook call.
    show_progress("Download", 3000, 10000, {});
    start_of_second();
    captured_streams streams;
    show_progress("Download", 3100, 10000, {});
    EXPECT_EQ(streams.out(), "\rDownload\t[" + bar(7) + "]  31%         3100 bytes");
    EXPECT_EQ(hook_calls.size(), 2u);
}

TEST_F(Progress, LargestCountAboveTotalDoesNotDivideByZero)
{
    captured_streams streams;
    show_progress("Upload", UINT64_MAX, 5, {});
    ASSERT_EQ(hook_calls.size(), 1u);
    // Adding one to the largest count would wrap to 0 and then be used as a divisor, so the total
    // stays at the maximum.
    EXPECT_EQ(hook_calls[0].total, UINT64_MAX);
    EXPECT_NE(streams.out().find("18446744073709551615 bytes"), std::string::npos) << streams.out();
}

TEST_F(Progress, WithoutHookTheBarIsTheSame)
{
    set_progress_callback(nullptr);
    captured_streams streams;
    show_progress("Download", 4096, 4096, {});
    EXPECT_EQ(streams.out(), "\rDownload\t[" + bar(25) + "] 100%         4096 bytes\nDownload done.\n");
    EXPECT_TRUE(hook_calls.empty());
}

TEST_F(Progress, HookSeesTheCallersDescriptionAndReplacementTakesEffect)
{
    captured_streams streams;
    std::string description = "Download page[003]";
    show_progress(description.c_str(), 0, 100, {});
    set_progress_callback(nullptr);
    // Half of the total fills 12 cells, so this is drawn, but with no hook set it leaves no
    // record. The list below therefore goes straight from 0 to 100.
    show_progress("Download", 50, 100, {});
    set_progress_callback(record_hook);
    show_progress("Download", 100, 100, {});
    EXPECT_EQ(hook_calls, (std::vector<hook_call>{{"Download page[003]", 0, 100}, {"Download", 100, 100}}));
}

}  // namespace
