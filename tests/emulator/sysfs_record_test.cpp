// The sysfs entry the bench gives a device, built without a testbed.

#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "sysfs_record.h"
#include "usb_descriptors.h"

namespace {

using emulator::sysfs_device;

// A boot loader at 1-1, address 5: interface 0 with two alternate settings, interface 1
// with one, in configuration 1; configuration 2 holds interface 0 only.
sysfs_device boot_loader()
{
    emulator::descriptor_set set;
    set.vendor = 0x0483;
    set.product = 0xDF11;
    set.release = 0x2200;
    set.usb_version = 0x0200;
    set.max_packet_size0 = 64;
    emulator::configuration first;
    first.value = 1;
    // The two configurations have different attributes and interface counts, so a test can tell
    // which one the record was built from.
    first.attributes = 0xC0;
    // Three settings but two interface numbers: the record must count interfaces, not alternate
    // settings, and so report 2.
    first.settings = {{0, 0, 0xFE, 1, 2, "", {}, {}}, {0, 1, 0xFE, 1, 2, "", {}, {}}, {1, 0, 0xFE, 1, 2, "", {}, {}}};
    emulator::configuration second;
    second.value = 2;
    second.attributes = 0xA0;
    second.settings = {{0, 0, 0xFE, 1, 2, "", {}, {}}};
    set.configurations = {first, second};

    sysfs_device device;
    device.bus = 1;
    device.ports = {1};
    device.address = 5;
    // The record works from these raw descriptor bytes, which is why a test can patch single bytes
    // after this point without touching the set.
    device.descriptors = set.all_descriptors();
    // The two numbers are the speed in Mbit/s and the count of hub ports, which come out as speed
    // and maxchild.
    device.identity = {"STMicroelectronics", "DFU in FS Mode", "TS0001", 12, 0};
    device.configuration = 1;
    return device;
}

// Returns what follows the prefix on the first line that starts with it. A line with nothing after
// the prefix gives an empty string and a missing line gives nullopt, a difference the tests rely
// on.
std::optional<std::string> line_value(const std::string& record, const std::string& prefix)
{
    std::istringstream lines(record);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    return std::nullopt;
}

// The value keeps its escaped line end: a devpath of 1 comes back as the three characters 1,
// backslash and n.
std::optional<std::string> attribute(const std::string& record, const std::string& name)
{
    return line_value(record, "A: " + name + "=");
}

TEST(SysfsRecord, BootLoaderRecordInFull)
{
    const sysfs_device device = boot_loader();
    // Order and formatting are both checked. Attribute values end in a backslash and an n, and a
    // real newline then ends the record line. Padding differs by field: the vendor is 483 in
    // PRODUCT but 0483 in idVendor, and the interface count and USB version have a leading blank.
    const std::string expected =
        "P: /devices/pci0000:00/0000:00:11.0/usb1/1-1\n"
        "N: bus/usb/001/005\n"
        "E: SUBSYSTEM=usb\n"
        "E: DEVTYPE=usb_device\n"
        "E: DEVNAME=/dev/bus/usb/001/005\n"
        "E: BUSNUM=001\n"
        "E: DEVNUM=005\n"
        "E: PRODUCT=483/df11/2200\n"
        "E: TYPE=0/0/0\n"
        "A: busnum=1\\n\n"
        "A: devnum=5\\n\n"
        "A: devpath=1\\n\n"
        "A: speed=12\\n\n"
        "A: bConfigurationValue=1\\n\n"
        "A: bNumConfigurations=2\\n\n"
        "A: bNumInterfaces= 2\\n\n"
        "A: bDeviceClass=00\\n\n"
        "A: bDeviceSubClass=00\\n\n"
        "A: bDeviceProtocol=00\\n\n"
        "A: bMaxPacketSize0=64\\n\n"
        "A: idVendor=0483\\n\n"
        "A: idProduct=df11\\n\n"
        "A: bcdDevice=2200\\n\n"
        "A: version= 2.00\\n\n"
        "A: maxchild=0\\n\n"
        "A: authorized=1\\n\n"
        "A: bmAttributes=c0\\n\n"
        "A: configuration=\\n\n"
        "A: rx_lanes=1\\n\n"
        "A: tx_lanes=1\\n\n"
        "A: manufacturer=STMicroelectronics\\n\n"
        "A: product=DFU in FS Mode\\n\n"
        "A: serial=TS0001\\n\n";
    const std::string record = emulator::sysfs_record(device);
    // Stops the test on a mismatch, because the substr after the loop throws if the record is
    // shorter than the expected text.
    ASSERT_EQ(record.substr(0, expected.size()), expected);
    std::string hex;
    // Two upper-case digits per byte, high half first, so 0xDF becomes DF.
    for (uint8_t byte : device.descriptors) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    // Comparing the entire remainder also proves that nothing follows the descriptors line.
    EXPECT_EQ(record.substr(expected.size()), "H: descriptors=" + hex + "\n");
}

TEST(SysfsRecord, AttributesFollowTheDevice)
{
    struct case_ {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*change)(sysfs_device&);
        const char* name;
        std::optional<std::string> value;  // nothing: the line is absent
    };
    // An unconfigured device keeps its configuration line with an empty value, while an empty
    // manufacturer, product or serial removes the line altogether. Bytes 2 and 3 of the device
    // descriptor hold the USB version low byte first, so 0x10, 0x01 reads as 1.10.
    const case_ cases[] = {
        {"root hub path", [](sysfs_device& d) { d.ports = {}; }, "devpath", "0\\n"},
        {"nested port path", [](sysfs_device& d) { d.ports = {1, 3}; }, "devpath", "1.3\\n"},
        {"other bus", [](sysfs_device& d) { d.bus = 3; }, "busnum", "3\\n"},
        {"unconfigured: empty value", [](sysfs_device& d) { d.configuration = 0; }, "bConfigurationValue", "\\n"},
        {"unconfigured: no interfaces", [](sysfs_device& d) { d.configuration = 0; }, "bNumInterfaces", " 0\\n"},
        {"unconfigured: default attributes", [](sysfs_device& d) { d.configuration = 0; }, "bmAttributes", "80\\n"},
        {"second configuration's interfaces", [](sysfs_device& d) { d.configuration = 2; }, "bNumInterfaces",
         " 1\\n"},
        {"second configuration's attributes", [](sysfs_device& d) { d.configuration = 2; }, "bmAttributes", "a0\\n"},
        {"USB 1.1", [](sysfs_device& d) { d.descriptors[2] = 0x10; d.descriptors[3] = 0x01; }, "version",
         " 1.10\\n"},
        {"high speed", [](sysfs_device& d) { d.identity.speed_mbps = 480; }, "speed", "480\\n"},
        {"hub ports", [](sysfs_device& d) { d.identity.hub_ports = 4; }, "maxchild", "4\\n"},
        {"backslash and newline escaped", [](sysfs_device& d) { d.identity.serial = "a\\b\nc"; }, "serial",
         "a\\\\b\\nc\\n"},
        {"no manufacturer string", [](sysfs_device& d) { d.identity.manufacturer = ""; }, "manufacturer",
         std::nullopt},
        {"no product string", [](sysfs_device& d) { d.identity.product = ""; }, "product", std::nullopt},
        {"no serial string", [](sysfs_device& d) { d.identity.serial = ""; }, "serial", std::nullopt},
    };
    for (const case_& test : cases) {
        // A fresh device for each row keeps one change from leaking into the next.
        sysfs_device device = boot_loader();
        test.change(device);
        // Both sides are optionals, so an absent line equals only nullopt and never an empty
        // value.
        EXPECT_EQ(attribute(emulator::sysfs_record(device), test.name), test.value) << test.what;
    }
}

TEST(SysfsRecord, NamesAndPathsFollowThePortChain)
{
    sysfs_device device = boot_loader();
    device.bus = 2;
    device.ports = {1, 3};
    device.address = 12;
    const std::string record = emulator::sysfs_record(device);
    // Each hub on the way adds a folder: port 3 behind port 1 of bus 2 lies at 2-1/2-1.3. The
    // controller part follows the bus as well, 12.0 here against 11.0 for bus 1.
    EXPECT_EQ(line_value(record, "P: "), "/devices/pci0000:00/0000:00:12.0/usb2/2-1/2-1.3");
    // Bus and address are padded to three digits in node names, unlike in the busnum and devnum
    // attributes.
    EXPECT_EQ(line_value(record, "N: "), "bus/usb/002/012");
    EXPECT_EQ(line_value(record, "E: DEVNAME="), "/dev/bus/usb/002/012");

    // An empty port chain means the root hub, whose name is just the bus number.
    EXPECT_EQ(emulator::port_name(2, {}), "2");
    EXPECT_EQ(emulator::port_name(2, {1, 3, 4}), "2-1.3.4");
    // The full path starts with /sys, which the P: line of the record leaves out.
    EXPECT_EQ(emulator::sysfs_path(1, {}), "/sys/devices/pci0000:00/0000:00:11.0/usb1");
    EXPECT_EQ(emulator::device_node(1, 127), "/dev/bus/usb/001/127");
}

}  // namespace
