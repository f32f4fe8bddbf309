// What engine_last_failure() tells the caller of a run, through the engine's entry inside
// the test process: why the run failed, the libusb error behind it and whether the run
// had already erased or written the part when it failed, which decides whether the
// instrument may be left without a working firmware.

#include "bench_fixture.h"
#include "dfuse_mode_cases.h"
#include "engine.h"
#include "engine_entry.h"
#include "flash_model.h"
#include "scratch_folder.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct failure_case {
    const char* title;
    // Devices to plug; OLD in one stands for the older firmware in the flash.
    std::vector<std::string> devices;
    // IMAGE stands for a raw image, BROKEN for a file whose suffix says DfuSe but whose
    // contents are no DfuSe container.
    std::vector<std::string> arguments;
    int status;
    engine_failure_kind kind;
    int libusb_code;
    std::string libusb_name;
    bool device_changed;
};

void PrintTo(const failure_case& given, std::ostream* out)
{
    *out << given.title;
}

const std::string loader = "tessaro,image=OLD";
const std::vector<std::string> raw_download = with_instrument({"-s", "0x08000000", "-D", "IMAGE"});

std::vector<failure_case> failure_cases()
{
    using enum engine_failure_kind;
    return {
        {"NoDevice", {}, raw_download, 74, no_device, 0, "", false},
        {"TwoDevices", {loader, loader}, raw_download, 74, several_devices, 0, "", false},
        // The bench runs as root, so a refused permission (LIBUSB_ERROR_ACCESS) cannot be
        // shown; a node that cannot be opened at all stands for the open failures.
        {"DeviceThatCannotBeOpened", {loader + ",unopenable"}, raw_download, 74, device_unopenable, -1,
         "LIBUSB_ERROR_IO", false},
        {"MissingFile", {loader}, with_instrument({"-s", "0x08000000", "-D", "/nonexistent/image.bin"}), 66, file, 0,
         "", false},
        {"FileContentsRefused", {loader}, with_instrument({"-D", "BROKEN"}), 65, file, 0, "", false},
        {"RefusedBeforeAnyErase", {loader},
         with_instrument({"-s", "0x08000000:reverse-erase:mass-erase:force", "-D", "IMAGE"}), 64, other, 0, "", false},
        // The pages are erased; the first block's DNLOAD stalls.
        {"StallDuringTheDownloadAfterErasing", {loader + ",fault=stall@write"}, raw_download, 74, other, -9,
         "LIBUSB_ERROR_PIPE", true},
        // A plain DFU part: the first block is sent, its status request stalls for good.
        {"StallAfterAPlainBlock", {"dfu,fault=stall@getstatus#2+"}, {"-d", "1209:0001", "-D", "IMAGE"}, 74, other, -9,
         "LIBUSB_ERROR_PIPE", true},
        {"Success", {loader}, raw_download, 0, none, 0, "", true},
    };
}

class FailureReportBench : public emulated_usb_test {
protected:
    void SetUp() override { reset_process_settings(); }
    void TearDown() override
    {
        reset_process_settings();
        emulated_usb_test::TearDown();
    }
};

class FailureReport : public FailureReportBench, public testing::WithParamInterface<failure_case> {};

TEST_P(FailureReport, NamesTheCauseAndWhetherThePartWasChanged)
{
    const failure_case& given = GetParam();
    const scratch_folder files;
    const std::string old_firmware = files.write("older.bin", older_firmware());
    for (std::string device : given.devices) {
        if (const std::size_t at = device.find("OLD"); at != std::string::npos)
            device.replace(at, 3, old_firmware);
        add_device(device);
    }
    std::vector<std::string> arguments = given.arguments;
    for (std::string& argument : arguments)
        if (argument == "IMAGE")
            argument = files.write("image.bin", pattern(3000));
        else if (argument == "BROKEN")
            argument = files.write("broken.dfu", with_suffix(pattern(400), 0x0483, 0xDF11, 0x011A));

    const entry_result result = enter(arguments);
    EXPECT_EQ(result.status, given.status) << result.err;
    const engine_failure failure = engine_last_failure();
    EXPECT_EQ(failure.kind, given.kind) << result.err;
    EXPECT_EQ(failure.libusb_code, given.libusb_code) << result.err;
    EXPECT_EQ(failure.libusb_name, given.libusb_name) << result.err;
    EXPECT_EQ(failure.device_changed, given.device_changed) << result.err;
    // No part here answers with an error status: the cause is the error itself.
    EXPECT_STREQ(failure.cause, engine_last_error());
    EXPECT_EQ(engine_last_failure_kind(), given.kind);
}

INSTANTIATE_TEST_SUITE_P(Runs, FailureReport, testing::ValuesIn(failure_cases()),
                         [](const testing::TestParamInfo<failure_case>& named) { return std::string(named.param.title); });

// A part that answers a request of the update with an error status: the cause is the
// status's text, while the last error keeps the engine's own line for what failed.
struct part_status_case {
    const char* title;
    const char* fault;
    const char* cause;
    const char* error;
};

void PrintTo(const part_status_case& given, std::ostream* out)
{
    *out << given.title;
}

class PartStatus : public FailureReportBench, public testing::WithParamInterface<part_status_case> {};

TEST_P(PartStatus, IsTheCauseOfTheFailure)
{
    const part_status_case& given = GetParam();
    const scratch_folder files;
    add_device(loader.substr(0, loader.find("OLD")) + files.write("older.bin", older_firmware()) + ",fault=" +
               given.fault);
    const entry_result result =
        enter(with_instrument({"-s", "0x08000000:reverse-erase", "-D", files.write("image.bin", pattern(5000))}));

    EXPECT_EQ(result.status, 74) << result.err;
    const engine_failure failure = engine_last_failure();
    EXPECT_STREQ(failure.cause, given.cause) << result.err;
    EXPECT_TRUE(failure.device_changed);
    EXPECT_EQ(std::string(engine_last_error()), given.error) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PartStatus,
    testing::Values(
        part_status_case{"StalledPacketDuringAWrite", "status=15@write#2", "Device stalled an unexpected request",
                         "Failed to write whole chunk: -1 of 2048 bytes"},
        part_status_case{"ProgrammingFailed", "status=6@write#2", "Program memory function failed",
                         "Failed to write whole chunk: -1 of 2048 bytes"},
        part_status_case{"UnableToWrite", "status=3@write#3", "Device is unable to write memory",
                         "Failed to write whole chunk: -1 of 904 bytes"},
        part_status_case{"EraseFailed", "status=4@erase#2", "Memory erase function failed",
                         "ERASE_PAGE not correctly executed"}),
    [](const testing::TestParamInfo<part_status_case>& named) { return std::string(named.param.title); });

// The failure belongs to the run that made it: the next run that goes through says none,
// and a run that fails for another reason says its own.
TEST_F(FailureReport, EachRunReplacesTheLastFailure)
{
    const scratch_folder files;
    const std::string image = files.write("image.bin", pattern(3000));
    emulator::emulated_device& part =
        add_device("tessaro,fault=stall@write,image=" + files.write("older.bin", older_firmware()));
    EXPECT_EQ(enter(with_instrument({"-s", "0x08000000", "-D", image})).status, 74);
    EXPECT_TRUE(engine_last_failure().device_changed);

    part.unplug();
    EXPECT_EQ(enter(with_instrument({"-s", "0x08000000", "-D", image})).status, 74);
    const engine_failure missing = engine_last_failure();
    EXPECT_EQ(missing.kind, engine_failure_kind::no_device);
    EXPECT_FALSE(missing.device_changed);
    EXPECT_STREQ(missing.libusb_name, "");
}

}  // namespace
