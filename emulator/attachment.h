#pragma once

#include <optional>
#include <string>

#include "device_model.h"

namespace emulator {

class emulated_device;
class served_device;

// One stay of a device on the bus, from its "add" to its "remove": the device node
// that sessions opened belongs to it, so a device that comes back is a new attachment.
struct attachment {
    emulated_device* device = nullptr;  // as the bench keeps it
    served_device* served = nullptr;    // the same device as the usbdevfs server sees it
    unsigned devnum = 0;
    std::string devnode;
    std::string syspath;
    bool connected = true;
    std::optional<bench_clock::time_point> departs_at;
    bus_change departure;
};

}  // namespace emulator
