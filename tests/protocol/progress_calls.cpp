/*
 * Records the progress calls of a run and builds the list an update is expected to give, so that a
 * test can compare the two.
 */
#include "progress_calls.h"

#include "engine.h"

#include <cstdio>

namespace {

// Shared by all recorders, as the hook gets no context: a second one alive at once would clear the
// first's calls.
std::vector<progress_call> recorded;

void record_call(const char* description, std::uint64_t done, std::uint64_t total)
{
    recorded.push_back({description, done, total, std::chrono::steady_clock::now()});
}

progress_call call(const char* format, std::uint32_t number, std::uint64_t done, std::uint64_t total)
{
    char label[50];
    std::snprintf(label, sizeof label, format, static_cast<int>(number));
    return {label, done, total < done ? done + 1 : total};
}

void element_calls(std::vector<progress_call>& calls, std::uint32_t size)
{
    const std::uint32_t pages = (size + 2047) / 2048;
    calls.push_back(call("Erase page[%03d]", pages + 1, 0, size));
    // Erases count down while done counts up: 5000 bytes make 3 pages, so page 4 comes at 0, then
    // 3 at 2048, 2 at 4096 and 1 at 6144, whose total becomes 6145.
    for (std::uint32_t number = pages; number >= 1; --number)
        calls.push_back(call("Erase page[%03d]", number, std::uint64_t{pages - number + 1} * 2048, size));
    for (std::uint32_t index = 0; index < pages; ++index)
        calls.push_back(call("Download page[%03d]", index + 1, std::uint64_t{index} * 2048, size));
    calls.push_back({"Download", size, size});
}

}  // namespace

recorded_progress::recorded_progress()
{
    recorded.clear();
    set_progress_callback(record_call);
}

recorded_progress::~recorded_progress()
{
    set_progress_callback(nullptr);
}

const std::vector<progress_call>& recorded_progress::calls() const
{
    return recorded;
}

std::vector<progress_call> desktop_update_progress(std::uint32_t size)
{
    std::vector<progress_call> calls;
    element_calls(calls, size);
    calls.push_back({"Writing success flag: ", 1, 100});
    element_calls(calls, 4);
    calls.push_back({"Success flag written!", 100, 100});
    return calls;
}

bool in_order_within(const std::vector<progress_call>& seen, const std::vector<progress_call>& expected)
{
    // The search never goes back, so an expected call matches once at most; skipped ones are
    // allowed, and an empty seen passes.
    auto next = expected.begin();
    for (const progress_call& one : seen) {
        while (next != expected.end() && !(*next == one))
            ++next;
        if (next == expected.end())
            return false;
        ++next;
    }
    return true;
}
