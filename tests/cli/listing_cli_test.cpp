// vornix -l against emulated devices: the real binary, the real libusb, its exit status.

#include "command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string flash = "@Internal Flash  /0x08000000/256*02Kg";
const std::string option_bytes = "@Option Bytes  /0x1FFFF800/01*016 e";
const std::string feature = "@Device Feature  /0xFFFF0000/01*004 e";
const std::string otp = "@OTP Memory  /0x1FFF7800/01*512 e";
const std::string tessaro_serial = "3478396B3532";

struct found {
    std::string mode = "DFU";
    std::string ids = "0483:df11";
    unsigned devnum = 2;
    unsigned cfg = 1;
    std::string path = "1-1";
    unsigned alt = 0;
    std::string name = flash;
    std::string serial = tessaro_serial;
};

std::string line(const found& record)
{
    return "Found " + record.mode + ": [" + record.ids + "] ver=2200, devnum=" + std::to_string(record.devnum) +
           ", cfg=" + std::to_string(record.cfg) + ", intf=0, path=\"" + record.path +
           "\", alt=" + std::to_string(record.alt) + ", name=\"" + record.name + "\", serial=\"" + record.serial +
           "\"\n";
}

std::string lines(const std::vector<found>& records)
{
    std::string text;
    for (const found& record : records)
        text += line(record);
    return text;
}

// The boot loader as plugged by default: alternate settings 0 and 1.
const std::string boot_loader = lines({{}, {.alt = 1, .name = option_bytes}});

struct listing_case {
    const char* title;
    std::vector<std::string> devices;  // runner descriptions
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err = "";
};

void PrintTo(const listing_case& given, std::ostream* out)
{
    *out << given.title;
}

class Listing : public testing::TestWithParam<listing_case> {};

TEST_P(Listing, LinesAndStatusOfTheRealBinary)
{
    const listing_case& given = GetParam();
    std::vector<std::string> command = {DFU_EMULATOR, "--timing", "zero"};
    for (const std::string& device : given.devices) {
        command.push_back("--device");
        command.push_back(device);
    }
    command.push_back("--");
    command.push_back(VORNIX_BINARY);
    command.insert(command.end(), given.arguments.begin(), given.arguments.end());
    const command_result result = run_command(command);
    EXPECT_EQ(result.status, given.status);
    EXPECT_EQ(result.out, given.out);
    EXPECT_EQ(result.err, given.err);
}

// Three devices: a run-time interface of another vendor behind a hub on bus 2, the
// boot loader with serial A, and a second boot loader with serial B.
const std::vector<std::string> three_devices = {"tessaro,serial=A", "tessaro,serial=B",
                                                "tessaro,bus=2,port=1.3,vid=1234,pid=5678,protocol=1,serial=C"};
// Behind the hub at address 2 of its bus.
const found run_time_c = {.mode = "Runtime", .ids = "1234:5678", .devnum = 3, .path = "2-1.3", .serial = "C"};
const found run_time_c1 = {.mode = "Runtime", .ids = "1234:5678", .devnum = 3, .path = "2-1.3", .alt = 1, .name = option_bytes, .serial = "C"};
const found loader_a = {.serial = "A"};
const found loader_b = {.devnum = 3, .path = "1-2", .serial = "B"};

found alt(found record, unsigned alt_setting, const std::string& name)
{
    record.alt = alt_setting;
    record.name = name;
    return record;
}

INSTANTIATE_TEST_SUITE_P(
    Filters, Listing,
    testing::Values(
        listing_case{"instrument", {}, {"-l"}, 2, boot_loader},
        listing_case{"desktop poll", {}, {"-d", "0483:df11", "-l"}, 2, boot_loader},
        listing_case{"desktop poll, quiet", {}, {"-d", "0483:df11", "-l", "-q"}, 2, ""},
        listing_case{"waiting does not wait in list mode", {}, {"-w", "-l"}, 2,
                     "Waiting for device, exit with ctrl-C\n" + boot_loader},
        listing_case{"bus order", three_devices, {"-l", "-a", "0"}, 4, lines({run_time_c, run_time_c1, loader_b, loader_a})},
        listing_case{"alternate setting filter spares run-time interfaces",
                     three_devices,
                     {"-l", "-a", "1"},
                     4,
                     lines({run_time_c, run_time_c1, alt(loader_b, 1, option_bytes), alt(loader_a, 1, option_bytes)})},
        listing_case{"alternate setting in hexadecimal", {}, {"-l", "-a", "0x1"}, 1, line({.alt = 1, .name = option_bytes})},
        listing_case{"alternate setting by name", {"tessaro,alts=4"}, {"-l", "-a", feature}, 1,
                     line({.alt = 2, .name = feature})},
        listing_case{"name matches exactly", {}, {"-l", "-a", "@Internal Flash"}, 0, ""},
        listing_case{"run-time identifiers filter run-time interfaces only",
                     {"tessaro,vid=1234,pid=5678,serial=D", "tessaro,vid=1234,pid=5678,protocol=1,serial=R"},
                     {"-l", "-d", "0483:df11", "-a", "0"},
                     1,
                     line({.ids = "1234:5678", .serial = "D"})},
        listing_case{"leading comma filters DFU mode only",
                     {"tessaro,serial=A", "tessaro,protocol=1,serial=R"},
                     {"-l", "-d", ",0483:df11", "-a", "0"},
                     1,
                     line({.devnum = 2, .serial = "A"})},
        listing_case{"DFU part none",
                     {"tessaro,serial=A", "tessaro,protocol=1,serial=R"},
                     {"-l", "-d", "0483:df11,-", "-a", "0"},
                     2,
                     lines({{.mode = "Runtime", .devnum = 3, .path = "1-2", .serial = "R"},
                            {.mode = "Runtime", .devnum = 3, .path = "1-2", .alt = 1, .name = option_bytes, .serial = "R"}})},
        listing_case{"any vendor, one product",
                     {"tessaro,vid=1234,pid=df11,protocol=1,serial=P", "tessaro,vid=1234,pid=5678,protocol=1,serial=Q"},
                     {"-l", "-d", "*:df11", "-a", "0"},
                     2,
                     lines({{.mode = "Runtime", .ids = "1234:df11", .serial = "P"},
                            {.mode = "Runtime", .ids = "1234:df11", .alt = 1, .name = option_bytes, .serial = "P"}})},
        listing_case{"DFU identifiers", three_devices, {"-l", "-d", ",0483:5678", "-a", "0"}, 0, ""},
        listing_case{"serial for both modes", three_devices, {"-l", "-S", "A", "-a", "0"}, 1, line(loader_a)},
        listing_case{"serial for DFU mode only", three_devices, {"-l", "-S", ",B", "-a", "0"}, 3,
                     lines({run_time_c, run_time_c1, loader_b})},
        listing_case{"serial per mode", three_devices, {"-l", "-S", "C,A", "-a", "0"}, 3,
                     lines({run_time_c, run_time_c1, loader_a})},
        listing_case{"path", three_devices, {"-l", "-p", "2-1.3"}, 2,
                     lines({run_time_c, run_time_c1})},
        listing_case{"path of the hub holds nothing", three_devices, {"-l", "-p", "2-1"}, 0, ""},
        // Device addresses repeat across buses.
        listing_case{"device number", three_devices, {"-l", "-n", "3", "-a", "0"}, 3,
                     lines({run_time_c, run_time_c1, loader_b})},
        listing_case{"device number of the hub", three_devices, {"-l", "-n", "2", "-a", "0"}, 1, line(loader_a)},
        listing_case{"interface index", {}, {"-l", "-i", "0", "-a", "0"}, 1, line({})},
        listing_case{"interface index without DFU interface", {}, {"-l", "-i", "1"}, 0, ""},
        listing_case{"second configuration", {"tessaro,configs=2"}, {"-l", "-a", "0"}, 1, line({.cfg = 2})},
        listing_case{"configuration by value", {"tessaro,configs=2"}, {"-l", "-c", "1"}, 0, ""},
        listing_case{"configuration 0 is any", {"tessaro,configs=2"}, {"-l", "-c", "0", "-a", "0"}, 1,
                     line({.cfg = 2})},
        listing_case{"nothing matches", three_devices, {"-l", "-d", "-:-,-"}, 0, ""},
        listing_case{"no device outside list mode", {}, {"-d", ",-", "-s", "0x08000000"}, 74, "",
                     "No DFU capable USB device available\n"}));

const std::string instrument_application =
    "Found Runtime: [0483:5740] ver=0100, devnum=2, cfg=1, intf=1, path=\"1-1\", alt=0, "
    "name=\"TessaroStation Firmware Upgrade\", serial=\"3478396B3532\"\n";

INSTANTIATE_TEST_SUITE_P(
    Models, Listing,
    testing::Values(
        listing_case{"instrument application", {"runtime"}, {"-l"}, 1, instrument_application},
        listing_case{"interface index of the DFU interface", {"runtime"}, {"-l", "-i", "1"}, 1, instrument_application},
        listing_case{"interface index of the instrument's own interface", {"runtime"}, {"-l", "-i", "0"}, 0, ""},
        // The desktop poll's identifiers filter run-time interfaces: the application is not counted.
        listing_case{"desktop poll on the application", {"runtime"}, {"-d", "0483:df11", "-l"}, 0, ""},
        listing_case{"plain DFU device", {"dfu,alts=3"}, {"-l"}, 3,
                     "Found DFU: [1209:0001] ver=0100, devnum=2, cfg=1, intf=0, path=\"1-1\", alt=0, name=\"Firmware\", serial=\"0001\"\n"
                     "Found DFU: [1209:0001] ver=0100, devnum=2, cfg=1, intf=0, path=\"1-1\", alt=1, name=\"Data\", serial=\"0001\"\n"
                     "Found DFU: [1209:0001] ver=0100, devnum=2, cfg=1, intf=0, path=\"1-1\", alt=2, name=\"Settings\", serial=\"0001\"\n"}));

INSTANTIATE_TEST_SUITE_P(
    Modes, Listing,
    testing::Values(
        listing_case{"four alternate settings in order", {"tessaro,alts=4"}, {"-l"}, 4,
                     lines({{}, {.alt = 1, .name = option_bytes}, {.alt = 2, .name = feature}, {.alt = 3, .name = otp}})},
        listing_case{"run-time protocol", {"tessaro,protocol=1"}, {"-l"}, 2,
                     lines({{.mode = "Runtime"}, {.mode = "Runtime", .alt = 1, .name = option_bytes}})},
        listing_case{"protocol 0 with DfuSe version", {"tessaro,protocol=0"}, {"-l", "-a", "0"}, 1, line({})},
        listing_case{"protocol 0 with DFU 1.1", {"tessaro,protocol=0,dfu-version=0110"}, {"-l", "-i", "0"}, 2,
                     lines({{.mode = "Runtime"}, {.mode = "Runtime", .alt = 1, .name = option_bytes}})},
        // Decided on the reported version, before the quirk makes it 1.1.
        listing_case{"protocol 0 with DfuSe version and the DFU 1.1 quirk",
                     {"tessaro,protocol=0,vid=1eaf,pid=0003,release=0200"}, {"-l", "-a", "0"}, 1,
                     "Found DFU: [1eaf:0003] ver=0200, devnum=2, cfg=1, intf=0, path=\"1-1\", alt=0, name=\"" + flash +
                         "\", serial=\"3478396B3532\"\n"},
        listing_case{"boot loader known by protocol 1", {"tessaro,protocol=1,vid=1fc9,pid=000c,dfu-version=0110"},
                     {"-l", "-a", "0"}, 1,
                     "Found DFU: [1fc9:000c] ver=2200, devnum=2, cfg=1, intf=0, path=\"1-1\", alt=0, name=\"" + flash +
                         "\", serial=\"3478396B3532\"\n"},
        listing_case{"boot loader known by vendor", {"tessaro,protocol=0,vid=0b0e,pid=1234,dfu-version=0110"},
                     {"-l", "-a", "0"}, 1,
                     "Found DFU: [0b0e:1234] ver=2200, devnum=2, cfg=1, intf=0, path=\"1-1\", alt=0, name=\"" + flash +
                         "\", serial=\"3478396B3532\"\n"}));

const std::string deduced = "Deducing device DFU version from functional descriptor length\n";
const std::string short_form = "Error obtaining DFU functional descriptor\n"
                               "Please report this as a bug!\n"
                               "Warning: Assuming DFU version 1.0\n"
                               "Warning: Transfer size can not be detected\n";

INSTANTIATE_TEST_SUITE_P(
    Descriptors, Listing,
    testing::Values(
        listing_case{"in the configuration", {"tessaro,funcdesc=configuration"}, {"-l"}, 2, boot_loader},
        listing_case{"only on request", {"tessaro,funcdesc=request"}, {"-l"}, 2, boot_loader},
        listing_case{"nowhere", {"tessaro,funcdesc=none"}, {"-l"}, 2, deduced + boot_loader,
                     "Device has DFU interface, but has no DFU functional descriptor\n"},
        // libusb itself refuses a configuration with a zero-length descriptor in it.
        listing_case{"behind a zero-length descriptor", {"tessaro,funcdesc=behind-zero"}, {"-l"}, 0, ""},
        listing_case{"7 bytes", {"tessaro,funcdesc-length=7"}, {"-l"}, 2, deduced + boot_loader},
        listing_case{"5 bytes", {"tessaro,funcdesc-length=5"}, {"-l"}, 2, short_form + boot_loader},
        listing_case{"5 bytes, quiet", {"tessaro,funcdesc-length=5"}, {"-l", "-q"}, 2, short_form},
        listing_case{"12 bytes", {"tessaro,funcdesc-length=12"}, {"-l"}, 2, boot_loader}));

INSTANTIATE_TEST_SUITE_P(
    Strings, Listing,
    testing::Values(
        listing_case{"two-byte LANGID", {"tessaro,strings=short-langid"}, {"-l", "-a", "0"}, 1,
                     line({.name = "UNKNOWN", .serial = "UNKNOWN"}),
                     "Broken LANGID string descriptor\nBroken LANGID string descriptor\n"},
        listing_case{"wrong descriptor type", {"tessaro,strings=wrong-type"}, {"-l", "-a", "1"}, 1,
                     line({.alt = 1, .name = "UNKNOWN", .serial = "UNKNOWN"}),
                     "Malformed string descriptor 5, type = 0x02\nMalformed string descriptor 3, type = 0x02\n"},
        listing_case{"declared length beyond the reply", {"tessaro,strings=long-length,serial=ABCD"},
                     {"-l", "-a", "0"}, 1, line({.serial = "ABCD"}),
                     "Patching string descriptor 4 length (was 86, received 76)\n"
                     "Patching string descriptor 3 length (was 20, received 10)\n"},
        listing_case{"text longer than one reply", {"tessaro,serial=" + std::string(200, 'x')}, {"-l", "-a", "0"}, 1,
                     line({.serial = std::string(126, 'x')})},
        listing_case{"stalled LANGID request", {"tessaro,fault=stall@string#1"}, {"-l", "-a", "0"}, 1,
                     line({.name = "UNKNOWN"}), "Failed to retrieve language identifiers\n"},
        listing_case{"stalled string request", {"tessaro,fault=stall@string#4"}, {"-l", "-a", "0"}, 1,
                     line({.serial = "UNKNOWN"}), "Failed to retrieve string descriptor 3\n"},
        listing_case{"string reply of one byte", {"tessaro,fault=short=1@string#4"}, {"-l", "-a", "0"}, 1,
                     line({.serial = "UNKNOWN"}), "String descriptor 3 too short\n"},
        listing_case{"no serial number", {"tessaro,serial="}, {"-l", "-a", "0"}, 1, line({.serial = "UNKNOWN"})},
        listing_case{"serial filter against a missing serial", {"tessaro,serial="}, {"-l", "-S", "UNKNOWN"}, 2,
                     lines({{.serial = "UNKNOWN"}, {.alt = 1, .name = option_bytes, .serial = "UNKNOWN"}})},
        listing_case{"characters beyond Latin-1", {"tessaro,serial=\u20ac\u00e9x"}, {"-l", "-a", "0"}, 1,
                     line({.serial = "?\xe9x"})},
        // The raw-serial quirk takes the UTF-16 bytes as they are, up to the first zero byte.
        listing_case{"raw serial quirk", {"tessaro,vid=28e9,pid=0189,serial=\u20ac\u00e9x"}, {"-l", "-a", "0"}, 1,
                     "Found DFU: [28e9:0189] ver=2200, devnum=2, cfg=1, intf=0, path=\"1-1\", alt=0, name=\"" + flash +
                         "\", serial=\"\xac \xe9\"\n"},
        // The raw-serial quirk on a device that sends UTF-8: the serial arrives byte for byte;
        // the interface name is still read as UTF-16.
        listing_case{"raw serial quirk with UTF-8 strings",
                     {"tessaro,vid=28e9,pid=0189,strings=raw-utf8,name=Flash,serial=\u20ac\u00e9x"},
                     {"-l", "-a", "0"}, 1,
                     "Found DFU: [28e9:0189] ver=2200, devnum=2, cfg=1, intf=0, path=\"1-1\", alt=0, "
                     "name=\"??\", serial=\"\xe2\x82\xac\xc3\xa9x\"\n"},
        // One report per interface; the next device is still probed.
        listing_case{"device that cannot be opened", {"tessaro,unopenable,interfaces=2", "tessaro,serial=B"},
                     {"-l", "-a", "0"}, 1, line({.devnum = 3, .path = "1-2", .serial = "B"}),
                     "Cannot open DFU device 0483:df11 found on devnum 2 (LIBUSB_ERROR_IO)\n"
                     "Cannot open DFU device 0483:df11 found on devnum 2 (LIBUSB_ERROR_IO)\n"},
        listing_case{"device gone before its second alternate setting is opened",
                     {"tessaro,serial=A,fault=drop-after@string#4", "tessaro,serial=B"},
                     {"-l"},
                     3,
                     lines({loader_b, alt(loader_b, 1, option_bytes), loader_a}),
                     "Cannot open DFU device 0483:df11 found on devnum 2 (LIBUSB_ERROR_NO_DEVICE)\n"}));

TEST(ListingVerbosity, ThreeVerboseOptionsSwitchOnTheLibraryLog)
{
    const command_result debug = run_command({DFU_EMULATOR, "--timing", "zero", "--", VORNIX_BINARY, "-vvv", "-l"});
    EXPECT_EQ(debug.status, 2);
    EXPECT_NE(debug.err.find("libusb: debug [libusb_get_device_list]"), std::string::npos) << debug.err;

    const command_result quieter = run_command({DFU_EMULATOR, "--timing", "zero", "--", VORNIX_BINARY, "-vv", "-l"});
    EXPECT_EQ(quieter.status, 2);
    EXPECT_EQ(quieter.err, "");
}

}  // namespace
