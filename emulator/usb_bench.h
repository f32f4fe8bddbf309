#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bus_scheduler.h"
#include "device_model.h"
#include "fault_rules.h"
#include "request_log.h"
#include "timing_profile.h"

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;

namespace emulator {

class usb_bench;
class usb_hub;
struct attachment;
struct client_session;

// A device plugged into a bench. Its members may be called while a command talks to
// it; they take the bench's lock.
class emulated_device {
public:
    std::string model_name() const;
    bool present() const;
    unsigned bus() const;
    // The current device address, or the last one while the device is off the bus.
    unsigned address() const;
    // "1-1", "2-1.3": the bus number and the port numbers, as sysfs names the device.
    std::string port_path() const;

    std::vector<logged_request> requests() const;
    std::vector<std::string> log_lines() const;
    std::vector<uint8_t> memory() const;
    // "key: value" lines: model, presence, address, path, then the model's own state.
    std::string state_text() const;

    // Takes the device off the bus, or puts it back with a new address.
    void unplug();
    void plug();

    // Writes the files that the description named with log=, dump= and state=.
    void write_outputs() const;

private:
    friend class usb_bench;

    usb_bench* bench_ = nullptr;
    std::unique_ptr<device_model> model_;
    usb_hub* hub_ = nullptr;  // the model, when the device is a hub
    emulated_device* parent_ = nullptr;
    unsigned bus_ = 1;
    unsigned port_ = 0;  // on the parent hub; 0 for a root hub
    std::vector<fault_rule> faults_;
    std::vector<logged_request> log_;
    std::string log_path_;
    std::string dump_path_;
    std::string state_path_;
    bool unopenable_ = false;  // its device node refuses to be opened
    std::shared_ptr<attachment> attachment_;
    unsigned address_ = 0;
    bench_clock::time_point control_pipe_free_{};
};

// Emulated USB buses on a umockdev testbed: sysfs entries with descriptors, device
// nodes whose usbdevfs ioctls are answered by device models, and hot-plug events.
// The process that creates a bench must run under libumockdev-preload (see
// ensure_umockdev_preload); the commands it starts inherit the testbed.
class usb_bench {
public:
    // timing is the profile of devices whose description names none: "zero" or "realistic".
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
    struct urb_outcome;

    emulated_device& root_hub(unsigned bus);
    emulated_device& hub_at(unsigned bus, const std::vector<unsigned>& ports);
    emulated_device& adopt(std::unique_ptr<device_model> model, emulated_device* parent, unsigned bus,
                           unsigned port);
    void check_port(const emulated_device& hub, unsigned port) const;
    unsigned free_port(emulated_device& hub) const;
    unsigned next_address(unsigned bus);
    std::string syspath(const emulated_device& device) const;
    std::string sysfs_record(const emulated_device& device, const std::string& devnode) const;

    void plug_locked(emulated_device& device);
    void unplug_locked(emulated_device& device);
    void depart_locked(const std::shared_ptr<attachment>& attached);
    void schedule_departure(const std::shared_ptr<attachment>& attached, bench_clock::time_point when,
                            bus_change change);
    void settle_departures(bench_clock::time_point now);
    void log_event(emulated_device& device, const std::string& kind, const std::string& text);
    std::string testbed_path(const std::string& devnode) const;

    static int on_ioctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    static void on_client_connected(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    static void on_client_vanished(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    void handle_ioctl(UMockdevIoctlClient* client);
    client_session& session_for(UMockdevIoctlClient* client);
    urb_outcome control_transfer(client_session& session, const setup_packet& setup,
                                 std::span<const uint8_t> data, bench_clock::time_point now);
    void complete_at(UMockdevIoctlClient* client, bench_clock::time_point when, long result, int error);
    void submit_urb(UMockdevIoctlClient* client, client_session& session);
    void reap_urb(UMockdevIoctlClient* client, client_session& session, bool wait);
    void discard_urb(UMockdevIoctlClient* client, client_session& session);
    void synchronous_control(UMockdevIoctlClient* client, client_session& session);
    void standard_ioctl_request(UMockdevIoctlClient* client, client_session& session, const setup_packet& setup);
    void reset_device(UMockdevIoctlClient* client, client_session& session);

    mutable std::mutex mutex_;
    timing_profile default_timing_;
    UMockdevTestbed* testbed_ = nullptr;
    UMockdevIoctlBase* handler_ = nullptr;
    std::vector<std::unique_ptr<emulated_device>> devices_;
    std::map<unsigned, emulated_device*> root_hubs_;
    std::map<unsigned, unsigned> last_address_;
    std::map<std::string, std::shared_ptr<attachment>> attached_;  // by device node
    std::map<UMockdevIoctlClient*, std::unique_ptr<client_session>> sessions_;
    bus_scheduler scheduler_;
};

// Re-executes the running program under libumockdev-preload unless it already runs
// under it; sanitizer runtimes are told not to insist on coming first.
void ensure_umockdev_preload(char** argv);

// Makes short sleeps of this thread, and of the threads and processes it starts, as
// short as asked: the preload library yields once per emulated ioctl.
void reduce_timer_slack();

}  // namespace emulator
