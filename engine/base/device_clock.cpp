#include "device_clock.h"

#include "process_context.h"

#include <thread>

namespace vornix {

namespace {

thread_local const device_clock* clock_of_this_run = nullptr;

}  // namespace

void device_clock::real_sleep(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

const device_clock& clock_in_force()
{
    return clock_of_this_run != nullptr ? *clock_of_this_run : this_process().clock;
}

installed_run_clock::installed_run_clock(const device_clock& clock) : outer_(clock_of_this_run)
{
    clock_of_this_run = &clock;
}

installed_run_clock::~installed_run_clock()
{
    clock_of_this_run = outer_;
}

}  // namespace vornix
