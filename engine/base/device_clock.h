#pragma once

#include <chrono>

namespace vornix {

// The clock that every wait on a device goes by: its deadlines read now, its waits call
// sleep. A test puts in a clock that moves only when waited on, so that a device that
// asks for minutes costs it nothing.
struct device_clock {
    using time_point = std::chrono::steady_clock::time_point;

    time_point (*now)() = &std::chrono::steady_clock::now;
    void (*sleep)(std::chrono::milliseconds) = &real_sleep;

    static void real_sleep(std::chrono::milliseconds duration);
};

}  // namespace vornix
