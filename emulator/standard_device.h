#pragma once

#include <map>
#include <optional>

#include "device_model.h"
#include "usb_descriptors.h"

namespace emulator {

control_answer stall_answer();
control_answer data_answer(std::vector<uint8_t> data);

// A device that answers the standard requests of chapter 9 from its descriptor set;
// everything else goes to class_request.
class standard_device : public device_model {
public:
    std::vector<uint8_t> descriptors() const override;
    device_identity identity() const override;
    uint8_t active_configuration() const override;
    control_answer control(const setup_packet& setup, std::span<const uint8_t> data,
                           bench_clock::time_point now) override;

protected:
    virtual control_answer class_request(const setup_packet& setup, std::span<const uint8_t> data,
                                         bench_clock::time_point now);
    // A descriptor type beyond device, configuration and string asked with GET_DESCRIPTOR.
    virtual std::optional<std::vector<uint8_t>> other_descriptor(uint8_t type, uint8_t index) const;
    virtual void alternate_selected(uint8_t interface, uint8_t alternate);
    // Back to the first configuration and alternate settings 0, as after a bus reset.
    void restart_configuration();

    descriptor_set descriptors_;
    unsigned speed_mbps_ = 12;
    unsigned hub_ports_ = 0;
    uint8_t configuration_ = 1;
    std::map<uint8_t, uint8_t> alternates_;

private:
    control_answer standard_request(const setup_packet& setup);
    control_answer get_descriptor(const setup_packet& setup) const;
};

}  // namespace emulator
