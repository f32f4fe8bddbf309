#pragma once

#include "device_clock.h"

#include <chrono>
#include <cstdint>

namespace vornix {

// Every pause of a run, on the run's device clock, so that a test's clock sees it too;
// no pause asks for no system call.
inline void pause_for(std::chrono::milliseconds duration)
{
    if (duration.count() != 0)
        clock_in_force().sleep(duration);
}

// The waits a device asks for, in milliseconds.
inline void sleep_ms(std::uint32_t milliseconds)
{
    pause_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace vornix
