// Runs through the engine's entry inside the test process, against devices the test
// hosts: what the progress hook sees, devices left mid-transfer, block numbers past
// 0xFFFF, waiting for a device, and what a run leaves behind for the next one.

#include "bench_fixture.h"
#include "captured_streams.h"
#include "dfu_link.h"
#include "engine.h"
#include "engine_entry.h"
#include "device_waits.h"
#include "fake_device_clock.h"
#include "progress.h"
#include "run_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace vornix;

namespace {

using progress_call = std::tuple<std::string, std::uint64_t, std::uint64_t>;

std::vector<progress_call> seen_progress;

void record_progress(const char* description, std::uint64_t done, std::uint64_t total)
{
    seen_progress.emplace_back(description, done, total);
}

class RunInProcess : public emulated_usb_test {
protected:
    void SetUp() override
    {
        // The throttle skips a first call that would draw what the last drawing drew
        // within the same second; one cell is drawn by none of the calls below.
        {
            captured_streams quiet;
            show_progress("", 1, 25, {});
        }
        seen_progress.clear();
        set_progress_callback(record_progress);
    }

    void TearDown() override
    {
        set_progress_callback(nullptr);
        emulated_usb_test::TearDown();
    }

    scratch_folder folder;
};

// libusb names every device reference and handle still held when a context ends, at
// warning level; the level is read when a context starts.
class RunLeftovers : public RunInProcess {
protected:
    void SetUp() override
    {
        RunInProcess::SetUp();
        setenv("LIBUSB_DEBUG", "2", 1);
    }
    void TearDown() override
    {
        unsetenv("LIBUSB_DEBUG");
        RunInProcess::TearDown();
    }

    static bool names_leftovers(const std::string& err)
    {
        return err.find("still referenced") != std::string::npos ||
               err.find("left some devices open") != std::string::npos;
    }
};

TEST_F(RunInProcess, DownloadReportsEachBlockAgainstTheImagePlusTheBlockJustSent)
{
    emulator::emulated_device& device = add_device("dfu,transfer=16,mps0=8");
    folder.write("image.bin", pattern(40));
    const entry_result result = enter({"-D", folder.file("image.bin")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(seen_progress, (std::vector<progress_call>{{"Download", 0, 1},
                                                         {"Download", 16, 56},
                                                         {"Download", 32, 56},
                                                         {"Download", 40, 48},
                                                         {"Download", 40, 40}}));
    EXPECT_EQ(device.memory(), pattern(40));
}

// Manifestation costs a second a round; on a clock that moves only by the engine's
// waits, a part that manifests for ever is given up without the test waiting.
TEST_F(RunInProcess, APartThatManifestsForEverIsGivenUpAtTheShortestBound)
{
    emulator::emulated_device& device = add_device("dfu,transfer=16,mps0=8,manifest=endless");
    folder.write("image.bin", pattern(16));
    const fake_device_clock clock;
    const entry_result result = enter({"-D", folder.file("image.bin")});
    EXPECT_EQ(result.status, 74);
    const std::string stuck = "Device stopped answering: stuck in dfuMANIFEST during manifestation, asked for no wait "
                              "each time, still there after 10 s";
    EXPECT_EQ(engine_last_error(), stuck);
    EXPECT_EQ(engine_last_failure().kind, engine_failure_kind::device_stopped_answering);
    EXPECT_TRUE(result.err.ends_with(stuck + "\n")) << result.err;
    // Preparation, the block's busy and idle replies, then the manifestation's eleven, a
    // second apart; the block's busy reply, the first without a wait, is polled at once.
    EXPECT_EQ(device.request_count("getstatus"), 14u);
    EXPECT_EQ(clock.waits(), std::vector<std::chrono::milliseconds>(10, std::chrono::seconds(1)));
}

// Busy for ever after a block, asking for a second each time: given up after ten.
TEST_F(RunInProcess, APartBusyForEverAfterABlockIsGivenUpAfterTenOfItsWaits)
{
    emulator::emulated_device& device = add_device("dfu,transfer=16,mps0=8,fault=busy=1000@dnload");
    folder.write("image.bin", pattern(16));
    const fake_device_clock clock;
    const entry_result result = enter({"-D", folder.file("image.bin")});
    EXPECT_EQ(result.status, 74);
    EXPECT_STREQ(engine_last_error(), "Device stopped answering: stuck in dfuDNBUSY during download, asked for 1000 ms "
                                      "each time, still there after 10 s");
    EXPECT_EQ(engine_last_failure().kind, engine_failure_kind::device_stopped_answering);
    // The preparation's poll, then one a second from 0 s to 10 s.
    EXPECT_EQ(device.request_count("getstatus"), 1u + 11u);
    EXPECT_EQ(clock.waited(), std::chrono::seconds(10));
}

TEST_F(RunInProcess, DownloadOfOneTransferSize)
{
    add_device("dfu,transfer=16,mps0=8");
    folder.write("image.bin", pattern(16));
    const entry_result result = enter({"-D", folder.file("image.bin")});
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(seen_progress,
              (std::vector<progress_call>{{"Download", 0, 1}, {"Download", 16, 32}, {"Download", 16, 16}}));
    // The image has no suffix: warned about, but no error.
    EXPECT_NE(result.err.find("A valid DFU suffix will be required"), std::string::npos);
    EXPECT_STREQ(engine_last_error(), "");
}

TEST_F(RunInProcess, UploadReportsAgainstTheExpectedSizeAndEndsOnTheTotal)
{
    folder.write("image.bin", pattern(40));
    add_device("dfu,transfer=16,mps0=8,image=" + folder.file("image.bin"));
    const entry_result result = enter({"-U", folder.file("upload.bin"), "-Z", "40"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(seen_progress, (std::vector<progress_call>{
                                 {"Upload", 0, 40}, {"Upload", 16, 40}, {"Upload", 32, 40}, {"Upload", 40, 40}}));
    EXPECT_EQ(folder.read("upload.bin"), pattern(40));
}

// A transfer another program left unfinished is aborted before the run's own.
TEST_F(RunInProcess, UnfinishedTransfersAreAbortedFirst)
{
    folder.write("image.bin", pattern(40));
    for (const int left_in_state : {5, 9}) {
        SCOPED_TRACE(left_in_state);
        emulator::emulated_device& device = add_device("dfu,transfer=16,mps0=8,image=" + folder.file("image.bin"));
        {
            dfu_link link(0x1209, 0x0001);
            ASSERT_TRUE(link.is_open());
            std::vector<std::uint8_t> block;
            if (left_in_state == 5) {
                ASSERT_EQ(link.dnload(0, pattern(16)), 16);
                ASSERT_EQ(link.wait_while_busy().state, 5);
            } else {
                ASSERT_EQ(link.upload(0, 16, block), 16);
            }
        }
        const std::size_t before = device.log_lines().size();
        const std::string output = "upload-" + std::to_string(left_in_state) + ".bin";
        const entry_result result = enter({"-U", folder.file(output)});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find("Aborting previous incomplete transfer\nDetermining device status...\n"
                                  "DFU state(2) = dfuIDLE"),
                  std::string::npos)
            << result.out;
        const std::vector<std::string> lines = device.log_lines();
        const std::vector<std::string> run = wire({lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()});
        ASSERT_GE(run.size(), 4u);
        EXPECT_EQ(run[1], getstatus_line(left_in_state));
        EXPECT_EQ(run[2], "abort 21 06 0000 0000 0000 - ok");
        EXPECT_EQ(run[3], getstatus_line(2));
        EXPECT_EQ(folder.read(output), pattern(40));
        device.unplug();
    }
}

TEST_F(RunInProcess, RefusedAbortEndsTheRun)
{
    emulator::emulated_device& device = add_device("dfu,transfer=16,mps0=8,fault=stall@abort");
    {
        dfu_link link(0x1209, 0x0001);
        ASSERT_TRUE(link.is_open());
        ASSERT_EQ(link.dnload(0, pattern(16)), 16);
        ASSERT_EQ(link.wait_while_busy().state, 5);
    }
    const entry_result result = enter({"-U", folder.file("upload.bin")});
    EXPECT_EQ(result.status, 74);
    EXPECT_EQ(result.err, "can't send DFU_ABORT\n");
    EXPECT_EQ(wire(device.log_lines()).back(), "abort 21 06 0000 0000 0000 - stall");
}

// The block number is 16 bits: the 65537th request of a transfer is block 0 again.
TEST_F(RunInProcess, BlockNumberWrapsAfter0xFFFF)
{
    constexpr std::size_t block_size = 8;
    const bytes image = pattern(0x10000 * block_size + 3);
    folder.write("image.bin", image);
    emulator::emulated_device& device =
        add_device("dfu,transfer=8,mps0=8,size=1048576,image=" + folder.file("image.bin"));
    const entry_result result = enter({"-U", folder.file("upload.bin")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(folder.read("upload.bin"), image);

    std::vector<unsigned> block_numbers;
    for (const emulator::logged_request& request : device.requests()) {
        if (request.kind == "upload")
            block_numbers.push_back(request.setup.value);
    }
    ASSERT_EQ(block_numbers.size(), 0x10001u);
    EXPECT_EQ(block_numbers[0xFFFF], 0xFFFFu);
    EXPECT_EQ(block_numbers[0x10000], 0u);
}

TEST_F(RunInProcess, WaitsForADevicePluggedMidRun)
{
    folder.write("image.bin", pattern(40));
    bench();
    std::future<entry_result> run = std::async(std::launch::async, [this] {
        return enter({"-w", "-U", folder.file("upload.bin")});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(run.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    add_device("dfu,transfer=16,mps0=8,image=" + folder.file("image.bin"));
    ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const entry_result result = run.get();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.substr(0, 37), "Waiting for device, exit with ctrl-C\n");
    EXPECT_EQ(folder.read("upload.bin"), pattern(40));
}

// Whatever way a run ends, it gives back the interface, the handle, the list and the
// context, and the next run in the process finds the bus as it is.
TEST_F(RunLeftovers, EveryEndingReleasesEverythingForTheNextRun)
{
    folder.write("image.bin", pattern(40));
    add_device("dfu,transfer=16,mps0=8,fault=reply-status=3@getstatus");
    struct ending {
        const char* title;
        std::vector<std::string> arguments;
        int status;
    };
    for (const ending& given : {ending{"fatal error after the claim", {"-e"}, 74},
                                ending{"download", {"-D", folder.file("image.bin")}, 0},
                                ending{"refused output file", {"-U", folder.file("image.bin")}, 73},
                                ending{"fatal error inside an operation", {"-s", "0x08000000", "-D", folder.file("image.bin")}, 74},
                                ending{"detach of a run-time device", {"-d", "0483:5740,-", "-e"}, 0}}) {
        SCOPED_TRACE(given.title);
        if (std::string(given.title) == "detach of a run-time device")
            add_device("runtime");
        const entry_result result = enter(given.arguments);
        EXPECT_EQ(result.status, given.status) << result.err;
        EXPECT_FALSE(names_leftovers(result.err)) << result.err;
        const entry_result listing = enter({"-d", "*:*,*:*", "-l", "-q"});
        EXPECT_GE(listing.status, 1);
        EXPECT_FALSE(names_leftovers(listing.err)) << listing.err;
        if (std::string(given.title) == "detach of a run-time device") {
            // The application came back as its boot loader: the plain device and it.
            EXPECT_EQ(listing.status, 3);
        }
    }
}

}  // namespace
