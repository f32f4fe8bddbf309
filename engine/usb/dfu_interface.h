#pragma once

#include "memory_layout.h"
#include "usb_resources.h"

#include <cstdint>
#include <string>

#include <libusb.h>

namespace vornix {

// bmAttributes bits of the DFU functional descriptor.
inline constexpr std::uint8_t bitCanDnload = 0x01;
inline constexpr std::uint8_t bitCanUpload = 0x02;
inline constexpr std::uint8_t bitManifestationTolerant = 0x04;
inline constexpr std::uint8_t bitWillDetach = 0x08;

// bcdDFUVersion values.
inline constexpr std::uint16_t dfu_version_1_0 = 0x0100;
inline constexpr std::uint16_t dfu_version_1_1 = 0x0110;
inline constexpr std::uint16_t dfuse_version = 0x011A;

// The DFU functional descriptor (type 0x21), decoded from its 9-byte little-endian wire form.
struct dfu_functional_descriptor {
    std::uint8_t bLength = 0;
    std::uint8_t bDescriptorType = 0;
    std::uint8_t bmAttributes = 0;
    std::uint16_t wDetachTimeOut = 0;
    std::uint16_t wTransferSize = 0;
    std::uint16_t bcdDFUVersion = 0;
};

// Bits of dfu_interface::flags.
inline constexpr std::uint8_t dfu_mode = 1;    // boot loader interface; clear for run-time
inline constexpr std::uint8_t select_alt = 2;  // select the alternate setting when claiming

// One DFU interface alternate setting found on the bus. It owns its texts, one
// reference to its device and its memory layout; the handle belongs to whoever opened
// it. The interfaces of one device's alternate settings follow each other in the probed
// list, so a DfuSe operation walks the list onward from the selected interface.
struct dfu_interface {
    dfu_functional_descriptor functional_descriptor;
    std::uint16_t quirk_flags = 0;
    std::uint16_t bus_number = 0;
    std::uint16_t device_address = 0;
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
    std::uint16_t device_release = 0;
    std::uint8_t config_value = 0;
    std::uint8_t interface_number = 0;
    std::uint8_t alt_setting = 0;
    std::uint8_t flags = 0;
    std::uint8_t max_packet_size0 = 0;
    std::string interface_name;
    std::string serial_number;
    usb_device_ref device;
    libusb_device_handle* handle = nullptr;
    memory_segments memory_layout;  // empty until a DfuSe operation builds it
};

}  // namespace vornix
