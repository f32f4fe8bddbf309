#include "process_context.h"

#include <thread>

namespace vornix {

namespace {

process_context the_process;

}  // namespace

process_context& this_process()
{
    return the_process;
}

void device_clock::real_sleep(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

}  // namespace vornix
