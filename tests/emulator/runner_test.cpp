// The dfu-emulator runner with real clients: lsusb, and the exit status it passes on.

#include <gtest/gtest.h>

#include "command.h"

namespace {

command_result run_emulated(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{DFU_EMULATOR, "--timing", "zero"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_command(argv);
}

TEST(dfu_emulator, lsusb_reads_the_boot_loader_descriptors_and_interface_names)
{
    const command_result result = run_emulated({"--", "lsusb", "-v", "-d", "0483:df11"});
    ASSERT_EQ(result.status, 0) << result.err;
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

TEST(dfu_emulator, passes_the_command_exit_status_through)
{
    EXPECT_EQ(run_emulated({"--", "sh", "-c", "exit 3"}).status, 3);
    EXPECT_EQ(run_emulated({"--", "sh", "-c", "kill -TERM $$"}).status, 128 + 15);
}

TEST(dfu_emulator, refuses_bad_descriptions_with_usage_status)
{
    for (const char* description : {"nonesuch", "tessaro,colour=red", "tessaro,fault=melt@getstatus",
                                    "tessaro,bus=0", "tessaro,transfer=70000"}) {
        const command_result result = run_emulated({"-d", description, "--", "true"});
        EXPECT_EQ(result.status, 64) << description;
        EXPECT_NE(result.err.find("dfu-emulator: "), std::string::npos) << description;
    }
    EXPECT_EQ(run_emulated({"--", "/nonexistent/program"}).status, 127);
}

}  // namespace
