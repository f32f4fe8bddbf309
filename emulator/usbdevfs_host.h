#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "device_model.h"
#include "fault_rules.h"
#include "request_log.h"

namespace emulator {

struct attachment;

// One plugged device as the usbdevfs server reaches it. Called with the bench's lock held.
class served_device {
public:
    virtual device_model& model() = 0;
    virtual fault_plan& faults() = 0;
    // Adds a request or a bus event to the device's request log.
    virtual void record(logged_request entry) = 0;
    // The control pipe carries one answer at a time: the next one comes no earlier.
    virtual bench_clock::time_point control_pipe_free() const = 0;
    virtual void occupy_control_pipe(bench_clock::time_point until) = 0;

protected:
    ~served_device() = default;
};

// What the usbdevfs server needs from the bench: its lock, its device nodes, the
// departures of devices from the bus and a clock to answer later. Every call but
// mutex() is made with the lock held.
class usbdevfs_host {
public:
    virtual std::mutex& mutex() = 0;
    // The attachment whose device node this is, or nullptr.
    virtual std::shared_ptr<attachment> attachment_at(const std::string& devnode) const = 0;
    // Devices that were due to leave before now have left.
    virtual void settle_departures(bench_clock::time_point now) = 0;
    virtual void schedule_departure(const std::shared_ptr<attachment>& attached, bench_clock::time_point when,
                                    bus_change change) = 0;
    // The scheduled departure happens now.
    virtual void depart_now(const std::shared_ptr<attachment>& attached) = 0;
    // The device drops off the bus for good.
    virtual void unplug(const std::shared_ptr<attachment>& attached) = 0;
    // Runs the task at that time, on the bench's scheduler thread, without the lock.
    virtual void run_at(bench_clock::time_point when, std::function<void()> task) = 0;

protected:
    ~usbdevfs_host() = default;
};

}  // namespace emulator
