// DfuSe downloads, uploads and the leave request through the real vornix binary against
// the emulated TessaroStation boot loader.

#include "test_files.h"
#include "update_log.h"
#include "vornix_run.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vornix;

namespace {

const std::vector<std::string> instrument = {"-a", "0", "-d", "0483:df11"};

// Puts the device selection in front of the case's own options, so each test names just what it is
// about.
std::vector<std::string> with_instrument(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), instrument.begin(), instrument.end());
    return arguments;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// 512 KiB of 0xFF, the value of erased flash, covering 0x08000000 to 0x0807FFFF.
std::vector<std::uint8_t> erased_flash()
{
    return std::vector<std::uint8_t>(512 * 1024, 0xFF);
}

// The image of 492000 bytes fills 240 pages of 2048 bytes and 480 bytes of one more, so it ends at
// 0x080781E0, below the flag page at 0x0807C000. Log and flash are compared in full, which pins
// the order of the requests as well as their outcome.
TEST(DfuseCli, DesktopUpdateWritesImageAndFlag)
{
    const scratch_folder files;
    const bytes image = pattern(492000);
    const vornix_run run = run_vornix(
        "", with_instrument({"--dfuse-address", "0x08000000:492000:reverse-erase", "-D", files.write("image.bin", image)}));
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.log_from("erase"), desktop_update_log(image));
    EXPECT_EQ(run.flash, flash_after_update(image));
    EXPECT_TRUE(contains(run.result.out, "Flag written successfully after firmware update.\n"));
}

TEST(DfuseCli, MassEraseUpdateWritesImageAndFlagWithoutPageErases)
{
    const scratch_folder files;
    const bytes image = pattern(492000);
    // The flash starts as all zeros, so a byte that the mass erase missed cannot pass for an
    // erased one.
    const vornix_run run =
        run_vornix(",image=" + files.write("old.bin", bytes(512 * 1024, 0x00)),
                   with_instrument({"--dfuse-address", "0x08000000:492000:mass-erase:force", "-D",
                                    files.write("image.bin", image)}));
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.flash, flash_after_update(image));
    // rfind with position 0 matches at the start of the line alone, so a line starting with
    // "mass-erase " does not count as a page erase.
    EXPECT_TRUE(std::none_of(run.log.begin(), run.log.end(), [](const std::string& line) { return line.rfind("erase ", 0) == 0; }));
    EXPECT_EQ(std::count_if(run.log.begin(), run.log.end(), [](const std::string& line) { return line.rfind("mass-erase ", 0) == 0; }), 1);
}

// One run of the binary with the outcome it must have. The arguments IMAGE and CONTAINER are
// placeholders that the test replaces with the paths of files it writes, since the scratch folder
// does not exist yet when the cases are listed.
struct mode_case {
    const char* title;
    // Follows the image option directly, so a value that is not empty starts with its own comma.
    std::string device;  // added to the boot loader's description
    std::vector<std::string> arguments;
    int status;
    std::string out;  // must appear in standard output
    std::string err;  // must appear in standard error
    // When false, the flash is not compared at all; it does not claim that the old image survived.
    bool flash_erased;
    // Whether the device is still on the bus at the end; false for the two cases that send the
    // leave request.
    bool present_after;
};

// GoogleTest finds this by argument-dependent lookup and prints the title in place of the struct's
// raw bytes.
void PrintTo(const mode_case& given, std::ostream* out)
{
    *out << given.title;
}

class DfuseModes : public testing::TestWithParam<mode_case> {};

TEST_P(DfuseModes, EndWithTheirStatus)
{
    const mode_case& given = GetParam();
    const scratch_folder files;
    // Flash that starts with 8192 patterned bytes makes an erase visible; on blank flash the check
    // for erased contents would pass without one.
    const std::string old_image = files.write("old.bin", pattern(8192));
    std::vector<std::string> arguments = with_instrument(given.arguments);
    // CONTAINER becomes 400 patterned bytes with a suffix of version 0x011A and no DfuSe prefix,
    // so its suffix is what tells it from a raw image.
    for (std::string& argument : arguments)
        if (argument == "IMAGE")
            argument = files.write("image.bin", pattern(3000));
        else if (argument == "CONTAINER")
            argument = files.write("image.dfu", with_suffix(pattern(400), 0x0483, 0xDF11, 0x011A));
    const vornix_run run = run_vornix(",image=" + old_image + given.device, arguments);
    EXPECT_EQ(run.result.status, given.status);
    EXPECT_TRUE(contains(run.result.out, given.out)) << run.result.out;
    EXPECT_TRUE(contains(run.result.err, given.err)) << run.result.err;
    if (given.flash_erased) {
        EXPECT_EQ(run.flash, erased_flash());
    }
    EXPECT_EQ(run.present(), given.present_after) << run.state;
}

// Status 64 stands for options or files that are refused, 74 for a download that failed on the
// way. In the reverse-erase case with mass erase, the mass erase has already gone through when the
// flag page is refused, so the flash must be blank although the run fails. The titles double as
// test names, which GoogleTest limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DfuseModes,
    testing::Values(
        mode_case{"MassEraseNeedsForce", "", {"-s", "0x08000000:mass-erase"}, 64, "",
                  "The mass erase command can only be used with force\n", false, true},
        mode_case{"MassEraseInCommandMode", "", {"-s", "0x08000000:mass-erase:force"}, 0,
                  "Performing mass erase, this can take a moment\nDfuSe command mode\n", "", true, true},
        mode_case{"CommandModeDoesNothingElse", "", {"-s", "0x08000000"}, 0, "DfuSe command mode\n", "", false, true},
        mode_case{"ReadUnprotectNeedsForce", ",protected", {"-s", ":unprotect"}, 64, "",
                  "The read unprotect command will erase the flash memoryand can only be used with force\n\n", false,
                  true},
        // The part wipes itself and comes back unprotected.
        mode_case{"ReadUnprotectWipesThePart", ",protected", {"-s", ":unprotect:force"}, 0,
                  "Device disconnects, erases flash and resets now\n", "", true, true},
        mode_case{"ReverseEraseWithMassEraseRefusesTheFlagPage", "",
                  {"-s", "0x08000000:reverse-erase:mass-erase:force", "-D", "IMAGE"}, 74,
                  "ERROR: Unable to erase FLAG PAGE!\n",
                  "Error: Failed to write firmware, aborting, success flag has not been written!. Error code: -2\n",
                  true, true},
        mode_case{"ADfuseFileIsNoRawImage", "", {"-s", "0x08000000", "-D", "CONTAINER"}, 64, "",
                  "This is a DfuSe file, not meant for raw download\n", false, true},
        mode_case{"ARawImageNeedsAnAddress", "", {"-D", "IMAGE"}, 64, "",
                  "Only DfuSe file version 1.1a is supported\n"
                  "(for raw binary download, use the --dfuse-address option)\n",
                  false, true},
        mode_case{"LeaveAfterTheDownload", "", {"-s", "0x08000000:leave", "-D", "IMAGE"}, 0,
                  "Submitting leave request...\n", "", false, false},
        // The instrument answers dfuMANIFEST and leaves the bus: the restart worked.
        mode_case{"LeaveModeOnTheInstrument", "", {"-L"}, 0, "Submitting leave request...\n", "", false, false}),
    [](const testing::TestParamInfo<mode_case>& named) { return std::string(named.param.title); });

// Aborts are looked for from the erase on, so one sent earlier, while the device is brought to
// idle, does not fail the test.
TEST(DfuseCli, WillResetSkipsTheReturnToIdle)
{
    const scratch_folder files;
    const bytes image = pattern(3000);
    const vornix_run run =
        run_vornix("", with_instrument({"-s", "0x08000000:will-reset", "-D", files.write("image.bin", image)}));
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    // Compares the first 3000 bytes alone; what lies behind the image is left open.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), run.flash.begin()));
    const std::vector<std::string> from_erase = run.log_from("erase");
    EXPECT_TRUE(std::none_of(from_erase.begin(), from_erase.end(),
                             [](const std::string& line) { return line.rfind("abort ", 0) == 0; }));
}

// No length is given with the address, so the upload has to run to the end of the 512 KiB segment
// by itself.
TEST(DfuseCli, UploadOfAWholeSegmentEqualsTheFlash)
{
    const scratch_folder files;
    const vornix_run run = run_vornix(",image=" + files.write("flash.bin", pattern(512 * 1024)),
                                      with_instrument({"-s", "0x08000000", "-U", files.file("upload.bin")}));
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(files.read("upload.bin"), run.flash);
}

// 5000 bytes in transfers of 2048 make two full blocks and a last one of 904, which must not be
// padded or dropped.
TEST(DfuseCli, UploadWithAShortLastBlockEqualsTheFlash)
{
    const scratch_folder files;
    const vornix_run run = run_vornix(",image=" + files.write("flash.bin", pattern(512 * 1024)),
                                      with_instrument({"-t", "2048", "-s", "0x08000000:5000", "-U", files.file("upload.bin")}));
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(files.read("upload.bin"), bytes(run.flash.begin(), run.flash.begin() + 5000));
}

// The closing letter d in the layout string marks the 256 pages of 2 KiB as writable but neither
// readable nor erasable, so the upload is refused on the strength of the layout.
TEST(DfuseCli, UploadFromAWriteOnlySegmentIsRefused)
{
    const scratch_folder files;
    const vornix_run run = run_vornix(",name=@Internal Flash  /0x08000000/256*02Kd",
                                      with_instrument({"-s", "0x08000000", "-U", files.file("upload.bin")}));
    EXPECT_EQ(run.result.status, 64);
    EXPECT_TRUE(contains(run.result.err, "Page at 0x08000000 is not readable\n")) << run.result.err;
}

}  // namespace
