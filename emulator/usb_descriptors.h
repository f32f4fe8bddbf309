#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace emulator {

inline constexpr uint8_t descriptor_device = 1;
inline constexpr uint8_t descriptor_configuration = 2;
inline constexpr uint8_t descriptor_string = 3;
inline constexpr uint8_t descriptor_interface = 4;
inline constexpr uint8_t descriptor_endpoint = 5;
inline constexpr uint8_t descriptor_dfu_functional = 0x21;
inline constexpr uint8_t descriptor_hub = 0x29;

struct interface_setting {
    uint8_t number = 0;
    uint8_t alternate = 0;
    uint8_t class_code = 0;
    uint8_t subclass = 0;
    uint8_t protocol = 0;
    std::string name;             // interface string; empty means no string
    std::vector<uint8_t> extra;   // class descriptors that follow the interface descriptor
    std::vector<uint8_t> endpoints;  // endpoint descriptors, 7 bytes each
};

struct configuration {
    uint8_t value = 1;
    uint8_t attributes = 0x80;
    uint8_t max_power = 50;       // in units of 2 mA
    std::vector<uint8_t> extra;   // descriptors between the configuration and its first interface
    std::vector<interface_setting> settings;  // in descriptor order
};

// How a device spoils its string descriptors (many boot loaders do).
struct string_faults {
    bool short_langid = false;  // the LANGID reply is 2 bytes long
    bool wrong_type = false;    // strings come with bDescriptorType 0x02
    bool long_length = false;   // bLength claims 10 bytes more than are sent
    bool raw_utf8 = false;      // strings carry their UTF-8 bytes instead of UTF-16
};

// Who a device says it is: its ids and its strings.
struct device_ids {
    uint16_t vendor = 0;
    uint16_t product = 0;
    uint16_t release = 0;
    std::string manufacturer;
    std::string product_name;
    std::string serial;
};

// A device's descriptors, built from plain fields. String indexes are given out in
// this order: manufacturer, product, serial number, then the interface names.
struct descriptor_set : device_ids {
    uint16_t usb_version = 0x0200;
    uint8_t device_class = 0;
    uint8_t device_subclass = 0;
    uint8_t device_protocol = 0;
    uint8_t max_packet_size0 = 64;
    uint16_t language = 0x0409;
    string_faults faults;
    std::vector<configuration> configurations;

    std::vector<uint8_t> device_descriptor() const;
    std::vector<uint8_t> configuration_descriptor(size_t index) const;
    // The device descriptor and every configuration, as sysfs holds them.
    std::vector<uint8_t> all_descriptors() const;
    // Descriptor index 0 is the LANGID list; nothing for an index that has no string.
    std::optional<std::vector<uint8_t>> string_descriptor(uint8_t index) const;
    const configuration* find_configuration(uint8_t value) const;
    const interface_setting* find_setting(uint8_t configuration_value, uint8_t interface,
                                          uint8_t alternate) const;

private:
    struct string_indexes {
        uint8_t manufacturer = 0;
        uint8_t product = 0;
        uint8_t serial = 0;
        std::vector<std::vector<uint8_t>> settings;  // per configuration, per setting
        std::vector<std::string> texts;              // texts[i] has index i + 1
    };
    string_indexes indexes() const;
};

// A DFU functional descriptor with the given bLength: 9 is the full DFU 1.1 form, 7 the
// DFU 1.0 form without bcdDFUVersion, shorter ones are cut, longer ones padded with zeros.
std::vector<uint8_t> dfu_functional_descriptor(uint8_t attributes, uint16_t detach_timeout,
                                               uint16_t transfer_size, uint16_t dfu_version,
                                               uint8_t length = 9);

// Interface numbers of the configuration with the given value, read from a device's
// descriptors as sysfs holds them.
std::set<uint8_t> interfaces_of(const std::vector<uint8_t>& descriptors, uint8_t configuration_value);

// UTF-8 text as a string descriptor: UTF-16LE, cut to the 126 code units that fit.
std::vector<uint8_t> string_descriptor_for(const std::string& text);
// UTF-8 text as its own bytes behind the header, cut to the 253 that fit.
std::vector<uint8_t> raw_string_descriptor_for(const std::string& text);

}  // namespace emulator
