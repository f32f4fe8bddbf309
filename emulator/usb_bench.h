#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bus_scheduler.h"
#include "device_model.h"
#include "emulated_device.h"
#include "timing_profile.h"
#include "umockdev_preload.h"
#include "usbdevfs_host.h"

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace emulator {

struct sysfs_device;
class usbdevfs_server;

// Emulated USB buses on a umockdev testbed: sysfs entries with descriptors, device
// nodes whose usbdevfs ioctls are answered by device models, and hot-plug events.
// The process that creates a bench must run under libumockdev-preload (see
// ensure_umockdev_preload); the commands it starts inherit the testbed.
class usb_bench : private usbdevfs_host {
public:
    // timing is the profile of devices whose description names none (see timing_named).
    explicit usb_bench(const std::string& timing = "zero");
    ~usb_bench();
    usb_bench(const usb_bench&) = delete;
    usb_bench& operator=(const usb_bench&) = delete;

    // Plugs a device described as "model,key=value,..." (see the emulator README);
    // throws description_error for a description it cannot use.
    emulated_device& add(const std::string& description);
    std::vector<emulated_device*> devices() const;
    // Writes every device's requested output files.
    void write_outputs() const;

private:
    friend class emulated_device;

    // What the usbdevfs server sees of the bench.
    std::mutex& mutex() override;
    std::shared_ptr<attachment> attachment_at(const std::string& devnode) const override;
    void settle_departures(bench_clock::time_point now) override;
    void schedule_departure(const std::shared_ptr<attachment>& attached, bench_clock::time_point when,
                            bus_change change) override;
    void depart_now(const std::shared_ptr<attachment>& attached) override;
    void unplug(const std::shared_ptr<attachment>& attached) override;
    void run_at(bench_clock::time_point when, std::function<void()> task) override;

    emulated_device& root_hub(unsigned bus);
    emulated_device& hub_at(unsigned bus, const std::vector<unsigned>& ports);
    emulated_device& adopt(std::unique_ptr<device_model> model, emulated_device* parent, unsigned bus,
                           unsigned port);
    void check_port(const emulated_device& hub, unsigned port) const;
    unsigned free_port(emulated_device& hub) const;
    unsigned next_address(unsigned bus);
    sysfs_device sysfs_view(const emulated_device& device) const;

    // With the lock held: the device's arrival and departure on the bus.
    void plug_locked(emulated_device& device);
    void unplug_locked(emulated_device& device);
    void depart_locked(const std::shared_ptr<attachment>& attached);
    std::string testbed_path(const std::string& devnode) const;

    mutable std::mutex mutex_;
    timing_profile default_timing_;
    UMockdevTestbed* testbed_ = nullptr;
    std::unique_ptr<usbdevfs_server> server_;
    std::vector<std::unique_ptr<emulated_device>> devices_;
    std::map<unsigned, emulated_device*> root_hubs_;
    std::map<unsigned, unsigned> last_address_;
    std::map<std::string, std::shared_ptr<attachment>> attached_;  // by device node
    bus_scheduler scheduler_;
};

}  // namespace emulator
