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

// The clock of the run on this thread, which its run context owns; outside a run (a layer
// called on its own) the process's.
const device_clock& clock_in_force();

// Makes a run's clock the one its waits on this thread go by for as long as it lives, and
// puts back the one in force before when it ends.
class installed_run_clock {
public:
    explicit installed_run_clock(const device_clock& clock);
    ~installed_run_clock();
    installed_run_clock(const installed_run_clock&) = delete;
    installed_run_clock& operator=(const installed_run_clock&) = delete;

private:
    const device_clock* outer_;
};

}  // namespace vornix
