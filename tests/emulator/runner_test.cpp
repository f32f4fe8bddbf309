// The dfu-emulator runner with real clients: lsusb, and the exit status it passes on.

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include <gtest/gtest.h>

#include "command.h"
#include "scratch_folder.h"
#include "page_pattern.h"

namespace {

// Runs the dfu-emulator program with a client command after "--" and judges the run by its exit
// status, its output and the files it leaves. Flash images and state text go through a scratch
// folder: the paths are passed in the device description and the files are read back once the
// runner has ended. Flash offsets in a dump are device addresses less 0x08000000. Exit statuses
// come either from the client, passed through, or from the runner itself when it refuses its
// arguments.
std::vector<uint8_t> read_bytes(const std::string& path)
{
    // A file that cannot be opened yields no bytes rather than an error, so callers assert the
    // size before they index into the result.
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string read_text(const std::string& path)
{
    const std::vector<uint8_t> bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

command_result run_emulated(const std::vector<std::string>& arguments)
{
    // The timing option belongs to the runner and so must stand before the "--" that the arguments
    // bring with them.
    std::vector<std::string> argv{DFU_EMULATOR, "--timing", "zero"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_command(argv);
}

TEST(DfuEmulator, LsusbReadsTheBootLoaderDescriptorsAndInterfaceNames)
{
    const command_result result = run_emulated({"--", "lsusb", "-v", "-d", "0483:df11"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The newline added to each entry pins the end of the line, trailing blanks included, while
    // the start is not pinned. The flash name gives 256 pages of 2 KiB, the 512 KiB that the dumps
    // below must have.
    for (const char* line : {
             "Bus 001 Device 002: ID 0483:df11 STMicroelectronics STM32  BOOTLOADER",
             "  idVendor           0x0483 ",
             "  idProduct          0xdf11 ",
             "  iSerial                 3 3478396B3532",
             "      bInterfaceClass       254 ",
             "      bInterfaceProtocol      2 ",
             "      iInterface              4 @Internal Flash  /0x08000000/256*02Kg",
             "      iInterface              5 @Option Bytes  /0x1FFFF800/01*016 e",
             "        wTransferSize                    2048 bytes",
             "        bcdDFUVersion                   1.1a",
         })
        EXPECT_NE(result.out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << result.out;
}

TEST(DfuEmulator, ALibusbClientErasesProgramsAndReadsBackAPage)
{
    scratch_folder scratch;
    const std::string dump = scratch.file("flash.bin");
    const std::string state = scratch.file("state.txt");
    const command_result result =
        run_emulated({"-d", "tessaro,dump=" + dump + ",state=" + state, "--", DFUSE_PAGE, "0x08004000"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("read back: same\n"), std::string::npos) << result.out;

    const std::vector<uint8_t> flash = read_bytes(dump);
    ASSERT_EQ(flash.size(), 512u * 1024u);
    // The pattern depends on the page: 0x08004000 >> 11 is 0x10008, so its first byte is 0x08 and
    // the next 0x08 + 37 = 0x2D. Data written for another nearby page would not match.
    const std::vector<uint8_t> pattern = page_pattern(0x08004000);
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), flash.begin() + 0x4000));
    // Together with the next check this covers everything outside the page from 0x4000 up to
    // 0x4800, so an erase or write that strays is caught.
    EXPECT_TRUE(std::all_of(flash.begin(), flash.begin() + 0x4000, [](uint8_t byte) { return byte == 0xFF; }));
    EXPECT_TRUE(std::all_of(flash.begin() + 0x4800, flash.end(), [](uint8_t byte) { return byte == 0xFF; }));
    // The three lines are searched as one string, so they must follow each other in this order.
    EXPECT_NE(read_text(state).find("address-pointer: 0x08004000\nread-protected: no\nsuccess-flag: absent\n"),
              std::string::npos)
        << read_text(state);
}

TEST(DfuEmulator, ProgrammingAPageThatIsNotErasedFailsAsOnFlash)
{
    scratch_folder scratch;
    const std::string image = scratch.file("image.bin");
    const std::string dump = scratch.file("flash.bin");
    // The temporary stream is closed at the end of this statement, so the image is complete before
    // the runner starts. 0x4800 bytes fill nine pages, the last being the one at 0x4000 that the
    // client tries to program.
    std::ofstream(image, std::ios::binary) << std::string(0x4800, '\x12');
    const command_result result = run_emulated(
        {"-d", "tessaro,image=" + image + ",dump=" + dump, "--", DFUSE_PAGE, "--no-erase", "0x08004000"});
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    // dfuERROR with errCHECK_ERASED, and the page keeps what it held.
    EXPECT_NE(result.out.find("program: result 6 state 10 status 5\n"), std::string::npos) << result.out;
    const std::vector<uint8_t> flash = read_bytes(dump);
    // The dump spans the whole flash although the image was shorter.
    ASSERT_EQ(flash.size(), 512u * 1024u);
    EXPECT_TRUE(std::all_of(flash.begin() + 0x4000, flash.begin() + 0x4800, [](uint8_t byte) { return byte == 0x12; }));
}

TEST(DfuEmulator, PassesTheCommandExitStatusThrough)
{
    EXPECT_EQ(run_emulated({"--", "sh", "-c", "exit 3"}).status, 3);
    // The shell kills itself with SIGTERM, signal 15, and the runner reports that as 143, the way
    // shells do.
    EXPECT_EQ(run_emulated({"--", "sh", "-c", "kill -TERM $$"}).status, 128 + 15);
}

TEST(DfuEmulator, RefusesBadDescriptionsWithUsageStatus)
{
    for (const char* description : {"nonesuch", "tessaro,colour=red", "tessaro,fault=melt@getstatus",
                                    "tessaro,bus=0", "tessaro,transfer=70000", "tessaro,timing=slow",
                                    "tessaro,port=1.9", "dfu,protected"}) {
        // The command would exit with 0, so status 64 can only come from the runner.
        const command_result result = run_emulated({"-d", description, "--", "true"});
        EXPECT_EQ(result.status, 64) << description;
        EXPECT_NE(result.err.find("dfu-emulator: "), std::string::npos) << description;
    }
    // Goes around run_emulated, which would put its own valid timing option first.
    EXPECT_EQ(run_command({DFU_EMULATOR, "--timing", "slow", "--", "true"}).status, 64);
    // 127 is the status shells use for a command that cannot be found.
    EXPECT_EQ(run_emulated({"--", "/nonexistent/program"}).status, 127);
}

}  // namespace
