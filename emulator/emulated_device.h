#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device_model.h"
#include "fault_rules.h"
#include "request_log.h"
#include "usbdevfs_host.h"

namespace emulator {

class usb_bench;
class usb_hub;
struct attachment;

// A device plugged into a bench. Its members may be called while a command talks to
// it; they take the bench's lock. The bench's usbdevfs server reaches it as a
// served_device, with the lock already held.
class emulated_device : public served_device {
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
    // How many requests of this kind the log holds, by the kind it shows ("getstatus").
    size_t request_count(const std::string& kind) const;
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

    device_model& model() override;
    fault_plan& faults() override;
    void record(logged_request entry) override;
    bench_clock::time_point control_pipe_free() const override;
    void occupy_control_pipe(bench_clock::time_point until) override;

    // The port numbers from the root hub down.
    std::vector<unsigned> ports() const;
    // A bus event ("plug", "reset", ...) in the request log.
    void log_event(const std::string& kind, const std::string& text);

    usb_bench* bench_ = nullptr;
    std::unique_ptr<device_model> model_;
    usb_hub* hub_ = nullptr;  // the model, when the device is a hub
    emulated_device* parent_ = nullptr;
    unsigned bus_ = 1;
    unsigned port_ = 0;  // on the parent hub; 0 for a root hub
    fault_plan faults_;
    std::vector<logged_request> log_;
    std::string log_path_;
    std::string dump_path_;
    std::string state_path_;
    bool unopenable_ = false;  // its device node refuses to be opened
    std::shared_ptr<attachment> attachment_;
    unsigned address_ = 0;
    bench_clock::time_point control_pipe_free_{};
};

}  // namespace emulator
