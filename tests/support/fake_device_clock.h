#pragma once

#include <chrono>
#include <vector>

// Puts a clock in place of the engine's device clock while it lives: time moves only by
// the waits the engine makes, at once, and every wait is kept. A part that asks for
// minutes, or a deadline of minutes, then costs a test nothing.
class fake_device_clock {
public:
    fake_device_clock();
    ~fake_device_clock();
    fake_device_clock(const fake_device_clock&) = delete;
    fake_device_clock& operator=(const fake_device_clock&) = delete;

    // The waits made since the clock was put in, in order.
    const std::vector<std::chrono::milliseconds>& waits() const;
    // Their sum: how long the engine would have slept.
    std::chrono::milliseconds waited() const;
};
