#pragma once

#include "dfu_interface.h"

#include <span>
#include <vector>

#include <libusb.h>

// The matching DFU interfaces of the probes since the last release, in bus order:
// devices as libusb reports them, then configurations, interfaces and alternate settings.
extern std::vector<dfu_interface> probed_interfaces;

// Scans every device of the context and appends a record for each DFU interface
// alternate setting that passes the filters of the run.
void probe_usb_devices(libusb_context* context);

// The per-device step of the scan.
void probe_device_configurations(libusb_device* device, const libusb_device_descriptor& descriptor);

// "bus-port.port...", or "" for a device without port numbers. The text stays valid
// until the next call.
const char* usb_path_text(libusb_device* device);

// Writes one line per record unless quiet; returns the number of records either way.
int list_probed_interfaces(bool quiet);

// Drops every record with its device reference. Handles must be closed beforehand.
void release_probed_interfaces();

// True when every record after the first is another alternate setting of the first's
// interface.
bool records_share_interface(std::span<const dfu_interface> records);
