/*
 * Builds the text record from which umockdev presents a device in sysfs. The location helpers
 * derive the name, path and node from bus, ports and address, and sysfs_record() combines them
 * with values read straight from the raw descriptor bytes. Names, speed and hub ports come from
 * the identity instead. The same bytes are written out whole at the end, so the attributes and the
 * descriptors agree.
 */
#include "sysfs_record.h"

#include <cctype>
#include <cstdio>

#include "request_log.h"
#include "usb_descriptors.h"

namespace emulator {

namespace {

std::string sysfs_text(const std::string& value)
{
    // Escaped for an "A:" line of a umockdev record, with the newline sysfs ends it with.
    std::string text;
    for (char c : value) {
        // Backslashes are doubled so that the reader does not take them for the start of an
        // escape.
        if (c == '\\')
            text += "\\\\";
        else if (c == '\n')
            text += "\\n";
        else
            text += c;
    }
    // Adds a backslash and the letter n, not a real line break, which would end the record line
    // early. An empty value still gets it.
    return text + "\\n";
}

std::string hex_upper(const std::vector<uint8_t>& bytes)
{
    std::string text = hex_bytes(bytes);
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Takes at most two numbers, so callers join two results when they need three. Output beyond 63
// characters would be cut; the longest pattern here, the usb1 path, takes 41.
std::string format(const char* pattern, unsigned first, unsigned second = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, first, second);
    return text;
}

unsigned configuration_attributes(const std::vector<uint8_t>& descriptors, uint8_t configuration_value)
{
    // Steps from descriptor to descriptor by the length byte each starts with. The bound covers
    // the furthest byte read, offset + 7, and a length below 2 ends the walk, so a zero length
    // cannot loop forever.
    for (size_t offset = 0; offset + 7 < descriptors.size() && descriptors[offset] >= 2; offset += descriptors[offset])
        if (descriptors[offset + 1] == descriptor_configuration && descriptors[offset + 5] == configuration_value)
            return descriptors[offset + 7];
    // With no matching configuration, as when unconfigured, report plain bus power.
    return 0x80;
}

}  // namespace

std::string port_name(unsigned bus, const std::vector<unsigned>& ports)
{
    std::string name = std::to_string(bus);
    // The first port follows a dash and deeper ones a dot: bus 2 with ports 1 and 3 gives 2-1.3.
    for (size_t i = 0; i < ports.size(); ++i)
        name += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
    return name;
}

std::string sysfs_path(unsigned bus, const std::vector<unsigned>& ports)
{
    // Each bus gets its own PCI slot: bus 1 becomes 11.0, bus 2 becomes 12.0.
    std::string path = format("/sys/devices/pci0000:00/0000:00:%02x.0/usb%u", 0x10 + bus, bus);
    // Every hub on the way is a directory, so ports 1 and 3 on bus 1 add /1-1 and then /1-1.3. A
    // root hub adds nothing.
    for (size_t depth = 1; depth <= ports.size(); ++depth)
        path += "/" + port_name(bus, std::vector<unsigned>(ports.begin(), ports.begin() + depth));
    return path;
}

std::string device_node(unsigned bus, unsigned address)
{
    return format("/dev/bus/usb/%03u/%03u", bus, address);
}

std::string sysfs_record(const sysfs_device& device)
{
    const std::vector<uint8_t>& descriptors = device.descriptors;
    const device_identity& identity = device.identity;
    const uint8_t configuration = device.configuration;
    const unsigned attributes = configuration_attributes(descriptors, configuration);
    // at() throws out_of_range when the bytes are too few; offsets up to 17 are read, so a full
    // 18-byte device descriptor must come first.
    const auto byte = [&](size_t offset) { return static_cast<unsigned>(descriptors.at(offset)); };
    // Descriptor words are little-endian: bytes 83 04 give 0x0483.
    const auto word = [&](size_t offset) { return byte(offset) | byte(offset + 1) << 8; };
    const std::string bus = format("%03u", device.bus);
    const std::string address = format("%03u", device.address);
    const std::string node = device_node(device.bus, device.address);
    const std::string path = port_name(device.bus, device.ports);
    const size_t dash = path.find('-');

    // Drops "/sys", since record paths start at /devices; the node below likewise loses "/dev/".
    std::string record = "P: " + sysfs_path(device.bus, device.ports).substr(4) + "\n";
    record += "N: " + node.substr(5) + "\n";
    record += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n";
    record += "E: DEVNAME=" + node + "\n";
    record += "E: BUSNUM=" + bus + "\nE: DEVNUM=" + address + "\n";
    // These numbers have no leading zeros, so vendor 0x0483 appears as 483 here but as 0483 in
    // idVendor.
    record += format("E: PRODUCT=%x/%x", word(8), word(10)) + format("/%x\n", word(12));
    record += format("E: TYPE=%u/%u", byte(4), byte(5)) + format("/%u\n", byte(6));
    auto attribute = [&record](const std::string& name, const std::string& value) {
        record += "A: " + name + "=" + sysfs_text(value) + "\n";
    };
    attribute("busnum", std::to_string(device.bus));
    attribute("devnum", std::to_string(device.address));
    // A root hub's name has no dash and its devpath is 0; 2-1.3 gives 1.3.
    attribute("devpath", dash == std::string::npos ? "0" : path.substr(dash + 1));
    attribute("speed", std::to_string(identity.speed_mbps));
    // An unconfigured device shows an empty value rather than 0.
    attribute("bConfigurationValue", configuration == 0 ? "" : std::to_string(configuration));
    attribute("bNumConfigurations", std::to_string(byte(17)));
    attribute("bNumInterfaces", format("%2u", static_cast<unsigned>(interfaces_of(descriptors, configuration).size())));
    attribute("bDeviceClass", format("%02x", byte(4)));
    attribute("bDeviceSubClass", format("%02x", byte(5)));
    attribute("bDeviceProtocol", format("%02x", byte(6)));
    attribute("bMaxPacketSize0", std::to_string(byte(7)));
    attribute("idVendor", format("%04x", word(8)));
    attribute("idProduct", format("%04x", word(10)));
    attribute("bcdDevice", format("%04x", word(12)));
    // The version is binary-coded decimal padded to two places before the point: 0x0200 gives "
    // 2.00".
    attribute("version", format("%2x.", word(2) >> 8) + format("%02x", word(2) & 0xFF));
    attribute("maxchild", std::to_string(identity.hub_ports));
    attribute("authorized", "1");
    attribute("bmAttributes", format("%02x", attributes));
    attribute("configuration", "");
    attribute("rx_lanes", "1");
    attribute("tx_lanes", "1");
    // A missing string leaves the attribute out altogether instead of showing it empty.
    if (!identity.manufacturer.empty())
        attribute("manufacturer", identity.manufacturer);
    if (!identity.product.empty())
        attribute("product", identity.product);
    if (!identity.serial.empty())
        attribute("serial", identity.serial);
    record += "H: descriptors=" + hex_upper(descriptors) + "\n";
    return record;
}

}  // namespace emulator
