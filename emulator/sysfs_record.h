#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device_model.h"

namespace emulator {

// All that a device's sysfs entry shows: where it sits and what it says about itself.
struct sysfs_device {
    unsigned bus = 1;
    std::vector<unsigned> ports;  // from the root hub down; empty for the root hub itself
    unsigned address = 0;
    std::vector<uint8_t> descriptors;  // the device descriptor, then every configuration
    device_identity identity;
    uint8_t configuration = 0;  // the active configuration's value; 0 when unconfigured
};

// "1" for a root hub, "1-1", "2-1.3": the name sysfs gives the device.
std::string port_name(unsigned bus, const std::vector<unsigned>& ports);
// "/sys/devices/pci0000:00/0000:00:11.0/usb1/1-1/1-1.3"
std::string sysfs_path(unsigned bus, const std::vector<unsigned>& ports);
// "/dev/bus/usb/001/005"
std::string device_node(unsigned bus, unsigned address);

// The device's entry as a umockdev record: its path, node, udev properties, the
// attributes that libusb and lsusb read, and its descriptors.
std::string sysfs_record(const sysfs_device& device);

}  // namespace emulator
