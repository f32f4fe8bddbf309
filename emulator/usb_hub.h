#pragma once

#include <set>

#include "standard_device.h"

namespace emulator {

// A USB 2.0 hub: a root hub of a bus, or an external hub behind which devices sit
// (path 2-1.3). It answers the hub class requests that lsusb sends.
class usb_hub : public standard_device {
public:
    usb_hub(unsigned bus, bool root, unsigned ports);

    std::string model_name() const override;
    bus_change reset(bench_clock::time_point now) override;
    void set_port_connected(unsigned port, bool connected);

protected:
    control_answer class_request(const setup_packet& setup, std::span<const uint8_t> data,
                                 bench_clock::time_point now) override;

private:
    std::vector<uint8_t> hub_descriptor() const;

    bool root_;
    std::set<unsigned> connected_ports_;
};

}  // namespace emulator
