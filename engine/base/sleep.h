#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace vornix {

// The waits a device asks for, in milliseconds; no wait asks for no system call.
inline void sleep_ms(std::uint32_t milliseconds)
{
    if (milliseconds != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace vornix
