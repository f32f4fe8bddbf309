#include "probing.h"

#include "device_filters.h"
#include "diagnostics.h"
#include "functional_descriptor.h"
#include "hooks.h"
#include "open_device.h"
#include "quirks.h"
#include "string_descriptors.h"
#include "usb_resources.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace vornix {

namespace {

constexpr std::uint8_t dfu_interface_class = 0xFE;
constexpr std::uint8_t dfu_interface_subclass = 1;
constexpr unsigned int descriptor_timeout_ms = 1000;
constexpr int max_port_numbers = 8;

// Matches run-time and boot loader settings alike; in_dfu_mode tells them apart.
bool is_dfu_class(const libusb_interface_descriptor& setting)
{
    return setting.bInterfaceClass == dfu_interface_class && setting.bInterfaceSubClass == dfu_interface_subclass;
}

// Asks the device itself, for boot loaders that leave the descriptor out of their
// configuration.
void request_functional_descriptor(libusb_device* device, functional_descriptor_bytes& bytes)
{
    libusb_device_handle* opened = nullptr;
    int result = libusb_open(device, &opened);
    // Takes the handle before the result is examined, so it is closed on every way out; after a
    // failed open it is null.
    const usb_handle handle(opened);
    if (result == 0)
        result = libusb_control_transfer(handle.get(), LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                         functional_descriptor_type << 8, 0, bytes.data(),
                                         functional_descriptor_size, descriptor_timeout_ms);
    // Reached with the open's error as well as the transfer's. A short reply is no error here: the
    // bytes it does not fill keep the zeros set by the caller.
    if (result < 0) {
        report_warning("Device has DFU interface, but has no DFU functional descriptor");
        bytes = {};
        // Builds a 7-byte version 1.0 descriptor, so the decoder takes its ordinary short-form
        // path and the attributes, detach timeout and transfer size come out as 0.
        bytes[0] = 7;
        bytes[7] = dfu_version_1_0 & 0xFF;
        bytes[8] = dfu_version_1_0 >> 8;
    }
}

// The configuration's functional descriptor, from its first source that has one:
// the configuration's extra bytes, a DFU alternate setting's extra bytes, the device.
// None when the configuration has no DFU interface at all.
std::optional<functional_descriptor_bytes> configuration_functional_descriptor(
    libusb_device* device, const libusb_config_descriptor& config)
{
    // Starts at zero so that the fields a short descriptor does not reach read as 0.
    functional_descriptor_bytes bytes{};
    if (find_functional_descriptor(config.extra, config.extra_length, bytes))
        return bytes;
    // Separates a configuration without DFU, which is skipped, from one whose DFU setting merely
    // lacks the descriptor, which is worth asking the device about.
    bool has_dfu_setting = false;
    for (int k = 0; k < config.bNumInterfaces; ++k) {
        const libusb_interface& interface = config.interface[k];
        for (int a = 0; a < interface.num_altsetting; ++a) {
            const libusb_interface_descriptor& setting = interface.altsetting[a];
            if (!is_dfu_class(setting))
                continue;
            has_dfu_setting = true;
            if (find_functional_descriptor(setting.extra, setting.extra_length, bytes))
                return bytes;
        }
    }
    if (!has_dfu_setting)
        return std::nullopt;
    // Comes last because it is the one source that needs the device opened.
    request_functional_descriptor(device, bytes);
    return bytes;
}

// Decides from the interface protocol whether a setting belongs to a boot loader; one matching
// test is enough. The version must be the device's own, before any quirk rewrites it, because
// DfuSe boot loaders with protocol 0 are recognised by it.
bool in_dfu_mode(const libusb_device_descriptor& device, const libusb_config_descriptor& config,
                 const libusb_interface_descriptor& setting, std::uint16_t dfu_version)
{
    const std::uint8_t protocol = setting.bInterfaceProtocol;
    if (protocol == 2)
        return true;
    if (protocol == 0 && dfu_version == dfuse_version)
        return true;
    // Boot loaders known to announce their DFU mode with another protocol number.
    if (device.idVendor == 0x1FC9 && device.idProduct == 0x000C && protocol == 1)
        return true;
    // For this vendor, protocol 0 means DFU mode only in a configuration with a single interface;
    // next to other interfaces the setting counts as run-time unless a test above matched.
    return device.idVendor == 0x0B0E && protocol == 0 && config.bNumInterfaces == 1;
}

// A negative filter means not set and lets everything through. Zero is a real filter value that
// matches only 0.
bool filter_differs(std::int32_t filter, int value)
{
    return filter >= 0 && filter != value;
}

// An unset filter passes any text; a set one needs an exact match, including case. A device
// without the string is compared as "UNKNOWN".
bool text_filter_differs(const std::optional<std::string>& filter, const char* text)
{
    return filter.has_value() && *filter != text;
}

// The mode picks which filters apply: the alternate index and the DFU IDs for a boot loader, the
// other vendor and product pair for run-time. With filter_alt_index 1, a run-time setting with
// alternate 0 therefore still passes. The device number is checked in both modes.
bool numbers_pass_filters(const device_filters& settings, bool dfu, const libusb_device_descriptor& device,
                          std::uint8_t alt_setting, std::uint8_t device_address)
{
    if (dfu) {
        if (filter_differs(settings.filter_alt_index, alt_setting) ||
            filter_differs(settings.filter_vendor_dfu, device.idVendor) ||
            filter_differs(settings.filter_product_dfu, device.idProduct))
            return false;
    } else if (filter_differs(settings.filter_vendor, device.idVendor) ||
               filter_differs(settings.filter_product, device.idProduct)) {
        return false;
    }
    return !filter_differs(settings.filter_devnum, device_address);
}

// The name filter applies to DFU mode only, and each mode has its own serial filter.
bool texts_pass_filters(const device_filters& settings, bool dfu, const char* name, const char* serial)
{
    if (dfu)
        return !text_filter_differs(settings.filter_alt_name, name) &&
               !text_filter_differs(settings.filter_serial_dfu, serial);
    return !text_filter_differs(settings.filter_serial, serial);
}

// What the probing of one configuration hands down. It holds references to locals of
// probe_device_configurations, so it must not be kept beyond that loop pass.
struct probe_target {
    const device_filters& filters;
    std::vector<dfu_interface>& found;
    libusb_device* device;
    const libusb_device_descriptor& device_descriptor;
    const libusb_config_descriptor& config;
    const dfu_functional_descriptor& functional_descriptor;
};

void record_interface(const probe_target& target, const libusb_interface_descriptor& setting, bool dfu,
                      std::uint16_t quirks, const char* name, const char* serial)
{
    const libusb_device_descriptor& device = target.device_descriptor;
    dfu_interface intf;
    intf.functional_descriptor = target.functional_descriptor;
    intf.device = usb_device_ref(libusb_ref_device(target.device));
    intf.quirk_flags = quirks;
    intf.vendor_id = device.idVendor;
    intf.product_id = device.idProduct;
    intf.device_release = device.bcdDevice;
    intf.config_value = target.config.bConfigurationValue;
    intf.interface_number = setting.bInterfaceNumber;
    intf.alt_setting = setting.bAlternateSetting;
    intf.device_address = libusb_get_device_address(target.device);
    intf.bus_number = libusb_get_bus_number(target.device);
    intf.interface_name = name;
    intf.serial_number = serial;
    intf.flags = static_cast<std::uint8_t>((dfu ? dfu_mode : 0) | select_alt);
    if (quirks & QUIRK_DFU_1_1)
        intf.functional_descriptor.bcdDFUVersion = dfu_version_1_1;
    intf.max_packet_size0 = device.bMaxPacketSize0;
    target.found.push_back(std::move(intf));
}

// Tests each alternate setting from the cheapest check to the dearest: class, numbers, then the
// texts read from the opened device.
void probe_interface(const probe_target& target, const libusb_interface& interface)
{
    const libusb_device_descriptor& device = target.device_descriptor;
    const std::uint8_t device_address = libusb_get_device_address(target.device);
    for (int a = 0; a < interface.num_altsetting; ++a) {
        const libusb_interface_descriptor& setting = interface.altsetting[a];
        if (!is_dfu_class(setting))
            continue;
        const bool dfu = in_dfu_mode(device, target.config, setting, target.functional_descriptor.bcdDFUVersion);
        // Runs before the open, so a setting ruled out by its numbers causes neither an open nor
        // an open error here.
        if (!numbers_pass_filters(target.filters, dfu, device, setting.bAlternateSetting, device_address))
            continue;

        libusb_device_handle* opened = nullptr;
        const int result = libusb_open(target.device, &opened);
        if (result != 0) {
            // The scan goes on without it; the run fails later for want of a device.
            record_error(format_text("Cannot open DFU device %04x:%04x found on devnum %i (%s)", device.idVendor,
                                     device.idProduct, device_address, libusb_error_name(result)),
                         open_failure_kind(result), result);
            // Leaves the whole interface, since its other settings sit on the same device; the
            // caller still goes on to the next interface.
            return;
        }
        usb_handle handle(opened);
        // Looked up before the strings are read, because one quirk changes how the serial number
        // is decoded.
        const std::uint16_t quirks = lookup_quirks(device.idVendor, device.idProduct, device.bcdDevice);
        char name[string_text_size];
        char serial[string_text_size];
        read_probe_text(handle.get(), setting.iInterface, false, name);
        read_probe_text(handle.get(), device.iSerialNumber, (quirks & QUIRK_RAW_SERIAL) != 0, serial);
        // The texts are in local buffers by now, so the device can be closed; the record is stored
        // with a null handle.
        handle.reset();

        if (!texts_pass_filters(target.filters, dfu, name, serial))
            continue;
        record_interface(target, setting, dfu, quirks, name, serial);
    }
}

}  // namespace

void probe_device_configurations(libusb_device* device, const libusb_device_descriptor& descriptor,
                                 const device_filters& filters, std::vector<dfu_interface>& found)
{
    for (std::uint8_t index = 0; index < descriptor.bNumConfigurations; ++index) {
        libusb_config_descriptor* read = nullptr;
        // An unreadable configuration ends the scan of this device, but records already appended
        // stay.
        if (libusb_get_config_descriptor(device, index, &read) != 0)
            return;
        const usb_config config(read);
        // Compared with the configuration's own value, not with the loop index.
        if (filter_differs(filters.filter_config, config->bConfigurationValue))
            continue;
        const std::optional<functional_descriptor_bytes> bytes = configuration_functional_descriptor(device, *config);
        if (!bytes)
            continue;
        // Runs before the vendor and product filters, so its messages can concern a device that
        // ends up without a record.
        const dfu_functional_descriptor functional_descriptor = decode_functional_descriptor(*bytes);
        const probe_target target{filters, found, device, descriptor, *config, functional_descriptor};
        for (int k = 0; k < config->bNumInterfaces; ++k) {
            // Matches the position in the configuration, counted from 0, whereas the record keeps
            // bInterfaceNumber.
            if (!filter_differs(filters.filter_interface, k))
                probe_interface(target, config->interface[k]);
        }
    }
}

void probe_usb_devices(libusb_context* context, const device_filters& filters, std::vector<dfu_interface>& found)
{
    libusb_device** listed = nullptr;
    const ssize_t count = libusb_get_device_list(context, &listed);
    // Zero devices and a libusb error both leave found unchanged. A list may have been allocated
    // even for a count of zero, so it is freed whenever the pointer is set.
    if (count <= 0) {
        if (listed != nullptr)
            libusb_free_device_list(listed, 1);
        return;
    }
    const usb_device_list devices(listed);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device* device = devices[i];
        // Checked before the descriptor is read. A device without port numbers has an empty path,
        // so a filter with any text in it rules the device out.
        if (filters.filter_path && *filters.filter_path != usb_path_text(device))
            continue;
        libusb_device_descriptor descriptor;
        // One unreadable device is skipped and the scan goes on.
        if (libusb_get_device_descriptor(device, &descriptor) != 0)
            continue;
        probe_device_configurations(device, descriptor, filters, found);
    }
}

std::string usb_path_text(libusb_device* device)
{
    std::uint8_t ports[max_port_numbers];
    const int count = libusb_get_port_numbers(device, ports, max_port_numbers);
    // Covers a device without ports as well as a libusb error, and keeps ports[0] from being read
    // unset.
    if (count <= 0)
        return {};
    // The first port follows a dash and each deeper one a dot: bus 1 with ports 2 and 4 gives
    // 1-2.4.
    std::string path = std::to_string(libusb_get_bus_number(device)) + '-' + std::to_string(ports[0]);
    for (int i = 1; i < count; ++i)
        path += '.' + std::to_string(ports[i]);
    return path;
}

int list_probed_interfaces(std::span<const dfu_interface> interfaces, bool quiet)
{
    std::vector<const libusb_device*> instruments;
    for (const dfu_interface& intf : interfaces) {
        const std::string path = usb_path_text(intf.device.get());
        const auto known = std::ranges::find(instruments, intf.device.get());
        const auto instrument = static_cast<unsigned>(known - instruments.begin());
        if (known == instruments.end())
            instruments.push_back(intf.device.get());
        hand_listing_to_hooks({intf.vendor_id, intf.product_id,
                               intf.flags & dfu_mode ? engine_device_mode::dfu : engine_device_mode::runtime,
                               path.c_str(), intf.interface_number, intf.alt_setting, intf.serial_number.c_str(),
                               instrument});
        if (quiet)
            continue;
        out_printf("Found %s: [%04x:%04x] ver=%04x, devnum=%u, cfg=%u, intf=%u, path=\"%s\", alt=%u, "
                   "name=\"%s\", serial=\"%s\"\n",
                   intf.flags & dfu_mode ? "DFU" : "Runtime", intf.vendor_id, intf.product_id,
                   intf.device_release, intf.device_address, intf.config_value, intf.interface_number,
                   path.c_str(), intf.alt_setting, intf.interface_name.c_str(),
                   intf.serial_number.c_str());
    }
    return static_cast<int>(interfaces.size());
}

bool settings_of_one_interface(std::span<const dfu_interface> interfaces)
{
    for (const dfu_interface& intf : interfaces) {
        const dfu_interface& first = interfaces.front();
        if (intf.device.get() != first.device.get() || intf.config_value != first.config_value ||
            intf.interface_number != first.interface_number)
            return false;
    }
    return true;
}

}  // namespace vornix
