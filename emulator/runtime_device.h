#pragma once

#include <memory>

#include "dfu_function.h"
#include "standard_device.h"
#include "timing_profile.h"

namespace emulator {

// The instrument running its application: a vendor interface and a DFU run-time
// interface (interface 1, protocol 1). After DETACH it waits wDetachTimeOut for a bus
// reset and then re-enumerates as its boot loader; with bitWillDetach it leaves the
// bus by itself after DETACH. When the boot loader leaves DFU mode, the application
// comes back. The run-time interface answers GETSTATUS and GETSTATE with appIDLE or
// appDETACH and stalls every other DFU request.
class runtime_device : public device_model {
public:
    runtime_device(option_list& options, const timing_profile& timing);
    ~runtime_device() override;

    std::string model_name() const override;
    std::vector<uint8_t> descriptors() const override;
    device_identity identity() const override;
    uint8_t active_configuration() const override;
    control_answer control(const setup_packet& setup, std::span<const uint8_t> data,
                           bench_clock::time_point now) override;
    bus_change reset(bench_clock::time_point now) override;
    void restarted() override;
    std::string request_detail(const setup_packet& setup, std::span<const uint8_t> data) const override;
    void inject_error(uint8_t status) override;
    std::vector<uint8_t> memory() const override;
    void write_state(std::ostream& out) const override;

private:
    class application;

    device_model& current() const;

    std::unique_ptr<application> application_;
    std::unique_ptr<device_model> loader_;
    timing_profile timing_;
    bool in_loader_ = false;
    bool next_in_loader_ = false;
};

}  // namespace emulator
