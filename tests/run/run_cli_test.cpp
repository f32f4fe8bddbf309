// Whole runs of the real vornix binary against emulated devices: (devices and faults,
// arguments) -> (exit status, both streams, the device's wire log).

#include "command.h"
#include "run_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Must stay above idle_line and the other constants built through status_line: they take it as a
// default argument while the file's globals are initialized, which happens from top to bottom.
const std::string ok_text = "No error condition is present";
// Expected first on standard error when -D is given a file without a DFU suffix, such as
// one_block.bin. The streams are compared whole, so both line ends count.
const std::string no_suffix_warning =
    "Warning: Invalid DFU suffix signature\nA valid DFU suffix will be required in a future vornix release\n";

// The number and the name of a state are passed separately and nothing here checks that they
// belong together. State 2 with the defaults gives "DFU state(2) = dfuIDLE, status(0) = No error
// condition is present".
std::string status_line(int state, const std::string& name, int status = 0, const std::string& text = ok_text)
{
    return "DFU state(" + std::to_string(state) + ") = " + name + ", status(" + std::to_string(status) + ") = " +
           text + "\n";
}

// Used inside preparation, so it has to be initialized before the first constant that calls that
// function.
const std::string idle_line = status_line(2, "dfuIDLE");

// The version is the text as printed, four digits without a dot: "0110" for the boot loader,
// "011a" for the application.
std::string opening(const std::string& ids, const std::string& kind, const std::string& version)
{
    return "Opening DFU capable USB device...\nDevice ID " + ids + "\n" + kind + " DFU version " + version + "\n";
}

// Claim, alternate setting and a status loop that finds the device idle.
std::string preparation(const std::string& version, int alt = 0)
{
    return "Claiming USB DFU Interface...\nSetting Alternate Interface #" + std::to_string(alt) +
           " ...\nDetermining device status...\n" + idle_line + "DFU mode device DFU version " + version + "\n";
}

// The plain device as the cases plug it: transfer size 16, control packets of 8 bytes.
const std::string plain = "dfu,transfer=16,mps0=8";
const std::string plain_ready = opening("1209:0001", "Device", "0110") + preparation("0110") +
                                "Device returned transfer size 16\n";
// The emulator logs the plug before any request, so even a run that is refused for its arguments
// expects this line. Device number 2 is the first one; each return to the bus takes the next.
const std::string plain_plugged = "plug 1-1 devnum=2";
// The fields after the request bytes are the alternate setting, the interface number and the
// length. The boot loader is on interface 0, the application on interface 1, hence the separate
// line in application_wire_start.
const std::string set_alt_0 = "set-interface 01 0b 0000 0000 0000 - ok";
const std::vector<std::string> plain_prepared = {plain_plugged, set_alt_0, getstatus_line(2)};

const std::string download_text = "Copying data from PC to DFU device\n\nDownload done.\n";
// The printed side of manifested(): the two states here are the replies to its two getstatus
// lines, so a case that expects one of them needs the other as well.
const std::string manifested_text = status_line(7, "dfuMANIFEST") + status_line(8, "dfuMANIFEST-WAIT-RESET") +
                                    "Resetting USB to switch back to runtime mode\nDone!\n";

// The names count blocks at the plain device's transfer size of 16. At the size of 1024 used after
// a detach, the same image goes out in a single block.
const bytes one_block = pattern(16);
const bytes two_blocks = pattern(32);
const bytes three_blocks = pattern(40);  // the last one short

// The end is cut to the data, so the last slice may be short: offset 32 and count 16 on 40 bytes
// give 8. The offset itself must not lie past the end.
bytes slice(const bytes& data, std::size_t offset, std::size_t count)
{
    return bytes(data.begin() + static_cast<std::ptrdiff_t>(offset),
                 data.begin() + static_cast<std::ptrdiff_t>(std::min(offset + count, data.size())));
}

// Appends the parts in argument order. A braced list has no type to deduce, which is why the
// callers spell out std::vector<std::string> around their literal lines.
template <typename... Parts>
std::vector<std::string> joined(const Parts&... parts)
{
    std::vector<std::string> lines;
    (lines.insert(lines.end(), parts.begin(), parts.end()), ...);
    return lines;
}

// Every block acknowledged with dfuDNBUSY, then dfuDNLOAD-IDLE; the completion packet.
std::vector<std::string> blocks_sent(const bytes& image, std::size_t transfer_size = 16)
{
    // 40 bytes at transfer size 16 give blocks 0, 1 and 2 with 16, 16 and 8 bytes, then an empty
    // block 3. An empty image leaves just the empty block 0.
    std::vector<std::string> lines;
    unsigned block = 0;
    for (std::size_t offset = 0; offset < image.size(); offset += transfer_size) {
        lines.push_back(dnload_line(block++, slice(image, offset, transfer_size)));
        lines.push_back(getstatus_line(4));
        lines.push_back(getstatus_line(5));
    }
    // No poll is added after the empty block: the reply to the next one is already dfuMANIFEST,
    // and manifested() starts with it.
    lines.push_back(dnload_line(block, {}));
    return lines;
}

// Manifestation, then the reset after which the device comes back with its new firmware.
std::vector<std::string> manifested(unsigned devnum = 2)
{
    // The number must be the one the device has at that moment. After a detach it is already 3, so
    // manifested(3) expects the unplug of 3 and the plug of 4.
    return {getstatus_line(7), getstatus_line(8), "reset", "unplug 1-1 devnum=" + std::to_string(devnum),
            "plug 1-1 devnum=" + std::to_string(devnum + 1)};
}

// The instrument's application, detached by a reset; its boot loader comes back.
const std::string application_detached =
    opening("0483:5740", "Run-Time device", "011a") +
    "Claiming USB DFU (Run-Time) Interface...\nSetting Alternate Interface zero...\nDetermining device status...\n" +
    status_line(0, "appIDLE") + "Device really in Run-Time Mode, send DFU detach request...\n";
// Reuses the plain device's plug line, since the application is also plugged at 1-1 with number 2.
// Its state is 0, appIDLE, the one from which a detach is requested.
const std::vector<std::string> application_wire_start = {plain_plugged, "set-interface 01 0b 0000 0001 0000 - ok",
                                                         getstatus_line(0, 0, 1)};
// 03e8 is the detach timeout of 1000 milliseconds, 0001 the application's interface. The cases on
// interface 0, and the one where the device vanishes, write out their own line.
const std::string detach_request = "detach 21 00 03e8 0001 0000 - ok";

const std::string more_than_one =
    "More than one DFU capable USB device found! Try `--list' and specify the serial number or disconnect all but "
    "one device\n";
const std::string dfuse_unavailable = "DfuSe operations are not available yet in this build of vornix\n";

// The cases fill this by position, so a new field belongs at the end and needs a default, or the
// existing lists shift or stop matching.
struct run_case {
    const char* title;
    std::vector<std::string> devices;  // runner descriptions; {dir} is the case's folder
    std::vector<std::string> arguments;
    // The cases expect 0 for success, 64 for a refused argument and 74 when the device is lost or
    // fails.
    int status;
    std::string out;  // without the progress bar's drawings
    std::string err;
    std::vector<std::string> wire;  // of the first device
    // Left empty, no file is checked.
    std::string output_file = "";    // a file the run writes in {dir} ...
    bytes output = {};               // ... and what it must hold afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// run_case. Without it a failure would show the raw bytes of the struct.
void PrintTo(const run_case& given, std::ostream* out)
{
    *out << given.title;
}

// Works on its own copy, so the case's text keeps its placeholder. "{dir}/one_block.bin" becomes
// the folder's path followed by "/one_block.bin".
std::string in_folder(std::string text, const scratch_folder& folder)
{
    // Each search starts again at the front, so the folder's path must not itself contain the
    // placeholder, or the loop would not end.
    for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}"))
        text.replace(at, 5, folder.path());
    return text;
}

// A file that cannot be opened gives no lines, so a missing wire log shows up as a mismatch with
// the expected wire.
std::vector<std::string> read_lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class Run : public testing::TestWithParam<run_case> {};

// Runs one case: writes the input files afresh, starts the emulator with the case's devices and
// lets it launch the binary, then compares status, streams, wire log and, where named, the written
// file.
TEST_P(Run, StatusStreamsAndWireOfTheRealBinary)
{
    const run_case& given = GetParam();
    scratch_folder folder;
    // The three plain images have no suffix, so downloading them brings no_suffix_warning; the
    // files made by with_suffix below carry one.
    folder.write("one_block.bin", one_block);
    folder.write("two_blocks.bin", two_blocks);
    folder.write("three_blocks.bin", three_blocks);
    folder.write("suffix_only.bin", with_suffix({}, 0xFFFF, 0xFFFF));
    folder.write("foreign.bin", with_suffix(one_block, 0x1234, 0x5678));
    folder.write("any_vendor.bin", with_suffix(one_block, 0xFFFF, 0x0001));
    folder.write("dfuse_file.bin", with_suffix(one_block, 0xFFFF, 0xFFFF, 0x011A));
    // Content that is already there before the run starts.
    folder.write("existing.bin", {1, 2, 3});

    std::vector<std::string> command = {DFU_EMULATOR, "--timing", "zero"};
    for (std::size_t index = 0; index < given.devices.size(); ++index) {
        command.push_back("--device");
        // Just the first device gets a log, which is the one the wire field describes. "runtime"
        // becomes "runtime,log=" and the path of wire.log.
        command.push_back(in_folder(given.devices[index], folder) + (index == 0 ? ",log=" + folder.file("wire.log") : ""));
    }
    // Ends the emulator's own options; what follows is the command line under test, so options
    // such as -e are not taken for the emulator's.
    command.push_back("--");
    command.push_back(VORNIX_BINARY);
    for (const std::string& argument : given.arguments)
        command.push_back(in_folder(argument, folder));

    // The process started here is the emulator, so the cases rely on it to hand on the status and
    // both streams of the binary.
    const command_result result = run_command(command);
    EXPECT_EQ(result.status, given.status);
    // The expected texts go through in_folder too, since messages may name files in the folder.
    // These checks do not stop the test, so one run reports every difference.
    EXPECT_EQ(without_progress_bars(result.out), in_folder(given.out, folder));
    EXPECT_EQ(result.err, in_folder(given.err, folder));
    EXPECT_EQ(wire(read_lines(folder.file("wire.log"))), given.wire);
    if (!given.output_file.empty())
        EXPECT_EQ(folder.read(given.output_file), given.output);
}

// -e, and -D with a short -E, on the instrument's application; its boot loader is
// the plain device where the run goes on to a download.
INSTANTIATE_TEST_SUITE_P(
    RunTime, Run,
    testing::Values(
        run_case{"application detached by a reset", {"runtime"}, {"-e"}, 0,
                 application_detached + "Resetting USB...\n", "",
                 joined(application_wire_start,
                        std::vector<std::string>{detach_request, "reset", "unplug 1-1 devnum=2", "plug 1-1 devnum=3"})},
        run_case{"application that detaches by itself", {"runtime,will-detach"}, {"-e"}, 0,
                 application_detached + "Device will detach and reattach...\n", "",
                 joined(application_wire_start,
                        std::vector<std::string>{detach_request, "unplug 1-1 devnum=2", "plug 1-1 devnum=3"})},
        run_case{"application without GETSTATUS", {"runtime,no-getstatus"}, {"-e"}, 0,
                 opening("0483:5740", "Run-Time device", "011a") +
                     "Claiming USB DFU (Run-Time) Interface...\nSetting Alternate Interface zero...\n"
                     "Determining device status...\nDevice does not implement get_status, assuming appIDLE\n"
                     "Device really in Run-Time Mode, send DFU detach request...\nResetting USB...\n",
                 "",
                 {plain_plugged, "set-interface 01 0b 0000 0001 0000 - ok",
                  "getstatus a1 03 0000 0001 0006 - stall", detach_request, "reset", "unplug 1-1 devnum=2",
                  "plug 1-1 devnum=3"}},
        run_case{"application detached, found again and downloaded into",
                 {"runtime,loader=dfu,transfer=16"},
                 {"-D", "{dir}/one_block.bin", "-E", "0"},
                 0,
                 application_detached + "Resetting USB...\nOpening DFU USB Device...\n" + preparation("0110") +
                     "Device returned transfer size 1024\n" + download_text + manifested_text,
                 no_suffix_warning,
                 joined(application_wire_start,
                        std::vector<std::string>{detach_request, "reset", "unplug 1-1 devnum=2", "plug 1-1 devnum=3",
                                                 set_alt_0, getstatus_line(2)},
                        blocks_sent(one_block, 1024), manifested(3))},
        run_case{"application that ignores DETACH is lost after the reset",
                 {"runtime,fault=ignore@detach"},
                 {"-D", "{dir}/one_block.bin", "-E", "0"},
                 74,
                 application_detached + "Resetting USB...\n",
                 no_suffix_warning + "Lost device after RESET?\n",
                 joined(application_wire_start, std::vector<std::string>{detach_request, "reset"})},
        run_case{"application gone on DETACH", {"runtime,fault=drop@detach"}, {"-D", "{dir}/one_block.bin", "-E", "0"}, 74,
                 application_detached + "Resetting USB...\n",
                 no_suffix_warning + "error detaching\nerror resetting after detach: LIBUSB_ERROR_NO_DEVICE\n",
                 joined(application_wire_start,
                        std::vector<std::string>{"detach 21 00 03e8 0001 0000 - no-device", "unplug 1-1 devnum=2"})},
        run_case{"run-time interface already in dfuIDLE: no detach, the same handle", {plain + ",protocol=1"}, {"-e"}, 0,
                 opening("1209:0001", "Device", "0110") +
                     "Claiming USB DFU (Run-Time) Interface...\nSetting Alternate Interface zero...\n"
                     "Determining device status...\n" + idle_line + preparation("0110") +
                     "Device returned transfer size 16\n",
                 "WARNING: Device already in DFU mode? (bState=2 dfuIDLE)\ncan't detach\n",
                 {plain_plugged, set_alt_0, getstatus_line(2), set_alt_0, getstatus_line(2),
                  "detach 21 00 03e8 0000 0000 - stall"}},
        run_case{"run-time interface in dfuERROR is cleared first", {plain + ",protocol=1,fault=status=10@getstatus"},
                 {"-e"}, 0,
                 opening("1209:0001", "Device", "0110") +
                     "Claiming USB DFU (Run-Time) Interface...\nSetting Alternate Interface zero...\n"
                     "Determining device status...\n" +
                     status_line(10, "dfuERROR", 10, "Device's firmware is corrupt. It cannot return to run-time (non-DFU) operations") +
                     "dfuERROR, clearing status\n" + preparation("0110") + "Device returned transfer size 16\n",
                 "WARNING: Device already in DFU mode? (bState=10 dfuERROR)\ncan't detach\n",
                 {plain_plugged, set_alt_0, getstatus_line(10, 10), "clrstatus 21 04 0000 0000 0000 - ok", set_alt_0,
                  getstatus_line(2), "detach 21 00 03e8 0000 0000 - stall"}},
        run_case{"negative detach delay is refused before any request", {"runtime"}, {"-e", "-E", "-1"}, 64, "",
                 "The argument of --detach-delay must be from 0 to 2147483\n\n", {plain_plugged}}));

}  // namespace
