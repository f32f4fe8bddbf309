// Parts that never finish: busy for good, stuck in dfuERROR, stuck in manifestation or
// back in dfuIDLE where a host waits for dfuMANIFEST. Every loop here is bounded by a
// count, so a part that does finish fails the test instead of hanging it.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench_fixture.h"
#include "dfu_link.h"
#include "dfu_protocol.h"

namespace {

using emulator::state_idle;
using emulator::state_dnbusy;
using emulator::state_dnload_sync;
using emulator::state_dnload_idle;
using emulator::state_manifest_sync;
using emulator::state_manifest;
using emulator::state_error;

constexpr int polls = 40;

class EndlessDevice : public emulated_usb_test {};

struct ids {
    uint16_t vendor;
    uint16_t product;
};

// Matches the prefix only: "dfu,manifest=sync" gives 1209:0001, while a description starting with
// "tessaro" gives 0483:DF11.
ids ids_of(const std::string& description)
{
    return description.rfind("dfu", 0) == 0 ? ids{0x1209, 0x0001} : ids{0x0483, 0xDF11};
}

// Reads the state with GETSTATE, which in DFU does not move the device to another state as
// GETSTATUS can. Returns the state byte, or libusb's negative error.
int getstate(dfu_link& link)
{
    uint8_t state = 0xFF;
    const int result = libusb_control_transfer(link.handle(), 0xA1, 5, 0, 0, &state, 1, request_timeout_ms);
    return result == 1 ? state : result;
}

// bmAttributes of the functional descriptor behind the last alternate setting.
int dfu_attributes(dfu_link& link)
{
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(libusb_get_device(link.handle()), &config) != 0)
        return -1;
    const libusb_interface& interface = config->interface[0];
    const libusb_interface_descriptor& last = interface.altsetting[interface.num_altsetting - 1];
    // Byte 2 follows the descriptor's length and type bytes, hence the check for at least three
    // bytes.
    const int attributes = last.extra_length >= 3 ? last.extra[2] : -1;
    // The extra bytes belong to config, so the attribute is copied out before this call frees
    // them.
    libusb_free_config_descriptor(config);
    return attributes;
}

// Each case triggers its rule once, then polls 40 times and expects the same state and poll
// timeout in every reply. It calls getstatus directly because wait_while_busy would not return
// while the part stays busy.
TEST_F(EndlessDevice, BusyOrSyncRuleOnACommandOrBlockKeepsEveryLaterGetstatusInItsState)
{
    const uint8_t erase[] = {0x41, 0x00, 0x00, 0x00, 0x08};
    const std::vector<uint8_t> block(64, 0x5A);
    struct case_ {
        const char* description;
        std::function<int(dfu_link&)> trigger;  // the request the rule fires on, if not a GETSTATUS
        uint8_t state;                           // in every later reply
        uint32_t poll_timeout;                   // in every later reply
    };
    // The value after busy= or sync= is the poll timeout expected in the replies. 16777215 is
    // 0xFFFFFF, the largest number the three-byte field can hold. The case without a trigger
    // starts at the second GETSTATUS, which is the first one in the polling loop.
    const case_ cases[] = {
        {"tessaro,fault=busy=0@erase", [&](dfu_link& link) { return link.dnload(0, erase); }, state_dnbusy, 0},
        // The part itself asks for 30 ms after a page erase; the rule says 0.
        {"tessaro,timing=realistic,fault=busy=0@erase", [&](dfu_link& link) { return link.dnload(0, erase); },
         state_dnbusy, 0},
        {"tessaro,fault=busy=250@write", [&](dfu_link& link) { return link.dnload(2, block); }, state_dnbusy, 250},
        {"dfu,fault=busy=16777215@dnload", [&](dfu_link& link) { return link.dnload(0, block); }, state_dnbusy,
         16777215},
        {"tessaro,fault=busy=7@getstatus#2+", nullptr, state_dnbusy, 7},
        {"tessaro,fault=sync=100@write", [&](dfu_link& link) { return link.dnload(2, block); }, state_dnload_sync, 100},
        // Without a value the part's own poll timeout stays: none, on zero timing.
        {"tessaro,fault=sync@erase", [&](dfu_link& link) { return link.dnload(0, erase); }, state_dnload_sync, 0},
    };
    for (const case_& test : cases) {
        emulator::emulated_device& device = add_device(test.description);
        const ids id = ids_of(test.description);
        dfu_link link(id.vendor, id.product);
        ASSERT_TRUE(link.is_open()) << test.description;
        // This is GETSTATUS number 1 for the device, so the rule with #2+ must not touch it.
        EXPECT_EQ(link.getstatus().state, state_idle) << test.description;  // not busy before
        if (test.trigger) {
            ASSERT_GE(test.trigger(link), 0) << test.description;
        }
        int kept_replies = 0;
        for (int poll = 0; poll < polls; ++poll) {
            const dfu_link::status status = link.getstatus();
            // The result is compared too, because a failed transfer leaves state and poll_timeout
            // at 0 and could otherwise pass for a timeout of 0.
            if (status.result == 6 && status.state == test.state && status.poll_timeout == test.poll_timeout)
                ++kept_replies;
        }
        EXPECT_EQ(kept_replies, polls) << test.description;
        // The extra request is the idle check before the trigger, 41 in total.
        EXPECT_EQ(device.request_count("getstatus"), static_cast<size_t>(polls + 1)) << test.description;
        // Cases share vendor and product ids and the link opens the first match, so the old device
        // has to go before the next is added.
        device.unplug();
    }
}

// GETSTATUS is made to report error 10 while CLRSTATUS is acknowledged without effect, so a host
// that clears and retries makes no progress.
TEST_F(EndlessDevice, ClearStatusThatIsIgnoredLeavesThePartInDfuError)
{
    for (const char* model : {"tessaro", "dfu"}) {
        const std::string description = std::string(model) + ",fault=status=10@getstatus,fault=ignore@clrstatus#1+";
        emulator::emulated_device& device = add_device(description);
        const ids id = ids_of(description);
        dfu_link link(id.vendor, id.product);
        ASSERT_TRUE(link.is_open()) << model;
        int still_failing = 0;
        for (int attempt = 0; attempt < polls; ++attempt) {
            const dfu_link::status status = link.getstatus();
            if (status.state == state_error && status.code == 10)
                ++still_failing;
            // The request succeeds on the bus even though the device ignores it; only the next
            // GETSTATUS shows that the error is still there.
            EXPECT_EQ(link.clrstatus(), 0) << model;
        }
        EXPECT_EQ(still_failing, polls) << model;
        EXPECT_EQ(device.request_count("clrstatus"), static_cast<size_t>(polls)) << model;
        // Checks the device's own record as well, to show that the error is held in its state and
        // not just written into the replies.
        EXPECT_NE(device.state_text().find("dfu-state: dfuERROR\ndfu-status: 10\n"), std::string::npos) << model;
        device.unplug();
    }
}

// After the zero-length DNLOAD: the states that GETSTATUS reports, one after the other,
// and those that it then keeps reporting.
TEST_F(EndlessDevice, ManifestationStatesAfterTheZeroLengthDownload)
{
    struct case_ {
        const char* description;
        std::vector<uint8_t> first;  // the first replies
        uint8_t then;                // every later reply
        bool tolerant;               // bitManifestationTolerant
    };
    const case_ cases[] = {
        {"dfu,manifest=sync", {state_manifest_sync, state_manifest}, state_idle, true},
        {"dfu,manifest=endless", {}, state_manifest, false},
        {"tessaro,after-leave=manifest", {}, state_manifest, false},
        {"tessaro,after-leave=idle", {}, state_idle, true},
    };
    const std::vector<uint8_t> block(16, 0xA5);
    for (const case_& test : cases) {
        emulator::emulated_device& device = add_device(test.description);
        const ids id = ids_of(test.description);
        // Taken before the download so that a later re-enumeration would show up as a changed
        // address.
        const unsigned address = device.address();
        dfu_link link(id.vendor, id.product);
        ASSERT_TRUE(link.is_open()) << test.description;
        EXPECT_EQ((dfu_attributes(link) & emulator::dfu_manifestation_tolerant) != 0, test.tolerant) << test.description;
        // Plain DFU numbers its data blocks from 0. DfuSe keeps block 0 for commands and starts
        // data at 2, so the two kinds need different block numbers here and in the zero-length
        // request below.
        const bool plain = id.vendor == 0x1209;
        ASSERT_EQ(link.download_block(plain ? 0 : 2, block).state, state_dnload_idle) << test.description;
        // The zero-length DNLOAD ends the download. It returns 0 because no data bytes are sent,
        // and the GETSTATUS requests that follow drive the manifestation.
        ASSERT_EQ(link.dnload(plain ? 1 : 2, {}), 0) << test.description;

        std::vector<uint8_t> replies;
        for (int poll = 0; poll < polls; ++poll)
            replies.push_back(link.getstatus().state);
        std::vector<uint8_t> expected = test.first;
        // Pads the listed replies to 40 with the final state: two first replies are followed by 38
        // times dfuIDLE, and an empty list becomes 40 times the same state.
        expected.resize(polls, test.then);
        EXPECT_EQ(replies, expected) << test.description;
        EXPECT_EQ(getstate(link), test.then) << test.description;
        // The part never left the bus.
        EXPECT_TRUE(device.present()) << test.description;
        EXPECT_EQ(device.address(), address) << test.description;
        device.unplug();
    }
}

// The same link is used after the reset, so the test also requires the handle to stay valid and
// the device to answer in dfuIDLE.
TEST_F(EndlessDevice, BusResetEndsAnEndlessManifestation)
{
    add_device("dfu,manifest=endless");
    dfu_link link(0x1209, 0x0001);
    const uint8_t block[] = {1, 2, 3};
    ASSERT_EQ(link.download_block(0, block).state, state_dnload_idle);
    ASSERT_EQ(link.dnload(1, {}), 0);
    EXPECT_EQ(link.getstatus().state, state_manifest);
    EXPECT_EQ(link.reset(), 0);
    EXPECT_EQ(link.getstatus().state, state_idle);
}

}  // namespace
