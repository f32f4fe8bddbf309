/*
 * Holds the rows of a table-driven test and the small builders that compose their expected text.
 * Constants and functions cover the stretches that many runs share, such as preparation and
 * manifestation, often in pairs: one for the printed text, one for the wire log. Each group of
 * cases joins these with its own differences, and all_run_cases gathers the groups into one list.
 * A test writes the case files into a scratch folder, expands {dir} in the row's strings and then
 * runs the arguments. The functions are not inline, so a second including source file in one
 * binary would define them twice.
 */
#pragma once

// The run table: whole runs against emulated devices, (devices and faults, arguments) ->
// (exit status, both streams, the device's wire log). The real binary goes through it,
// and the engine's entry in process through its failing rows. One test file a binary
// includes it.

#include "run_files.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>


// These constants are built at program start in the order they stand here, so one that another's
// value needs has to come first: idle_line calls status_line, whose default text is ok_text.
const std::string ok_text = "No error condition is present";
// Expected when the file to download has no DFU suffix, as with one_block.bin. The file is read
// before the device is chosen, so even the run that finds two devices prints this first.
const std::string no_suffix_warning =
    "Warning: Invalid DFU suffix signature\nA valid DFU suffix will be required in a future vornix release\n";

// The first number is the device's state, the second the status it reports. They vary apart: state
// 2 with status 3 is an idle device that reports a write error.
std::string status_line(int state, const std::string& name, int status = 0, const std::string& text = ok_text)
{
    return "DFU state(" + std::to_string(state) + ") = " + name + ", status(" + std::to_string(status) + ") = " +
           text + "\n";
}

const std::string idle_line = status_line(2, "dfuIDLE");

std::string opening(const std::string& ids, const std::string& kind, const std::string& version)
{
    return "Opening DFU capable USB device...\nDevice ID " + ids + "\n" + kind + " DFU version " + version + "\n";
}

// Claim, alternate setting and a status loop that finds the device idle.
std::string preparation(const std::string& version, int alt = 0)
{
    // Fits only where this loop's first reply is idle with status 0; rows that meet dfuERROR or a
    // bad status here spell their lines out.
    return "Claiming USB DFU Interface...\nSetting Alternate Interface #" + std::to_string(alt) +
           " ...\nDetermining device status...\n" + idle_line + "DFU mode device DFU version " + version + "\n";
}

// The plain device as the cases plug it: transfer size 16, control packets of 8 bytes.
const std::string plain = "dfu,transfer=16,mps0=8";
// What a plain run prints before its own operation starts. The version 0110 appears twice, from
// opening and from preparation, and the last line repeats the transfer size in the description.
const std::string plain_ready = opening("1209:0001", "Device", "0110") + preparation("0110") +
                                "Device returned transfer size 16\n";
const std::string plain_plugged = "plug 1-1 devnum=2";
// The fields after the name are request type, request, value, index, length, data and outcome. The
// value is the alternate setting and the index is the interface; a dash stands for no data.
const std::string set_alt_0 = "set-interface 01 0b 0000 0000 0000 - ok";
// The wire side of plain_ready: a run on the plain device that gets through preparation without
// trouble logs these lines before its own requests.
const std::vector<std::string> plain_prepared = {plain_plugged, set_alt_0, getstatus_line(2)};

// Belongs to runs whose blocks and completion packet all went through; a row that fails before
// that spells out its own text.
const std::string download_text = "Copying data from PC to DFU device\n\nDownload done.\n";
// The printed side of manifested(): states 7 and 8 are read in turn, then comes the reset. A
// manifestation tolerant device goes back to dfuIDLE instead, so its rows don't use this.
const std::string manifested_text = status_line(7, "dfuMANIFEST") + status_line(8, "dfuMANIFEST-WAIT-RESET") +
                                    "Resetting USB to switch back to runtime mode\nDone!\n";

// Exactly one transfer of 16 bytes: the data goes out as block 0 and the completion packet as
// block 1.
const bytes one_block = pattern(16);
// An exact multiple of 16, so an upload can't see the end in its second block and has to ask for a
// third, which comes back empty.
const bytes two_blocks = pattern(32);
const bytes three_blocks = pattern(40);  // the last one short

// The end is cut to the data, so slice(three_blocks, 32, 16) gives the last 8 bytes. The offset
// isn't cut and must not go past the end, or the range would run backwards.
bytes slice(const bytes& data, std::size_t offset, std::size_t count)
{
    return bytes(data.begin() + static_cast<std::ptrdiff_t>(offset),
                 data.begin() + static_cast<std::ptrdiff_t>(std::min(offset + count, data.size())));
}

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int time = 0; time < times; ++time)
        all += text;
    return all;
}

// Whole rounds follow one another, so two lines repeated five times give ten lines that still
// alternate.
std::vector<std::string> repeated_lines(const std::vector<std::string>& lines, int times)
{
    std::vector<std::string> all;
    for (int time = 0; time < times; ++time)
        all.insert(all.end(), lines.begin(), lines.end());
    return all;
}

// Appends the parts from left to right, an order the fold over the comma operator guarantees, so
// the log stays in time order. A bare braced list can't be deduced as a template argument, so the
// rows write the vector type in front of theirs.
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
    std::vector<std::string> lines;
    unsigned block = 0;
    // Three lines a block: three_blocks at 16 gives blocks 0, 1 and 2 with 16, 16 and 8 bytes,
    // nine lines in all. The transfer size must not be zero, or the loop would never end for an
    // image with data.
    for (std::size_t offset = 0; offset < image.size(); offset += transfer_size) {
        lines.push_back(dnload_line(block++, slice(image, offset, transfer_size)));
        lines.push_back(getstatus_line(4));
        lines.push_back(getstatus_line(5));
    }
    // Takes the number after the last block and carries no data. The status reads that follow it
    // differ by row, so they come from manifested() or from the row itself. An empty image gives
    // this line alone, as block 0.
    lines.push_back(dnload_line(block, {}));
    return lines;
}

// Manifestation, then the reset after which the device comes back with its new firmware.
std::vector<std::string> manifested(unsigned devnum = 2)
{
    // The two status reads are the replies after the completion packet. A device that comes back
    // gets the next number: manifested(3) unplugs 3 and plugs 4, for a run whose detach already
    // moved the device from 2 to 3.
    return {getstatus_line(7), getstatus_line(8), "reset", "unplug 1-1 devnum=" + std::to_string(devnum),
            "plug 1-1 devnum=" + std::to_string(devnum + 1)};
}

// The instrument's application, detached by a reset; its boot loader comes back.
const std::string application_detached =
    opening("0483:5740", "Run-Time device", "011a") +
    "Claiming USB DFU (Run-Time) Interface...\nSetting Alternate Interface zero...\nDetermining device status...\n" +
    status_line(0, "appIDLE") + "Device really in Run-Time Mode, send DFU detach request...\n";
// The application's DFU interface is number 1, so the index reads 0001 here and 0000 for the plain
// device. The status line has state 0, appIDLE, with status 0.
const std::vector<std::string> application_wire_start = {plain_plugged, "set-interface 01 0b 0000 0001 0000 - ok",
                                                         getstatus_line(0, 0, 1)};
// The value 03e8 is the request's timeout, 1000 ms. Rows with -E 0 expect the same value, so the
// detach delay doesn't reach this field.
const std::string detach_request = "detach 21 00 03e8 0001 0000 - ok";

const std::string more_than_one =
    "More than one DFU capable USB device found! Try `--list' and specify the serial number or disconnect all but "
    "one device\n";
// The two blanks before the closing quote belong to the name and have to stay.
const std::string flash_layout_name = "DfuSe interface name: \"Internal Flash  \"\n";

// An aggregate that the rows fill by position, so the member order is part of the table: a member
// put in the middle would shift the values after it. The last two have defaults, and rows that
// expect no file leave them out.
struct run_case {
    // Shown when a test prints the row. The last-error test also looks rows up by their exact
    // title, so renaming a row listed there means changing its map too.
    const char* title;
    // Settings are separated by commas. A fault names its kind, then @ and a request, and strikes
    // the first such request; #2 moves it to the second, and #1+ keeps it up from the first on.
    // The count includes requests made during preparation. A description can hold several faults,
    // each with its own fault= key.
    std::vector<std::string> devices;  // runner descriptions; {dir} is the case's folder
    std::vector<std::string> arguments;
    // Zero or not also sorts the row: failing_run_cases keeps just the rows with a non-zero
    // status.
    int status;
    std::string out;  // without the progress bar's drawings
    // May hold {dir}. The last-error test expands it and takes its expected line from here, so
    // changing this text changes that test as well, except for a title in its map.
    std::string err;
    // Requests and bus events in order, without the probing reads that wire() drops. In the row
    // with two devices the second plug is therefore not listed.
    std::vector<std::string> wire;  // of the first device
    // The one file a run that succeeds may add to {dir} (a run that fails adds none) ...
    std::string output_file = "";
    // A failing row can use the pair as well: the refused upload names existing.bin with its bytes
    // 1, 2, 3, which shows that the file was left alone.
    bytes output = {};  // ... and what it must hold afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// run_case; without it a message would show the object's raw bytes.
void PrintTo(const run_case& given, std::ostream* out)
{
    *out << given.title;
}

std::string in_folder(std::string text, const scratch_folder& folder)
{
    // Each round searches from the start again and replaces the five characters of {dir}, so
    // repeated marks are handled and text without one comes back unchanged. The folder's path must
    // not contain {dir} itself, or the loop would not end.
    for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}"))
        text.replace(at, 5, folder.path());
    return text;
}

// The files the cases name, written into the case's folder.
void write_case_files(scratch_folder& folder)
{
    // The first three files have no suffix, so a run that downloads one of them expects
    // no_suffix_warning.
    folder.write("one_block.bin", one_block);
    folder.write("two_blocks.bin", two_blocks);
    folder.write("three_blocks.bin", three_blocks);
    // Just the 16 suffix bytes: once they are taken off, nothing is left to send but the
    // completion packet.
    folder.write("suffix_only.bin", with_suffix({}, 0xFFFF, 0xFFFF));
    // 1234:5678 doesn't match the plain device's 1209:0001, so the run stops before the first
    // block.
    folder.write("foreign.bin", with_suffix(one_block, 0x1234, 0x5678));
    // FFFF stands for any vendor, so only the product 0001 is compared, and the run prints a match
    // line for the product alone.
    folder.write("any_vendor.bin", with_suffix(one_block, 0xFFFF, 0x0001));
    // Carries the application's own IDs, 0483:5740; the run prints both as matches and still has
    // to accept the file after the detach.
    folder.write("application.bin", with_suffix(one_block, 0x0483, 0x5740));
    // Version 011A marks a DfuSe file, yet the content is 16 plain bytes, so the run takes the
    // DfuSe path and then refuses the container as too small.
    folder.write("dfuse_file.bin", with_suffix(one_block, 0xFFFF, 0xFFFF, 0x011A));
    // Short and unlike the images, so an upload that wrote over it would show.
    folder.write("existing.bin", {1, 2, 3});
}

// -e, and -D with a short -E, on the instrument's application; its boot loader is
// the plain device where the run goes on to a download.
std::vector<run_case> runtime_cases()
{
    // After a detach that works, the device leaves as devnum 2 and returns as 3, with a reset line
    // first only if the host had to reset it. Rows that go on to a download read transfer size
    // 1024 from the boot loader, so the 16 bytes fit in block 0, and end with manifested(3). A
    // device lost on DETACH is judged by what was asked: -e succeeds, while -D fails because no
    // boot loader is found. With protocol=1 the plain device is first handled as an application,
    // so alternate setting and status appear twice.
    return {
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
        // The file names the application; its boot loader is another device and passes for it.
        run_case{"file for the application, downloaded into its boot loader",
                 {"runtime,loader=dfu,transfer=16"},
                 {"-D", "{dir}/application.bin", "-E", "0"},
                 0,
                 "Match vendor ID from file: 0483\nMatch product ID from file: 5740\n" + application_detached +
                     "Resetting USB...\nOpening DFU USB Device...\n" + preparation("0110") +
                     "Device returned transfer size 1024\n" + download_text + manifested_text,
                 "",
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
        // A part gone from the bus has left as a reset would make it: the run looks for it again.
        run_case{"application gone on DETACH", {"runtime,fault=drop@detach"}, {"-D", "{dir}/one_block.bin", "-E", "0"}, 74,
                 application_detached + "Resetting USB...\n",
                 no_suffix_warning + "error detaching\nLost device after RESET?\n",
                 joined(application_wire_start,
                        std::vector<std::string>{"detach 21 00 03e8 0001 0000 - no-device", "unplug 1-1 devnum=2"})},
        run_case{"application gone on DETACH has detached", {"runtime,fault=drop@detach"}, {"-e"}, 0,
                 application_detached + "Resetting USB...\n", "error detaching\n",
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
                 "The argument of --detach-delay must be from 0 to 2147483\n\n", {plain_plugged}}};
}

// State and status are both 10 here but mean different things: the state is dfuERROR, the status
// is the corrupt firmware.
const std::string firmware_corrupt_line =
    status_line(10, "dfuERROR", 10, "Device's firmware is corrupt. It cannot return to run-time (non-DFU) operations");
// The index is 0000 because the plain device's DFU interface is number 0. The stall puts "can't
// detach" on the error stream and leaves the exit status at 0.
const std::string plain_detach_refused = "detach 21 00 03e8 0000 0000 - stall";

// Preparation of a boot loader: claim, alternate setting, the status loop.
std::vector<run_case> preparation_cases()
{
    // Two faults look alike here. status=10 puts the device itself into dfuERROR, and CLRSTATUS
    // brings it back. reply-status=3 changes the reply while the device stays idle, where
    // CLRSTATUS would stall, so those rows add ignore@clrstatus to have it accepted. In the row
    // that gives up, five rounds of GETSTATUS and CLRSTATUS make ten lines, and a sixth GETSTATUS
    // closes the log. In the size rows, -t 16 is raised to the control packet size of 64, while
    // with mps0=8 the 32 stays; 40 bytes fit in one reply to a request for 64.
    return {
        run_case{"dfuERROR is cleared before the operation", {plain + ",fault=status=10@getstatus"}, {"-e"}, 0,
                 opening("1209:0001", "Device", "0110") +
                     "Claiming USB DFU Interface...\nSetting Alternate Interface #0 ...\nDetermining device status...\n" +
                     status_line(10, "dfuERROR", 10, "Device's firmware is corrupt. It cannot return to run-time (non-DFU) operations") +
                     "Clearing status\nDetermining device status...\n" + idle_line +
                     "DFU mode device DFU version 0110\nDevice returned transfer size 16\n",
                 "can't detach\n",
                 {plain_plugged, set_alt_0, getstatus_line(10, 10), "clrstatus 21 04 0000 0000 0000 - ok",
                  getstatus_line(2), plain_detach_refused}},
        run_case{"bad status in dfuIDLE that clears", {plain + ",fault=reply-status=3@getstatus,fault=ignore@clrstatus"},
                 {"-e"}, 0,
                 opening("1209:0001", "Device", "0110") +
                     "Claiming USB DFU Interface...\nSetting Alternate Interface #0 ...\nDetermining device status...\n" +
                     status_line(2, "dfuIDLE", 3, "Device is unable to write memory") +
                     "WARNING: DFU Status: 'Device is unable to write memory'\n"
                     "DFU mode device DFU version 0110\nDevice returned transfer size 16\n",
                 "can't detach\n",
                 {plain_plugged, set_alt_0, getstatus_line(2, 3), "clrstatus 21 04 0000 0000 0000 - ok",
                  getstatus_line(2), plain_detach_refused}},
        run_case{"bad status that stays bad", {plain + ",fault=reply-status=3@getstatus#1+,fault=ignore@clrstatus"},
                 {"-e"}, 76,
                 opening("1209:0001", "Device", "0110") +
                     "Claiming USB DFU Interface...\nSetting Alternate Interface #0 ...\nDetermining device status...\n" +
                     status_line(2, "dfuIDLE", 3, "Device is unable to write memory") +
                     "WARNING: DFU Status: 'Device is unable to write memory'\n",
                 "Status is not OK: 3\n",
                 {plain_plugged, set_alt_0, getstatus_line(2, 3), "clrstatus 21 04 0000 0000 0000 - ok",
                  getstatus_line(2, 3)}},
        // CLRSTATUS changes nothing: five rounds, then the part is given up.
        run_case{"a part that stays in dfuERROR", {plain + ",fault=status=10@getstatus,fault=ignore@clrstatus#1+"},
                 {"-e"}, 76,
                 opening("1209:0001", "Device", "0110") +
                     "Claiming USB DFU Interface...\nSetting Alternate Interface #0 ...\n" +
                     repeated("Determining device status...\n" + firmware_corrupt_line + "Clearing status\n", 5) +
                     "Determining device status...\n" + firmware_corrupt_line,
                 "Status is not OK: 10 (the device stays in dfuERROR after 5 rounds of ABORT and CLRSTATUS)\n",
                 joined(std::vector<std::string>{plain_plugged, set_alt_0},
                        repeated_lines({getstatus_line(10, 10), "clrstatus 21 04 0000 0000 0000 - ok"}, 5),
                        std::vector<std::string>{getstatus_line(10, 10)})},
        run_case{"a boot loader that answers like its application", {"runtime,protocol=2"}, {"-e"}, 76,
                 opening("0483:5740", "Run-Time device", "011a") +
                     "Claiming USB DFU Interface...\nSetting Alternate Interface #0 ...\nDetermining device status...\n" +
                     status_line(0, "appIDLE"),
                 "Device still in Run-Time Mode!\n",
                 {plain_plugged, "set-interface 01 0b 0000 0001 0000 - ok", getstatus_line(0, 0, 1)}},
        // A short reply reads as dfuERROR; CLRSTATUS then finds the device idle and stalls.
        run_case{"short GETSTATUS reply", {plain + ",fault=short=3@getstatus"}, {"-e"}, 74,
                 opening("1209:0001", "Device", "0110") +
                     "Claiming USB DFU Interface...\nSetting Alternate Interface #0 ...\nDetermining device status...\n" +
                     status_line(10, "dfuERROR", 14, "Something went wrong, but the device does not know what it was") +
                     "Clearing status\n",
                 "error clear_status\n",
                 {plain_plugged, set_alt_0, "getstatus a1 03 0000 0000 0006 000000 ok",
                  "clrstatus 21 04 0000 0000 0000 - stall"}},
        run_case{"GETSTATUS stalls", {plain + ",fault=stall@getstatus"}, {"-e"}, 74,
                 opening("1209:0001", "Device", "0110") +
                     "Claiming USB DFU Interface...\nSetting Alternate Interface #0 ...\nDetermining device status...\n",
                 "error get_status: LIBUSB_ERROR_PIPE\n",
                 {plain_plugged, set_alt_0, "getstatus a1 03 0000 0000 0006 - stall"}},
        run_case{"device gone on GETSTATUS", {plain + ",fault=drop@getstatus"}, {"-e"}, 74,
                 opening("1209:0001", "Device", "0110") +
                     "Claiming USB DFU Interface...\nSetting Alternate Interface #0 ...\nDetermining device status...\n",
                 "error get_status: LIBUSB_ERROR_NO_DEVICE\n",
                 {plain_plugged, set_alt_0, "getstatus a1 03 0000 0000 0006 - no-device", "unplug 1-1 devnum=2"}},
        run_case{"alternate setting refused", {plain + ",fault=stall@set-interface"}, {"-e"}, 74,
                 opening("1209:0001", "Device", "0110") + "Claiming USB DFU Interface...\nSetting Alternate Interface #0 ...\n",
                 "Cannot set alternate interface: LIBUSB_ERROR_NOT_FOUND\n",
                 {plain_plugged, "set-interface 01 0b 0000 0000 0000 - stall"}},
        run_case{"slow GETSTATUS", {plain + ",fault=delay=200@getstatus"}, {"-e"}, 0,
                 plain_ready, "can't detach\n", joined(plain_prepared, std::vector<std::string>{plain_detach_refused})},
        run_case{"device's transfer size overridden", {"dfu,transfer=2048,image={dir}/three_blocks.bin"},
                 {"-t", "64", "-U", "{dir}/upload.bin"}, 0,
                 opening("1209:0001", "Device", "0110") + preparation("0110") +
                     "Device returned transfer size 2048\nWarning: Overriding device-reported transfer size\n"
                     "Copying data from DFU device to PC\n\nUpload done.\nReceived a total of 40 bytes\n",
                 "",
                 {plain_plugged, set_alt_0, getstatus_line(2), upload_line(0, 64, three_blocks)},
                 "upload.bin", three_blocks},
        run_case{"transfer size raised to the control packet size", {"dfu,transfer=2048,image={dir}/three_blocks.bin"},
                 {"-t", "16", "-U", "{dir}/upload.bin"}, 0,
                 opening("1209:0001", "Device", "0110") + preparation("0110") +
                     "Device returned transfer size 2048\nWarning: Overriding device-reported transfer size\n"
                     "Adjusted transfer size to 64\n"
                     "Copying data from DFU device to PC\n\nUpload done.\nReceived a total of 40 bytes\n",
                 "",
                 {plain_plugged, set_alt_0, getstatus_line(2), upload_line(0, 64, three_blocks)},
                 "upload.bin", three_blocks},
        // This device takes no block longer than its own transfer size, 0: the request shows the size.
        run_case{"transfer size from the command line alone", {"dfu,transfer=0,mps0=8,image={dir}/three_blocks.bin"},
                 {"-t", "32", "-U", "{dir}/upload.bin"}, 74,
                 opening("1209:0001", "Device", "0110") + preparation("0110") +
                     "Copying data from DFU device to PC\n\n\nFailed.\n",
                 "\nError during upload (LIBUSB_ERROR_PIPE)\n",
                 {plain_plugged, set_alt_0, getstatus_line(2), "upload a1 02 0000 0000 0020 - stall"}},
        run_case{"no transfer size at all", {"dfu,transfer=0"}, {"-U", "{dir}/upload.bin"}, 64,
                 opening("1209:0001", "Device", "0110") + preparation("0110"), "Transfer size must be specified\n",
                 plain_prepared}};
}

// Which of the probed interfaces the run takes.
std::vector<run_case> selection_cases()
{
    // These runs stop before any data moves. With two matching devices neither is opened, so the
    // log has the plug alone. A file whose suffix says 011A is let through for a boot loader with
    // two alternate settings, which is prepared on setting 0; the container is refused only after
    // both interface names are printed. In the last row the IDs after the comma ask for vendor
    // 1209 while the device has 1234, so nothing is found.
    return {
        run_case{"two devices", {plain, plain + ",serial=2"}, {"-D", "{dir}/one_block.bin"}, 74, "",
                 no_suffix_warning + more_than_one + "\n", {plain_plugged}},
        // Every alternate setting goes to the DfuSe download, which checks the container.
        run_case{"a DfuSe file on a boot loader with two alternate settings", {"tessaro"},
                 {"-D", "{dir}/dfuse_file.bin"}, 65,
                 "Multiple alternate interfaces for DfuSe file\n" + opening("0483:df11", "Device", "011a") +
                     preparation("011a") + "Device returned transfer size 2048\n" + flash_layout_name +
                     "DfuSe interface name: \"Option Bytes  \"\n",
                 "Non-valid multiplier ' ', assuming bytes\nFile too small for a DfuSe file\n",
                 {plain_plugged, set_alt_0, getstatus_line(2)}},
        run_case{"no device", {"dfu,vid=1234"}, {"-d", ",1209:0001", "-U", "{dir}/upload.bin"}, 74, "",
                 "No DFU capable USB device available\n", {plain_plugged}}};
}

// Plain DFU download: blocks, block numbers, manifestation, and the faults on each request.
std::vector<run_case> download_cases()
{
    // The number after # decides which step a fault hits. GETSTATUS 1 belongs to preparation; for
    // one_block, 2 and 3 follow the block, 4 reads dfuMANIFEST after the completion packet, and 5
    // reads dfuMANIFEST-WAIT-RESET. DNLOAD 2 is the completion packet for one_block but the second
    // data block for three_blocks, so a status fault on dnload#2 breaks manifestation in one row
    // and a block in another. Such a fault shows on the second read after the request; the first
    // still says busy or manifesting. Changing the number of polls or blocks moves these faults.
    return {
        run_case{"one transfer size", {plain + ",dump={dir}/memory.bin"}, {"-D", "{dir}/one_block.bin"}, 0,
                 plain_ready + download_text + manifested_text, no_suffix_warning,
                 joined(plain_prepared, blocks_sent(one_block), manifested()), "memory.bin", one_block},
        run_case{"several blocks, the last one short", {plain + ",dump={dir}/memory.bin"}, {"-D", "{dir}/three_blocks.bin"}, 0,
                 plain_ready + download_text + manifested_text, no_suffix_warning,
                 joined(plain_prepared, blocks_sent(three_blocks), manifested()), "memory.bin", three_blocks},
        // The completion packet goes out as block 0; a DFU 1.1 device refuses it in dfuIDLE.
        run_case{"no payload: the completion packet alone", {plain}, {"-D", "{dir}/suffix_only.bin"}, 74,
                 plain_ready + "Copying data from PC to DFU device\n", "Error sending completion packet (LIBUSB_ERROR_PIPE)\n",
                 joined(plain_prepared, std::vector<std::string>{"dnload 21 01 0000 0000 0000 - stall"})},
        run_case{"manifestation tolerant device ends idle", {plain + ",manifest=tolerant"}, {"-D", "{dir}/one_block.bin"}, 0,
                 plain_ready + download_text + status_line(7, "dfuMANIFEST") + idle_line + "Done!\n", no_suffix_warning,
                 joined(plain_prepared, blocks_sent(one_block), std::vector<std::string>{getstatus_line(7), getstatus_line(2)})},
        run_case{"address error after a block", {plain + ",fault=status=8@dnload#2"}, {"-D", "{dir}/three_blocks.bin"}, 74,
                 plain_ready + "Copying data from PC to DFU device\n failed!\n",
                 no_suffix_warning +
                     status_line(10, "dfuERROR", 8, "Cannot program memory due to received address that is out of range"),
                 joined(plain_prepared, std::vector<std::string>{dnload_line(0, slice(three_blocks, 0, 16)), getstatus_line(4),
                                                                 getstatus_line(5), dnload_line(1, slice(three_blocks, 16, 16)),
                                                                 getstatus_line(4), getstatus_line(10, 8)})},
        run_case{"manifestation fails", {plain + ",fault=status=4@dnload#2"}, {"-D", "{dir}/one_block.bin"}, 74,
                 plain_ready + download_text + status_line(7, "dfuMANIFEST") +
                     status_line(10, "dfuERROR", 4, "Memory erase function failed") + "Done!\n",
                 no_suffix_warning + "Manifestation failed: " +
                     status_line(10, "dfuERROR", 4, "Memory erase function failed"),
                 joined(plain_prepared, blocks_sent(one_block), std::vector<std::string>{getstatus_line(7), getstatus_line(10, 4)})},
        // Busy after the block for ever, asking for no wait: polled a hundred times.
        run_case{"a part that stays busy after a block", {plain + ",fault=busy=0@dnload"}, {"-D", "{dir}/one_block.bin"}, 74,
                 plain_ready + "Copying data from PC to DFU device\n",
                 no_suffix_warning + "Device stopped answering: stuck in dfuDNBUSY during download, 100 replies in a row "
                                     "asked for no wait\n",
                 joined(plain_prepared, std::vector<std::string>{dnload_line(0, one_block)},
                        repeated_lines({getstatus_line(4)}, 100))},
        // The part waits for its reset with a bad status: it gets the reset, the run fails.
        run_case{"reset waited for with a bad status", {plain + ",fault=reply-status=4@getstatus#5"},
                 {"-D", "{dir}/one_block.bin"}, 74,
                 plain_ready + download_text + status_line(7, "dfuMANIFEST") +
                     status_line(8, "dfuMANIFEST-WAIT-RESET", 4, "Memory erase function failed") +
                     "Resetting USB to switch back to runtime mode\nDone!\n",
                 no_suffix_warning + "Manifestation failed: " +
                     status_line(8, "dfuMANIFEST-WAIT-RESET", 4, "Memory erase function failed"),
                 joined(plain_prepared, blocks_sent(one_block),
                        std::vector<std::string>{getstatus_line(7), getstatus_line(8, 4), "reset", "unplug 1-1 devnum=2",
                                                 "plug 1-1 devnum=3"})},
        run_case{"DNLOAD stalls", {plain + ",fault=stall@dnload#2"}, {"-D", "{dir}/three_blocks.bin"}, 74,
                 plain_ready + "Copying data from PC to DFU device\n", no_suffix_warning + "Error during download (LIBUSB_ERROR_PIPE)\n",
                 joined(plain_prepared, std::vector<std::string>{dnload_line(0, slice(three_blocks, 0, 16)), getstatus_line(4),
                                                                 getstatus_line(5), dnload_line(1, slice(three_blocks, 16, 16), "stall")})},
        run_case{"device gone on DNLOAD", {plain + ",fault=drop@dnload"}, {"-D", "{dir}/one_block.bin"}, 74,
                 plain_ready + "Copying data from PC to DFU device\n", no_suffix_warning + "Error during download (LIBUSB_ERROR_NO_DEVICE)\n",
                 joined(plain_prepared, std::vector<std::string>{dnload_line(0, one_block, "no-device"), "unplug 1-1 devnum=2"})},
        run_case{"GETSTATUS stalls after a block", {plain + ",fault=stall@getstatus#2"}, {"-D", "{dir}/one_block.bin"}, 74,
                 plain_ready + "Copying data from PC to DFU device\n", no_suffix_warning + "Error during download get_status (LIBUSB_ERROR_PIPE)\n",
                 joined(plain_prepared, std::vector<std::string>{dnload_line(0, one_block), "getstatus a1 03 0000 0000 0006 - stall"})},
        run_case{"short GETSTATUS reply after a block", {plain + ",fault=short=2@getstatus#2"}, {"-D", "{dir}/one_block.bin"}, 74,
                 plain_ready + "Copying data from PC to DFU device\n failed!\n",
                 no_suffix_warning +
                     status_line(10, "dfuERROR", 14, "Something went wrong, but the device does not know what it was"),
                 joined(plain_prepared, std::vector<std::string>{dnload_line(0, one_block), "getstatus a1 03 0000 0000 0006 0000 ok"})},
        run_case{"completion packet stalls", {plain + ",fault=stall@dnload#2"}, {"-D", "{dir}/one_block.bin"}, 74,
                 plain_ready + "Copying data from PC to DFU device\n", no_suffix_warning + "Error sending completion packet (LIBUSB_ERROR_PIPE)\n",
                 joined(plain_prepared, std::vector<std::string>{dnload_line(0, one_block), getstatus_line(4), getstatus_line(5),
                                                                 "dnload 21 01 0001 0000 0000 - stall"})},
        run_case{"GETSTATUS stalls after the completion packet", {plain + ",fault=stall@getstatus#4"}, {"-D", "{dir}/one_block.bin"}, 74,
                 plain_ready + download_text, no_suffix_warning + "unable to read DFU status after completion (LIBUSB_ERROR_PIPE)\n",
                 joined(plain_prepared, blocks_sent(one_block), std::vector<std::string>{"getstatus a1 03 0000 0000 0006 - stall"})},
        run_case{"GETSTATUS stalls during manifestation", {plain + ",fault=stall@getstatus#5"}, {"-D", "{dir}/one_block.bin"}, 74,
                 plain_ready + download_text + status_line(7, "dfuMANIFEST"),
                 no_suffix_warning + "unable to read DFU status after completion (LIBUSB_ERROR_PIPE)\n",
                 joined(plain_prepared, blocks_sent(one_block),
                        std::vector<std::string>{getstatus_line(7), "getstatus a1 03 0000 0000 0006 - stall"})},
        // The device leaves the bus by itself before the host resets it.
        run_case{"device gone before the reset after manifestation", {plain + ",fault=drop-after@getstatus#5"},
                 {"-D", "{dir}/one_block.bin"}, 0, plain_ready + download_text + manifested_text, no_suffix_warning,
                 joined(plain_prepared, blocks_sent(one_block),
                        std::vector<std::string>{getstatus_line(7), getstatus_line(8), "unplug 1-1 devnum=2"})},
        run_case{"slow answers", {plain + ",fault=delay=100@dnload#1+"}, {"-D", "{dir}/one_block.bin"}, 0,
                 plain_ready + download_text + manifested_text, no_suffix_warning,
                 joined(plain_prepared, blocks_sent(one_block), manifested())}};
}

// Printed once the output file could be opened; the row with an existing file stops earlier and
// expects plain_ready alone.
const std::string upload_start = plain_ready + "Copying data from DFU device to PC\n";

// Plain DFU upload into a new file.
std::vector<run_case> upload_cases()
{
    // An upload ends at the first reply shorter than the 16 bytes asked for: 40 bytes come as 16,
    // 16 and 8, while 32 bytes need a third request that returns nothing. The size given with -Z
    // is only compared, so 40 bytes against 50 print a message, keep the file and exit with 0.
    // With no data at all the same message appears, but the empty upload makes the run fail. When
    // the second request stalls, 16 bytes have arrived, yet the row names no output file because a
    // partial upload must not remain.
    return {
        run_case{"ended by a short block", {plain + ",image={dir}/three_blocks.bin"}, {"-U", "{dir}/upload.bin"}, 0,
                 upload_start + "\nUpload done.\nReceived a total of 40 bytes\n", "",
                 joined(plain_prepared, std::vector<std::string>{upload_line(0, 16, slice(three_blocks, 0, 16)),
                                                                 upload_line(1, 16, slice(three_blocks, 16, 16)),
                                                                 upload_line(2, 16, slice(three_blocks, 32, 8))}),
                 "upload.bin", three_blocks},
        run_case{"ended by an empty block", {plain + ",image={dir}/two_blocks.bin"}, {"-U", "{dir}/upload.bin"}, 0,
                 upload_start + "\nUpload done.\nReceived a total of 32 bytes\n", "",
                 joined(plain_prepared, std::vector<std::string>{upload_line(0, 16, slice(two_blocks, 0, 16)),
                                                                 upload_line(1, 16, slice(two_blocks, 16, 16)),
                                                                 upload_line(2, 16, {})}),
                 "upload.bin", two_blocks},
        run_case{"expected size differs", {plain + ",image={dir}/three_blocks.bin"}, {"-U", "{dir}/upload.bin", "-Z", "50"}, 0,
                 upload_start + "\nUpload done.\nReceived a total of 40 bytes\n",
                 "Unexpected number of bytes uploaded from device\n",
                 joined(plain_prepared, std::vector<std::string>{upload_line(0, 16, slice(three_blocks, 0, 16)),
                                                                 upload_line(1, 16, slice(three_blocks, 16, 16)),
                                                                 upload_line(2, 16, slice(three_blocks, 32, 8))}),
                 "upload.bin", three_blocks},
        run_case{"nothing to upload is a failure", {plain}, {"-U", "{dir}/upload.bin", "-Z", "100"}, 74,
                 upload_start + "\nFailed.\n", "Unexpected number of bytes uploaded from device\nNothing was uploaded\n",
                 joined(plain_prepared, std::vector<std::string>{upload_line(0, 16, {})})},
        run_case{"an existing file is never overwritten", {plain + ",image={dir}/three_blocks.bin"},
                 {"-U", "{dir}/existing.bin"}, 73, plain_ready,
                 "File exists: Cannot open file {dir}/existing.bin for writing\n", plain_prepared, "existing.bin", {1, 2, 3}},
        run_case{"a failed request leaves no file", {plain + ",image={dir}/three_blocks.bin,fault=stall@upload#2"},
                 {"-U", "{dir}/upload.bin"}, 74, upload_start + "\nReceived a total of 16 bytes\n",
                 "\nError during upload (LIBUSB_ERROR_PIPE)\n",
                 joined(plain_prepared, std::vector<std::string>{upload_line(0, 16, slice(three_blocks, 0, 16)),
                                                                 "upload a1 02 0001 0000 0010 - stall"})}};
}

// The other operations, the file identifier check and the final reset.
std::vector<run_case> operation_cases()
{
    // The file's IDs are compared after preparation, so a foreign file leaves a prepared device
    // and no DNLOAD. The leave request is a DNLOAD with block number 2 and no data; a reply of
    // dfuMANIFEST counts as success, and a device still idle on a second read gives status 1. With
    // -R, a device that came back under a new number gets no further request, one still there gets
    // DETACH and then a reset, and a failed download gets neither. The raw image row's title is a
    // key in the last-error test's map.
    return {
        run_case{"file for another device", {plain}, {"-d", "1209:0001", "-D", "{dir}/foreign.bin"}, 64, plain_ready,
                 "Error: File ID 1234:5678 does not match device (1209:0001 or 1209:0001)\n", plain_prepared},
        run_case{"file for any vendor", {plain + ",dump={dir}/memory.bin"}, {"-D", "{dir}/any_vendor.bin"}, 0,
                 "Match product ID from file: 0001\n" + plain_ready + download_text + manifested_text, "",
                 joined(plain_prepared, blocks_sent(one_block), manifested()), "memory.bin", one_block},
        run_case{"a raw image on a DfuSe boot loader needs an address", {"tessaro,alts=1"},
                 {"-D", "{dir}/one_block.bin"}, 64,
                 opening("0483:df11", "Device", "011a") + preparation("011a") +
                     "Device returned transfer size 2048\n" + flash_layout_name,
                 no_suffix_warning +
                     "Only DfuSe file version 1.1a is supported\n(for raw binary download, use the --dfuse-address "
                     "option)\n",
                 {plain_plugged, set_alt_0, getstatus_line(2)}},
        run_case{"DfuSe target string on a plain device", {plain}, {"-s", "0x08000000", "-D", "{dir}/one_block.bin"}, 74,
                 opening("1209:0001", "Device", "0110") + preparation("0110") +
                     "Warning: DfuSe option used on non-DfuSe device\nDevice returned transfer size 16\n",
                 no_suffix_warning +
                     "Could not read name, sscanf returned 0\nFailed to parse memory layout for alternate interface 0\n",
                 plain_prepared},
        run_case{"leave on a plain device", {plain}, {"-L"}, 74, plain_ready, "Non-dfuse leave unsupported\n", plain_prepared},
        // The boot loader answers dfuMANIFEST and leaves the bus: it did as asked.
        run_case{"leave on the boot loader", {"tessaro,alts=1"}, {"-L"}, 0,
                 opening("0483:df11", "Device", "011a") + preparation("011a") + "Device returned transfer size 2048\n" +
                     "Submitting leave request...\nTransitioning to dfuMANIFEST state\n",
                 "",
                 {plain_plugged, set_alt_0, getstatus_line(2), getstatus_line(2), "leave 21 01 0002 0000 0000 - ok",
                  getstatus_line(7), "unplug 1-1 devnum=2"}},
        // A manifestation tolerant part that takes the leave request and stays.
        run_case{"leave on a boot loader that stays", {"tessaro,alts=1,after-leave=idle"}, {"-L"}, 1,
                 opening("0483:df11", "Device", "011a") + preparation("011a") + "Device returned transfer size 2048\n" +
                     "Submitting leave request...\n",
                 "Error: DFU state is DFU Idle (expected Manifest)\n",
                 {plain_plugged, set_alt_0, getstatus_line(2), getstatus_line(2), "leave 21 01 0002 0000 0000 - ok",
                  getstatus_line(2), getstatus_line(2)}},
        run_case{"final reset after the device has gone", {plain}, {"-D", "{dir}/one_block.bin", "-R"}, 0,
                 plain_ready + download_text + manifested_text + "Resetting USB to switch back to Run-Time mode\n",
                 no_suffix_warning + "can't detach\n", joined(plain_prepared, blocks_sent(one_block), manifested())},
        run_case{"final reset of a device still there", {plain + ",manifest=tolerant"}, {"-D", "{dir}/one_block.bin", "-R"}, 0,
                 plain_ready + download_text + status_line(7, "dfuMANIFEST") + idle_line + "Done!\n" +
                     "Resetting USB to switch back to Run-Time mode\n",
                 no_suffix_warning + "can't detach\n",
                 joined(plain_prepared, blocks_sent(one_block),
                        std::vector<std::string>{getstatus_line(7), getstatus_line(2), plain_detach_refused, "reset"})},
        run_case{"no final reset after a failure", {plain + ",fault=stall@dnload"}, {"-D", "{dir}/one_block.bin", "-R"}, 74,
                 plain_ready + "Copying data from PC to DFU device\n", no_suffix_warning + "Error during download (LIBUSB_ERROR_PIPE)\n",
                 joined(plain_prepared, std::vector<std::string>{dnload_line(0, one_block, "stall")})}};
}

// Each call builds the rows afresh, so a caller may erase from the list it gets, as
// failing_run_cases does.
std::vector<run_case> all_run_cases()
{
    std::vector<run_case> all;
    // A new group has to be added here, or its rows never run. The functions must share one
    // signature for the braced list to have a type. Rows are moved out of each group's temporary
    // list, which lives until the inner loop ends.
    for (auto cases : {&runtime_cases, &preparation_cases, &selection_cases, &download_cases, &upload_cases, &operation_cases})
        for (run_case& given : cases())
            all.push_back(std::move(given));
    return all;
}
