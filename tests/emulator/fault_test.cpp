// Injected faults as a libusb client sees them.

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "bench_fixture.h"
#include "dfu_link.h"

namespace {

class Fault : public emulated_usb_test {};

// A rule with #2 hits the second matching request alone, while #2+ hits that one and those after
// it. The any#3 case expects the third GETSTATUS to fail, so requests made while opening the link
// must not count. The upload rule never fires because no upload is sent.
TEST_F(Fault, StallHitsOnlyTheCountedRequestsAndTheDeviceNeverSeesThem)
{
    struct case_ {
        const char* rule;
        std::vector<int> results;  // of four GETSTATUS requests in a row
    };
    const case_ cases[] = {
        {"stall@getstatus#2", {6, LIBUSB_ERROR_PIPE, 6, 6}},
        {"stall@getstatus#2+", {6, LIBUSB_ERROR_PIPE, LIBUSB_ERROR_PIPE, LIBUSB_ERROR_PIPE}},
        {"stall@any#3", {6, 6, LIBUSB_ERROR_PIPE, 6}},
        {"stall@upload", {6, 6, 6, 6}},
        {"short=2@getstatus#4", {6, 6, 6, 2}},
    };
    for (const case_& test : cases) {
        emulator::emulated_device& loader = add_device(std::string("tessaro,fault=") + test.rule);
        dfu_link link(0x0483, 0xDF11);
        ASSERT_TRUE(link.is_open()) << test.rule;
        std::vector<int> results;
        for (int i = 0; i < 4; ++i)
            results.push_back(link.getstatus().result);
        EXPECT_EQ(results, test.results) << test.rule;
        // A stall leaves the device in dfuIDLE: it never saw the request.
        EXPECT_NE(loader.state_text().find("dfu-state: dfuIDLE\n"), std::string::npos) << test.rule;
        // The next case uses the same ids, and the link opens the first device that matches.
        loader.unplug();
    }
}

// The first rule fires on the erase and the second on the fifth GETSTATUS. The count runs across
// the whole test, so the two requests made inside erase_page are part of it.
TEST_F(Fault, StatusMakesTheDeviceReportAnError)
{
    add_device("tessaro,fault=status=4@erase,fault=status=14@getstatus#5");
    dfu_link link(0x0483, 0xDF11);
    const dfu_link::status erase = link.erase_page(0x08000000);  // GETSTATUS 1 and 2
    EXPECT_EQ(erase.state, 10);
    EXPECT_EQ(erase.code, 4);
    // Without this the device would stay in dfuERROR, and the next two replies could not show
    // state 2 (dfuIDLE).
    ASSERT_EQ(link.clrstatus(), 0);
    EXPECT_EQ(link.getstatus().state, 2);  // 3
    EXPECT_EQ(link.getstatus().state, 2);  // 4
    const dfu_link::status reported = link.getstatus();
    EXPECT_EQ(reported.state, 10);
    EXPECT_EQ(reported.code, 14);
}

TEST_F(Fault, IgnoreAcknowledgesWhatTheDeviceNeverSeesAndPollRewritesTheTimeout)
{
    emulator::emulated_device& loader = add_device("tessaro,fault=ignore@abort,fault=poll=10000@getstatus#1");
    dfu_link link(0x0483, 0xDF11);
    const uint8_t set_address[] = {0x21, 0x00, 0x00, 0x00, 0x08};
    // Sent with dnload instead of set_address, whose wait would sleep through the rewritten
    // timeout of 10000 ms.
    ASSERT_EQ(link.dnload(0, set_address), 5);
    const dfu_link::status busy = link.getstatus();
    EXPECT_EQ(busy.state, 4);
    EXPECT_EQ(busy.poll_timeout, 10000u);
    EXPECT_EQ(link.getstatus().state, 5);
    EXPECT_EQ(link.abort(), 0);
    // Still state 5 (dfuDNLOAD-IDLE): an abort that reached the device would have returned it to
    // state 2.
    EXPECT_EQ(link.getstatus().state, 5);
    const std::vector<std::string> log = loader.log_lines();
    ASSERT_GE(log.size(), 4u);
    // The log ends with the last GETSTATUS, so the abort is second from the end and the busy reply
    // fourth.
    EXPECT_EQ(log[log.size() - 2], "abort 21 06 0000 0000 0000 - ok");
    // The reply reads as status 00, timeout 10 27 00 (0x2710, 10000 ms), state 04 and string index
    // 00.
    EXPECT_EQ(log[log.size() - 4], "getstatus a1 03 0000 0000 0006 001027000400 ok");
}

// The part answers as if it had erased or programmed, with the same states and status,
// and its flash keeps what it held; the next erase and block of the kind are done.
TEST_F(Fault, UndoneAcknowledgesAnOperationItNeverCarriesOut)
{
    // Each kind is counted separately: the first write and second erase are real, while the first
    // erase and second write are only acknowledged.
    emulator::emulated_device& loader = add_device("tessaro,fault=undone@erase#1,fault=undone@write#2");
    dfu_link link(0x0483, 0xDF11);
    const std::vector<uint8_t> block(2048, 0x5A);
    ASSERT_EQ(link.set_address(0x08000000).state, 5);
    ASSERT_EQ(link.download_block(2, block).state, 5);
    const dfu_link::status undone_erase = link.erase_page(0x08000000);
    EXPECT_EQ(undone_erase.state, 5);
    EXPECT_EQ(undone_erase.code, 0);
    // The flash begins at 0x08000000, so offset 0 in memory is the page just "erased", and it
    // still holds the pattern.
    EXPECT_TRUE(std::equal(block.begin(), block.end(), loader.memory().begin()));
    EXPECT_EQ(link.erase_page(0x08000000).state, 5);
    EXPECT_EQ(loader.memory()[0], 0xFF);
    ASSERT_EQ(link.set_address(0x08000000).state, 5);
    const dfu_link::status undone_write = link.download_block(2, block);
    EXPECT_EQ(undone_write.state, 5);
    EXPECT_EQ(undone_write.code, 0);
    // The second erase really cleared the page, so a flash of nothing but 0xFF proves that the
    // second write left no bytes behind.
    EXPECT_EQ(loader.memory(), std::vector<uint8_t>(512 * 1024, 0xFF));
}

// A read answered with other bytes than the memory holds: the reply before it again
// (stale), or one byte throughout (wrong), here only for the read that holds 0x08001000.
TEST_F(Fault, ReadsAnsweredStaleOrWrong)
{
    // Block n reads from the address pointer plus (n - 2) * 2048, so 0x08001000 is block 4, the
    // third read, stored in pages[2].
    add_device("tessaro,fault=stale@read#2,fault=wrong=0@read:0x08001000#1");
    dfu_link link(0x0483, 0xDF11);
    const std::vector<uint8_t> block(2048, 0x5A);
    ASSERT_EQ(link.set_address(0x08000000).state, 5);
    ASSERT_EQ(link.download_block(2, block).state, 5);
    // Takes the device from dfuDNLOAD-IDLE back to dfuIDLE, from where an upload can start.
    ASSERT_EQ(link.abort(), 0);
    std::vector<std::vector<uint8_t>> pages(4);
    for (uint16_t number = 0; number < 4; ++number)
        ASSERT_EQ(link.upload(static_cast<uint16_t>(number + 2), 2048, pages[number]), 2048) << number;
    EXPECT_EQ(pages[0], block);
    // This page was never programmed and would read as 0xFF, so 0x5A can only be the earlier reply
    // repeated.
    EXPECT_EQ(pages[1], block) << "the second read repeats the first";
    EXPECT_EQ(pages[2], std::vector<uint8_t>(2048, 0x00));
    // Erased flash read correctly again, which shows that both rules have stopped firing.
    EXPECT_EQ(pages[3], std::vector<uint8_t>(2048, 0xFF));
}

// With drop the request itself fails; with drop-after it succeeds and the next one finds no
// device.
TEST_F(Fault, DropTakesTheDeviceOffTheBusBeforeOrAfterAnswering)
{
    emulator::emulated_device& before = add_device("tessaro,fault=drop@getstatus#2");
    {
        dfu_link link(0x0483, 0xDF11);
        EXPECT_EQ(link.getstatus().result, 6);
        EXPECT_EQ(link.getstatus().result, LIBUSB_ERROR_NO_DEVICE);
        EXPECT_EQ(link.getstatus().result, LIBUSB_ERROR_NO_DEVICE);
    }
    EXPECT_FALSE(before.present());
    // The device logs the failed request first and its own unplug last.
    const std::vector<std::string> lines = before.log_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "getstatus a1 03 0000 0000 0006 - no-device");
    EXPECT_EQ(lines.back(), "unplug 1-1 devnum=2");

    emulator::emulated_device& after = add_device("tessaro,fault=drop-after@set-address");
    dfu_link link(0x0483, 0xDF11);
    const uint8_t set_address[] = {0x21, 0x00, 0x00, 0x00, 0x08};
    // All five bytes are acknowledged before the device disappears.
    EXPECT_EQ(link.dnload(0, set_address), 5);
    EXPECT_EQ(link.getstatus().result, LIBUSB_ERROR_NO_DEVICE);
    EXPECT_FALSE(after.present());
}

TEST_F(Fault, DelayAnswersLater)
{
    add_device("tessaro,fault=delay=150@getstatus#2");
    dfu_link link(0x0483, 0xDF11);
    EXPECT_EQ(link.getstatus().result, 6);
    // Started after the first request so that only the delayed one is timed.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link.getstatus().result, 6);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}

TEST_F(Fault, HangEndsWithTheHostTimeoutAndTheDeviceAnswersAgain)
{
    emulator::emulated_device& loader = add_device("tessaro,fault=hang@getstatus#1");
    dfu_link link(0x0483, 0xDF11);
    uint8_t reply[6];
    // Sent directly with a 100 ms timeout, since getstatus would wait the full 5000 ms of
    // request_timeout_ms.
    EXPECT_EQ(libusb_control_transfer(link.handle(), 0xA1, 3, 0, 0, reply, 6, 100), LIBUSB_ERROR_TIMEOUT);
    EXPECT_EQ(link.getstatus().result, 6);
    EXPECT_TRUE(loader.present());
}

TEST_F(Fault, StringRequestsCanBeCut)
{
    add_device("tessaro,fault=short=2@string#2");
    dfu_link link(0x0483, 0xDF11);
    unsigned char text[255];
    // Language table: two header bytes and one two-byte language id. It is string request 1, so
    // the rule cuts the next one.
    EXPECT_EQ(libusb_get_string_descriptor(link.handle(), 0, 0, text, sizeof text), 4);
    EXPECT_EQ(libusb_get_string_descriptor(link.handle(), 3, 0x0409, text, sizeof text), 2);
    // The same string uncut: two header bytes and 12 UTF-16 units of two bytes each.
    EXPECT_EQ(libusb_get_string_descriptor(link.handle(), 3, 0x0409, text, sizeof text), 26);
}

}  // namespace
