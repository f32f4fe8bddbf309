/*
 * Swaps the clock functions in the process context for two that read and advance a time point held
 * at file level, and puts the earlier ones back on destruction. All instances share this state, so
 * they must not overlap: a second one would save the fake as the real clock.
 */
#include "fake_device_clock.h"

#include "process_context.h"

#include <numeric>

using namespace vornix;

namespace {

std::vector<std::chrono::milliseconds> kept_waits;
device_clock::time_point fake_now;
device_clock real_clock;

device_clock::time_point now()
{
    return fake_now;
}

void sleep(std::chrono::milliseconds duration)
{
    kept_waits.push_back(duration);
    fake_now += duration;
}

}  // namespace

fake_device_clock::fake_device_clock()
{
    kept_waits.clear();
    fake_now = std::chrono::steady_clock::now();
    real_clock = this_process().clock;
    this_process().clock = device_clock{&now, &sleep};
}

fake_device_clock::~fake_device_clock()
{
    this_process().clock = real_clock;
}

const std::vector<std::chrono::milliseconds>& fake_device_clock::waits() const
{
    return kept_waits;
}

std::chrono::milliseconds fake_device_clock::waited() const
{
    return std::accumulate(kept_waits.begin(), kept_waits.end(), std::chrono::milliseconds(0));
}
