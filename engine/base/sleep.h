#pragma once

#include "process_context.h"

#include <chrono>
#include <cstdint>

namespace vornix {

// The waits a device asks for, in milliseconds, on the process's device clock; no wait
// asks for no system call.
inline void sleep_ms(std::uint32_t milliseconds)
{
    if (milliseconds != 0)
        this_process().clock.sleep(std::chrono::milliseconds(milliseconds));
}

}  // namespace vornix
