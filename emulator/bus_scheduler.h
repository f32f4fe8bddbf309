#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "device_model.h"

namespace emulator {

// Runs tasks at given times on a thread of its own: devices that drop off the bus or
// come back after a while, answers that a blocked ioctl waits for.
class bus_scheduler {
public:
    bus_scheduler();
    ~bus_scheduler();
    bus_scheduler(const bus_scheduler&) = delete;
    bus_scheduler& operator=(const bus_scheduler&) = delete;

    void at(bench_clock::time_point when, std::function<void()> task);
    // Pending tasks are dropped; a running one is waited for.
    void stop();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<bench_clock::time_point, std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace emulator
