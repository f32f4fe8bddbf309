#pragma once

#include "device_filters.h"
#include "dfu_interface.h"

#include <span>
#include <string>
#include <vector>

#include <libusb.h>

namespace vornix {

// Scans every device of the context and appends to found a dfu_interface for each DFU
// interface alternate setting that passes the filters, in bus order: devices as libusb
// reports them, then configurations, interfaces and alternate settings.
void probe_usb_devices(libusb_context* context, const device_filters& filters, std::vector<dfu_interface>& found);

// The per-device step of the scan.
void probe_device_configurations(libusb_device* device, const libusb_device_descriptor& descriptor,
                                 const device_filters& filters, std::vector<dfu_interface>& found);

// "bus-port.port...", or "" for a device without port numbers.
std::string usb_path_text(libusb_device* device);

// Writes one line per interface unless quiet and hands each interface to the listing hook
// either way; returns the number of interfaces. The interfaces of one device share its
// instrument number, counted from 0 in listing order.
int list_probed_interfaces(std::span<const dfu_interface> interfaces, bool quiet);

// True when every interface after the first is another alternate setting of the first's
// interface.
bool settings_of_one_interface(std::span<const dfu_interface> interfaces);

}  // namespace vornix
