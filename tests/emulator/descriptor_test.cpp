// Descriptor variations for device probing, as libusb reads them.

#include <gtest/gtest.h>

#include "bench_fixture.h"
#include "dfu_link.h"

namespace {

// Tests look at a device from two sides: read_configuration shows what libusb's parser makes of
// the configuration, request_descriptor the bytes that answer one GET_DESCRIPTOR. Both borrow the
// context or handle of a dfu_link, so the device must be plugged in with add_device before the
// link is made.
class Descriptors : public emulated_usb_test {
protected:
    // The config descriptor of the first 0483:df11 device, parsed by libusb.
    struct parsed {
        // Result of reading the configuration descriptor. It also stays 0 when no device has the
        // ids, and then the vectors are empty.
        int result = 0;
        std::vector<uint8_t> configuration_extra;
        std::vector<std::vector<uint8_t>> setting_extras;  // per alternate setting of interface 0
        std::vector<uint8_t> protocols;
    };

    // The index counts configurations from 0 and is not the configuration's own value: index 1 is
    // the second one. On a failed read the vectors stay empty and result holds the libusb error.
    parsed read_configuration(libusb_context* context, uint8_t index = 0)
    {
        parsed result;
        libusb_device** list = nullptr;
        const ssize_t total = libusb_get_device_list(context, &list);
        for (ssize_t i = 0; i < total; ++i) {
            libusb_device_descriptor device{};
            libusb_get_device_descriptor(list[i], &device);
            if (device.idVendor != 0x0483 || device.idProduct != 0xDF11)
                continue;
            libusb_config_descriptor* config = nullptr;
            result.result = libusb_get_config_descriptor(list[i], index, &config);
            if (result.result != 0)
                break;
            // Descriptors that libusb does not interpret are handed over as raw extra bytes. They
            // belong to config, so they are copied before it is freed.
            result.configuration_extra.assign(config->extra, config->extra + config->extra_length);
            // With interfaces=2 the last interface is the second DFU interface; with a single
            // interface it is interface 0.
            const libusb_interface& interface = config->interface[config->bNumInterfaces - 1];
            for (int alternate = 0; alternate < interface.num_altsetting; ++alternate) {
                const libusb_interface_descriptor& setting = interface.altsetting[alternate];
                result.setting_extras.emplace_back(setting.extra, setting.extra + setting.extra_length);
                result.protocols.push_back(setting.bInterfaceProtocol);
            }
            libusb_free_config_descriptor(config);
        }
        // The 1 also drops the list's reference to each device. A device that a dfu_link has open
        // stays valid, because the open handle holds its own reference.
        libusb_free_device_list(list, 1);
        return result;
    }

    // The high byte of value is the descriptor type and the low byte its number: 0x0303 asks for
    // string 3, 0x2100 for the functional descriptor. For strings, index carries the language,
    // 0x0409 in these tests. A failure comes back as a single byte holding the negated error, so
    // one comparison covers both outcomes.
    static std::vector<uint8_t> request_descriptor(libusb_device_handle* handle, uint16_t value, uint16_t index = 0)
    {
        // A descriptor gives its length in one byte, so 255 bytes hold the longest one.
        std::vector<uint8_t> data(255);
        const int result = libusb_control_transfer(handle, 0x80, 6, value, index, data.data(), 255, 1000);
        data.resize(result > 0 ? static_cast<size_t>(result) : 0);
        if (result < 0)
            data = {static_cast<uint8_t>(-result)};  // marks the error for the comparison
        return data;
    }
};

// Multi-byte fields are little-endian: 0x00, 0x08 is a transfer size of 0x0800 = 2048 bytes, and
// 0x1A, 0x01 is DFU version 0x011A. The length variations below start from these nine bytes.
const std::vector<uint8_t> functional = {9, 0x21, 0x0B, 0xFF, 0x00, 0x00, 0x08, 0x1A, 0x01};
// What request_descriptor returns for a stalled request: LIBUSB_ERROR_PIPE is -9, so the vector is
// {9}.
const std::vector<uint8_t> stalled = {static_cast<uint8_t>(-LIBUSB_ERROR_PIPE)};

// By default the functional descriptor follows the last of the two alternate settings and is part
// of the configuration. Asking for it by its own type stalls.
TEST_F(Descriptors, FunctionalDescriptorSitsWhereTheDescriptionPutsIt)
{
    add_device("tessaro");
    dfu_link link(0x0483, 0xDF11);
    const parsed standard = read_configuration(link.context());
    ASSERT_EQ(standard.result, 0);
    EXPECT_TRUE(standard.configuration_extra.empty());
    ASSERT_EQ(standard.setting_extras.size(), 2u);
    EXPECT_TRUE(standard.setting_extras[0].empty());
    EXPECT_EQ(standard.setting_extras[1], functional);
    EXPECT_EQ(request_descriptor(link.handle(), 0x2100), stalled);
}

TEST_F(Descriptors, FunctionalDescriptorInTheConfigurationOrOnlyOnRequest)
{
    struct case_ {
        const char* options;
        std::vector<uint8_t> configuration_extra;
        std::vector<uint8_t> last_setting_extra;
        std::vector<uint8_t> on_request;
    };
    // A length option changes the first byte as well as the size: 7 drops the version, 5 also
    // drops the transfer size, and 12 appends three zero bytes.
    const case_ cases[] = {
        {"funcdesc=configuration", functional, {}, stalled},
        {"funcdesc=request", {}, {}, functional},
        {"funcdesc=none", {}, {}, stalled},
        {"funcdesc-length=7", {}, {7, 0x21, 0x0B, 0xFF, 0x00, 0x00, 0x08}, stalled},
        {"funcdesc-length=5", {}, {5, 0x21, 0x0B, 0xFF, 0x00}, stalled},
        {"funcdesc-length=12", {}, {12, 0x21, 0x0B, 0xFF, 0x00, 0x00, 0x08, 0x1A, 0x01, 0, 0, 0}, stalled},
    };
    for (const case_& test : cases) {
        emulator::emulated_device& device = add_device(std::string("tessaro,") + test.options);
        {
            // The inner block closes the handle and the context before the device is unplugged.
            dfu_link link(0x0483, 0xDF11);
            const parsed result = read_configuration(link.context());
            ASSERT_EQ(result.result, 0) << test.options;
            EXPECT_EQ(result.configuration_extra, test.configuration_extra) << test.options;
            EXPECT_EQ(result.setting_extras.back(), test.last_setting_extra) << test.options;
            EXPECT_EQ(request_descriptor(link.handle(), 0x2100), test.on_request) << test.options;
        }
        // Both dfu_link and read_configuration find the device by its ids, so each case has to
        // leave the bus before the next one is added.
        device.unplug();
    }
}

// A parser steps from one descriptor to the next by the length byte, and a zero would not move it
// on. The test checks that libusb reports an error, not which one.
TEST_F(Descriptors, LibusbRefusesAConfigurationWithAZeroLengthDescriptor)
{
    add_device("tessaro,funcdesc=behind-zero");
    dfu_link link(0x0483, 0xDF11);
    EXPECT_LT(read_configuration(link.context()).result, 0);
}

// The first configuration has one setting on its last interface; the four alternate settings
// appear under index 1, each with the requested protocol 0.
TEST_F(Descriptors, SecondConfigurationHoldsTheDfuInterface)
{
    add_device("tessaro,configs=2,alts=4,protocol=0");
    dfu_link link(0x0483, 0xDF11);
    const parsed first = read_configuration(link.context(), 0);
    ASSERT_EQ(first.result, 0);
    EXPECT_EQ(first.setting_extras.size(), 1u);
    const parsed second = read_configuration(link.context(), 1);
    ASSERT_EQ(second.result, 0);
    EXPECT_EQ(second.protocols, (std::vector<uint8_t>{0, 0, 0, 0}));
    unsigned char name[255];
    const int length = libusb_get_string_descriptor_ascii(link.handle(), 8, name, sizeof name);
    // A negative length is an error code. Clamping it to 0 turns a failed read into an empty
    // string, which fails the comparison instead of giving a huge size.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), static_cast<size_t>(std::max(length, 0))),
              "@OTP Memory  /0x1FFF7800/01*512 e");
}

// The three string faults apply together. The language list is a bare two-byte header without a
// language. The serial number claims type 2 instead of 3 and a length of 16, while 6 bytes arrive:
// the header and two UTF-16 units.
TEST_F(Descriptors, BrokenStringDescriptors)
{
    add_device("tessaro,serial=AB,strings=short-langid,strings=wrong-type,strings=long-length");
    dfu_link link(0x0483, 0xDF11);
    EXPECT_EQ(request_descriptor(link.handle(), 0x0300), (std::vector<uint8_t>{2, 3}));
    EXPECT_EQ(request_descriptor(link.handle(), 0x0303, 0x0409),
              (std::vector<uint8_t>{16, 2, 'A', 0, 'B', 0}));
}

// The serial number has six characters, so its length is 2 + 6 * 2 = 14; the euro sign, U+20AC,
// arrives as 0xAC, 0x20. The 200-character name is cut to 126 units, 2 + 126 * 2 = 254 bytes,
// since one more unit would need 256 and overflow the length byte.
TEST_F(Descriptors, StringsAreUtf16AndCutTo126CodeUnits)
{
    add_device("tessaro,serial=Caf\xC3\xA9 \xE2\x82\xAC,name=" + std::string(200, 'x'));
    dfu_link link(0x0483, 0xDF11);
    EXPECT_EQ(request_descriptor(link.handle(), 0x0303, 0x0409),
              (std::vector<uint8_t>{14, 3, 'C', 0, 'a', 0, 'f', 0, 0xE9, 0, ' ', 0, 0xAC, 0x20}));
    const std::vector<uint8_t> name = request_descriptor(link.handle(), 0x0304, 0x0409);
    ASSERT_EQ(name.size(), 254u);
    EXPECT_EQ(name[0], 254);
}

// Here each byte of the text counts once: the accented letter takes two, which makes 2 + 5 = 7.
// The name is cut to 253 bytes, so that the header brings it to exactly 255. The language list
// keeps its normal form.
TEST_F(Descriptors, RawUtf8StringsCarryTheirBytesCutTo253)
{
    add_device("tessaro,strings=raw-utf8,serial=Caf\xC3\xA9,name=" + std::string(300, 'x'));
    dfu_link link(0x0483, 0xDF11);
    EXPECT_EQ(request_descriptor(link.handle(), 0x0300), (std::vector<uint8_t>{4, 3, 0x09, 0x04}));
    EXPECT_EQ(request_descriptor(link.handle(), 0x0303, 0x0409),
              (std::vector<uint8_t>{7, 3, 'C', 'a', 'f', 0xC3, 0xA9}));
    const std::vector<uint8_t> name = request_descriptor(link.handle(), 0x0304, 0x0409);
    ASSERT_EQ(name.size(), 255u);
    EXPECT_EQ(name[0], 255);
}

// Both DFU interfaces carry the alternate settings and answer class requests.
TEST_F(Descriptors, SecondDfuInterfaceFollowsTheFirst)
{
    add_device("tessaro,interfaces=2");
    // The third argument claims interface 1, and the link's class requests and set_alternate then
    // address that interface.
    dfu_link link(0x0483, 0xDF11, 1);
    ASSERT_TRUE(link.is_open());
    const parsed config = read_configuration(link.context());
    ASSERT_EQ(config.result, 0);
    EXPECT_EQ(config.setting_extras.size(), 2u);
    EXPECT_EQ(config.setting_extras.back(), functional);
    EXPECT_EQ(link.getstatus().state, 2);
    EXPECT_EQ(link.set_alternate(1), 0);
}

// The port path 1.3 means port 3 of a hub on port 1, so libusb must report two port numbers and a
// parent of the hub class. The ids in the description are hexadecimal.
TEST_F(Descriptors, IdsAndThePortPathBehindAHub)
{
    add_device("tessaro,bus=2,port=1.3,vid=1d50,pid=5117,release=0200,mps0=8");
    libusb_context* context = nullptr;
    ASSERT_EQ(libusb_init(&context), 0);
    libusb_device** list = nullptr;
    const ssize_t total = libusb_get_device_list(context, &list);
    // Without this flag the test would pass when the device is missing, because the checks in the
    // loop would not run.
    bool found = false;
    for (ssize_t i = 0; i < total; ++i) {
        libusb_device_descriptor device{};
        libusb_get_device_descriptor(list[i], &device);
        if (device.idVendor != 0x1D50)
            continue;
        found = true;
        EXPECT_EQ(device.idProduct, 0x5117);
        EXPECT_EQ(device.bcdDevice, 0x0200);
        EXPECT_EQ(device.bMaxPacketSize0, 8);
        EXPECT_EQ(libusb_get_bus_number(list[i]), 2);
        uint8_t ports[8];
        ASSERT_EQ(libusb_get_port_numbers(list[i], ports, 8), 2);
        EXPECT_EQ(ports[0], 1);
        EXPECT_EQ(ports[1], 3);
        // libusb guarantees the parent pointer only while the device list is held, so the hub is
        // examined before the list is freed.
        libusb_device* hub = libusb_get_parent(list[i]);
        ASSERT_NE(hub, nullptr);
        libusb_device_descriptor hub_descriptor{};
        libusb_get_device_descriptor(hub, &hub_descriptor);
        EXPECT_EQ(hub_descriptor.bDeviceClass, LIBUSB_CLASS_HUB);
    }
    libusb_free_device_list(list, 1);
    libusb_exit(context);
    EXPECT_TRUE(found);
}

}  // namespace
