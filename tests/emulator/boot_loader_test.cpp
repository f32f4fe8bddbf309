// The TessaroStation boot loader model, driven through the real libusb in-process.

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "bench_fixture.h"
#include "dfu_link.h"
#include "dfu_protocol.h"

namespace {

using emulator::state_dnbusy;
using emulator::state_dnload_idle;
using emulator::state_manifest;
using emulator::state_upload_idle;
using emulator::state_error;

class BootLoader : public emulated_usb_test {
protected:
    // The options are joined to the model name as they stand, so they must begin with a comma.
    emulator::emulated_device& plug(const std::string& options = "")
    {
        return add_device("tessaro" + options);
    }
};

// Keeps the requests marked on_wire in the order they were logged, so a test can compare the exact
// sequence without entries for other events.
std::vector<std::string> wire_lines(const emulator::emulated_device& device)
{
    std::vector<std::string> lines;
    for (const emulator::logged_request& request : device.requests())
        if (request.on_wire)
            lines.push_back(request.text());
    return lines;
}

// DNLOAD merely hands the command over; the first GETSTATUS starts it and answers dfuDNBUSY, and
// the second finds it finished.
TEST_F(BootLoader, CarriesACommandOutOnTheGetstatusThatFollowsIt)
{
    emulator::emulated_device& loader = plug();
    dfu_link link(0x0483, 0xDF11);
    ASSERT_TRUE(link.is_open());
    // 0x41 is the erase command and the page address follows with its low byte first: 00 C0 07 08
    // is 0x0807C000. The log line below shows the same five bytes.
    const uint8_t erase[] = {0x41, 0x00, 0xC0, 0x07, 0x08};
    ASSERT_EQ(link.dnload(0, erase), 5);
    const dfu_link::status first = link.getstatus();
    EXPECT_EQ(first.state, state_dnbusy);
    const dfu_link::status second = link.getstatus();
    EXPECT_EQ(second.state, state_dnload_idle);
    EXPECT_EQ(second.code, 0);
    // A GETSTATUS answer is six bytes: status, a three-byte poll timeout, state and a string
    // index. In 000000000400 the fifth byte is 04, dfuDNBUSY; in the next answer it is 05,
    // dfuDNLOAD-IDLE.
    EXPECT_EQ(wire_lines(loader), (std::vector<std::string>{
                                      "erase 21 01 0000 0000 0005 4100c00708 ok",
                                      "getstatus a1 03 0000 0000 0006 000000000400 ok",
                                      "getstatus a1 03 0000 0000 0006 000000000500 ok",
                                  }));
}

TEST_F(BootLoader, ReportsTheRealisticPollTimeouts)
{
    plug(",timing=realistic");
    dfu_link link(0x0483, 0xDF11);
    const uint8_t erase[] = {0x41, 0x00, 0x00, 0x00, 0x08};
    // Without an address the same command byte erases the whole memory, and its poll timeout is
    // 100 ms where one page reports 30.
    const uint8_t mass_erase[] = {0x41};
    ASSERT_EQ(link.dnload(0, erase), 5);
    EXPECT_EQ(link.getstatus().poll_timeout, 30u);
    // This second GETSTATUS takes the loader out of dfuDNBUSY, so that the mass erase is sent from
    // dfuDNLOAD-IDLE.
    EXPECT_EQ(link.getstatus().state, state_dnload_idle);
    ASSERT_EQ(link.dnload(0, mass_erase), 1);
    EXPECT_EQ(link.getstatus().poll_timeout, 100u);
}

TEST_F(BootLoader, AnswersOnlyWhenItsOperationIsDone)
{
    plug(",timing=realistic");
    dfu_link link(0x0483, 0xDF11);
    const uint8_t erase[] = {0x41, 0x00, 0x00, 0x00, 0x08};
    ASSERT_EQ(link.dnload(0, erase), 5);
    // The clock starts before the first GETSTATUS because that request, not the DNLOAD, begins the
    // erase. The check at the end is a lower bound, so a slow machine cannot make it fail.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link.getstatus().state, state_dnbusy);
    // Asked again at once, the busy part answers when the page is erased.
    EXPECT_EQ(link.getstatus().state, state_dnload_idle);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST_F(BootLoader, RefusesAddressesOutsideItsMemoryWithErrTarget)
{
    plug();
    dfu_link link(0x0483, 0xDF11);
    // The flash is 512 KiB, 0x08000000 to 0x0807FFFF. The first two addresses are the bytes just
    // below and just above it, the third is far away. Each refusal leaves the loader in dfuERROR,
    // so CLRSTATUS has to come before the next command.
    for (uint32_t address : {0x07FFFFFFu, 0x08080000u, 0x20000000u}) {
        const dfu_link::status set = link.set_address(address);
        EXPECT_EQ(set.state, state_error) << std::hex << address;
        EXPECT_EQ(set.code, 1) << std::hex << address;
        EXPECT_EQ(link.clrstatus(), 0);
        EXPECT_EQ(link.erase_page(address).code, 1) << std::hex << address;
        EXPECT_EQ(link.clrstatus(), 0);
    }
    // The accepted addresses are one outside the main flash and the very last byte of the flash,
    // which shows that the upper limit is not off by one.
    EXPECT_EQ(link.set_address(0x1FFFF800).code, 0);
    EXPECT_EQ(link.set_address(0x0807FFFF).code, 0);
}

TEST_F(BootLoader, UploadsTheCommandListAndMemoryAtPointerPlusBlockOffsets)
{
    emulator::emulated_device& loader = plug();
    dfu_link link(0x0483, 0xDF11);
    std::vector<uint8_t> first(1024, 0x11);
    std::vector<uint8_t> second(1024, 0x22);
    ASSERT_EQ(link.set_address(0x08010000).code, 0);
    // Data blocks count from 2: a block lands at pointer + (number - 2) * length. With 1024-byte
    // blocks, block 2 goes to 0x08010000 and block 3 to 0x08010400, which are the offsets 0x10000
    // and 0x10400 checked in the flash below.
    ASSERT_EQ(link.download_block(2, first).state, state_dnload_idle);
    ASSERT_EQ(link.download_block(3, second).state, state_dnload_idle);
    // UPLOAD is not taken in dfuDNLOAD-IDLE, so ABORT returns to dfuIDLE first. The address
    // pointer survives it: block 3 is read back from where it was written.
    ASSERT_EQ(link.abort(), 0);

    std::vector<uint8_t> data;
    // Block 0 is not memory but the list of supported commands: get commands, set address, erase
    // and read unprotect. Four bytes come back although 64 were asked for.
    EXPECT_EQ(link.upload(0, 64, data), 4);
    EXPECT_EQ(data, (std::vector<uint8_t>{0x00, 0x21, 0x41, 0x92}));
    ASSERT_EQ(link.upload(3, 1024, data), 1024);
    EXPECT_EQ(data, second);
    EXPECT_EQ(link.getstatus().state, state_upload_idle);
    const std::vector<uint8_t> flash = loader.memory();
    EXPECT_TRUE(std::equal(first.begin(), first.end(), flash.begin() + 0x10000));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), flash.begin() + 0x10400));

    // A read that runs past the end of the flash is cut there.
    ASSERT_EQ(link.abort(), 0);
    // From 0x0807FC00 to the end at 0x08080000 there are 1024 bytes, so a request for 2048 returns
    // half of that.
    ASSERT_EQ(link.set_address(0x0807FC00).code, 0);
    ASSERT_EQ(link.abort(), 0);
    EXPECT_EQ(link.upload(2, 2048, data), 1024);
}

TEST_F(BootLoader, StallsRequestsThatItsStateDoesNotTake)
{
    plug();
    dfu_link link(0x0483, 0xDF11);
    std::vector<uint8_t> data;
    // A full-length upload leaves the loader in dfuUPLOAD-IDLE, the state that the next DNLOAD
    // needs to be refused in.
    ASSERT_EQ(link.upload(2, 16, data), 16);
    const uint8_t set_address[] = {0x21, 0x00, 0x00, 0x00, 0x08};
    EXPECT_EQ(link.dnload(0, set_address), LIBUSB_ERROR_PIPE);  // DNLOAD in dfuUPLOAD-IDLE
    dfu_link::status status = link.getstatus();
    EXPECT_EQ(status.state, state_error);
    EXPECT_EQ(status.code, 15);
    // The stall has put the loader into dfuERROR with status 15, errSTALLEDPKT. Even ABORT stalls
    // there; CLRSTATUS is the way back to dfuIDLE.
    EXPECT_EQ(link.abort(), LIBUSB_ERROR_PIPE);
    EXPECT_EQ(link.clrstatus(), 0);
    EXPECT_EQ(link.getstatus().state, 2);
    EXPECT_EQ(link.clrstatus(), LIBUSB_ERROR_PIPE);  // only taken in dfuERROR
    // The stalled CLRSTATUS above was itself an error and moved the loader to dfuERROR, so the
    // same request now succeeds.
    EXPECT_EQ(link.clrstatus(), 0);
    const uint8_t unknown[] = {0x55};
    EXPECT_EQ(link.dnload(0, unknown), LIBUSB_ERROR_PIPE);
}

TEST_F(BootLoader, LeavesTheBusAfterReportingManifestation)
{
    emulator::emulated_device& loader = plug();
    dfu_link link(0x0483, 0xDF11);
    // A DNLOAD without data ends the download. The GETSTATUS after it still gets its full six
    // bytes, with dfuMANIFEST, and the one after that finds no device.
    EXPECT_EQ(link.dnload(2, {}), 0);
    const dfu_link::status manifest = link.getstatus();
    EXPECT_EQ(manifest.result, 6);
    EXPECT_EQ(manifest.state, state_manifest);
    EXPECT_EQ(link.getstatus().result, LIBUSB_ERROR_NO_DEVICE);
    EXPECT_FALSE(loader.present());
    EXPECT_EQ(loader.log_lines().back(), "unplug 1-1 devnum=2");
}

TEST_F(BootLoader, KeepsAnsweringForTheLeaveDelay)
{
    emulator::emulated_device& loader = plug(",leave-delay=60000");
    dfu_link link(0x0483, 0xDF11);
    EXPECT_EQ(link.dnload(2, {}), 0);
    EXPECT_EQ(link.getstatus().state, state_manifest);
    // With the delay set, the second GETSTATUS is still answered, where the test above already
    // gets LIBUSB_ERROR_NO_DEVICE.
    EXPECT_EQ(link.getstatus().state, state_manifest);
    EXPECT_TRUE(loader.present());
}

TEST_F(BootLoader, ComesBackAfterLeavingWhenAskedTo)
{
    emulator::emulated_device& loader = plug(",after-leave=back");
    {
        dfu_link link(0x0483, 0xDF11);
        EXPECT_EQ(link.dnload(2, {}), 0);
        EXPECT_EQ(link.getstatus().state, state_manifest);
        EXPECT_EQ(link.getstatus().result, LIBUSB_ERROR_NO_DEVICE);
    }
    EXPECT_TRUE(loader.present());
    // The loader was first plugged as device 2; coming back counts as a new plug and gives it
    // address 3, so a fresh link is opened.
    EXPECT_EQ(loader.address(), 3u);
    dfu_link again(0x0483, 0xDF11);
    EXPECT_TRUE(again.is_open());
}

TEST_F(BootLoader, ReadProtectionRefusesAccessUntilReadUnprotectWipesThePart)
{
    emulator::emulated_device& loader = plug(",protected");
    {
        dfu_link link(0x0483, 0xDF11);
        std::vector<uint8_t> data;
        EXPECT_EQ(link.upload(2, 16, data), LIBUSB_ERROR_PIPE);
        EXPECT_EQ(link.getstatus().code, 11);  // errVENDOR
        ASSERT_EQ(link.clrstatus(), 0);
        EXPECT_EQ(link.erase_page(0x08000000).code, 11);
        ASSERT_EQ(link.clrstatus(), 0);

        // 0x92 is read unprotect. Like an erase it is started by the GETSTATUS that follows, here
        // at the cost of the flash content.
        const uint8_t unprotect[] = {0x92};
        ASSERT_EQ(link.dnload(0, unprotect), 1);
        EXPECT_EQ(link.getstatus().state, state_dnbusy);
        // The part wipes itself and resets without answering again.
        EXPECT_EQ(link.getstatus().result, LIBUSB_ERROR_NO_DEVICE);
    }
    EXPECT_TRUE(loader.present());
    EXPECT_EQ(loader.address(), 3u);
    EXPECT_NE(loader.state_text().find("read-protected: no\n"), std::string::npos);
    // The old link belongs to the device that left the bus. The same upload that stalled at the
    // start now returns its 16 bytes.
    dfu_link link(0x0483, 0xDF11);
    std::vector<uint8_t> data;
    EXPECT_EQ(link.upload(2, 16, data), 16);
}

// Flash is programmed in half-words: one that is not erased takes 0000 and refuses other values.
// Here 1234 becomes 0000, and a later 0056 over 0000 fails with status 5, errCHECK_ERASED.
TEST_F(BootLoader, ProgramsZeroOverWrittenFlashButNothingElse)
{
    emulator::emulated_device& loader = plug();
    dfu_link link(0x0483, 0xDF11);
    const uint8_t first[] = {0x34, 0x12, 0xFF, 0xFF};
    const uint8_t zeros[] = {0x00, 0x00, 0x00, 0x00};
    const uint8_t other[] = {0x00, 0x00, 0x56, 0x00};
    ASSERT_EQ(link.set_address(0x08000100).code, 0);
    ASSERT_EQ(link.download_block(2, first).code, 0);
    ASSERT_EQ(link.download_block(2, zeros).code, 0);
    // This erases the page above the one under test, so the zeros at 0x08000100 stay. The pointer
    // is then set again before the refused write.
    ASSERT_EQ(link.erase_page(0x08000800).code, 0);
    ASSERT_EQ(link.set_address(0x08000100).code, 0);
    // The first half-word is 0000 and takes 0000 again; the second is 0000 and refuses 0056.
    const dfu_link::status refused = link.download_block(2, other);
    EXPECT_EQ(refused.state, state_error);
    EXPECT_EQ(refused.code, 5);
    const std::vector<uint8_t> flash = loader.memory();
    EXPECT_EQ(std::vector<uint8_t>(flash.begin() + 0x100, flash.begin() + 0x104), std::vector<uint8_t>(4, 0));
}

TEST_F(BootLoader, MassEraseClearsOnlyTheMemoryOfTheSelectedAlternateSetting)
{
    // Each alternate setting describes 128 pages of 2 KiB, which is 0x40000 bytes, so the second
    // begins at 0x08040000. The words sit on both sides of that border, in the last four bytes of
    // the lower part and the first four of the upper.
    emulator::emulated_device& loader =
        plug(",name=@Internal Flash  /0x08000000/128*02Kg,name1=@Upper Flash  /0x08040000/128*02Kg");
    dfu_link link(0x0483, 0xDF11);
    const uint8_t word[] = {0x34, 0x12, 0x78, 0x56};
    const uint8_t mass_erase[] = {0x41};
    for (const uint32_t address : {0x0803FFFCu, 0x08040000u}) {
        ASSERT_EQ(link.set_address(address).code, 0);
        ASSERT_EQ(link.download_block(2, word).code, 0);
    }
    // The memory is fetched anew on each call, so the check sees the flash as it is after the
    // erase.
    const auto holds_word = [&loader, &word](uint32_t address) {
        const std::vector<uint8_t> flash = loader.memory();
        return std::equal(std::begin(word), std::end(word), flash.begin() + (address - 0x08000000));
    };

    // ABORT leaves dfuDNLOAD-IDLE before the alternate setting is changed.
    ASSERT_EQ(link.abort(), 0);
    ASSERT_EQ(link.set_alternate(1), 0);
    ASSERT_EQ(link.dfuse_command(mass_erase).code, 0);
    EXPECT_TRUE(holds_word(0x0803FFFC));
    EXPECT_FALSE(holds_word(0x08040000));

    ASSERT_EQ(link.set_alternate(0), 0);
    ASSERT_EQ(link.dfuse_command(mass_erase).code, 0);
    EXPECT_EQ(loader.memory(), std::vector<uint8_t>(512 * 1024, 0xFF));
}

TEST_F(BootLoader, StateFileShowsTheSuccessFlag)
{
    emulator::emulated_device& loader = plug();
    dfu_link link(0x0483, 0xDF11);
    EXPECT_NE(loader.state_text().find("success-flag: absent\n"), std::string::npos);
    // The flag is 0xDEADBEEF with its low byte first, at flash offset 0x7C000.
    const uint8_t flag[] = {0xEF, 0xBE, 0xAD, 0xDE};
    ASSERT_EQ(link.set_address(0x0807C000).code, 0);
    ASSERT_EQ(link.download_block(2, flag).code, 0);
    // The whole text is compared, so a new, renamed or reordered line in the state file fails
    // here. The pointer still shows 0x0807c000: writing block 2 does not move it.
    EXPECT_EQ(loader.state_text(), "model: tessaro\npresent: yes\npath: 1-1\ndevnum: 2\ndfu-state: dfuDNLOAD-IDLE\n"
                                   "dfu-status: 0\naddress-pointer: 0x0807c000\nread-protected: no\n"
                                   "success-flag: present\n");
}

}  // namespace
