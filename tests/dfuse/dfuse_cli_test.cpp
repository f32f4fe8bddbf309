// DfuSe downloads, uploads and the leave request through the real vornix binary against
// the emulated TessaroStation boot loader.

#include "test_files.h"
#include "update_log.h"
#include "dfuse_mode_cases.h"
#include "vornix_run.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vornix;

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// 512 KiB of 0xFF, the value of erased flash, covering 0x08000000 to 0x0807FFFF.
std::vector<std::uint8_t> erased_flash()
{
    return std::vector<std::uint8_t>(512 * 1024, 0xFF);
}

std::vector<std::uint8_t> with_erased_rest(std::vector<std::uint8_t> start)
{
    start.resize(512 * 1024, 0xFF);
    return start;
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

class DfuseModes : public testing::TestWithParam<mode_case> {};

TEST_P(DfuseModes, EndWithTheirStatus)
{
    const mode_case& given = GetParam();
    const scratch_folder files;
    const std::string old_image = files.write("old.bin", pattern(8192));
    const std::vector<std::string> arguments = arguments_with_files(given, files);
    const vornix_run run = run_vornix(",image=" + old_image + given.device, arguments);
    EXPECT_EQ(run.result.status, given.status);
    EXPECT_TRUE(contains(run.result.out, given.out)) << run.result.out;
    EXPECT_TRUE(contains(run.result.err, given.err)) << run.result.err;
    if (given.flash_erased) {
        EXPECT_EQ(run.flash, erased_flash());
    } else if (given.status == 64) {
        EXPECT_EQ(run.flash, with_erased_rest(pattern(8192))) << "a refused run changed the flash";
    }
    if (given.err.find("cannot be used with a file to download") != std::string::npos) {
        EXPECT_EQ(run.log, std::vector<std::string>{"plug 1-1 devnum=2"}) << "refused after asking the device";
    }
    EXPECT_EQ(run.present(), given.present_after) << run.state;
}

INSTANTIATE_TEST_SUITE_P(Cases, DfuseModes, testing::ValuesIn(dfuse_mode_cases()),
                         [](const testing::TestParamInfo<mode_case>& named) { return std::string(named.param.title); });

TEST(DfuseCli, WillResetSkipsTheReturnToIdle)
{
    const scratch_folder files;
    const bytes image = pattern(3000);
    const vornix_run run =
        run_vornix("", with_instrument({"-s", "0x08000000:will-reset", "-D", files.write("image.bin", image)}));
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_TRUE(std::equal(image.begin(), image.end(), run.flash.begin()));
    // The check of the flag page's erase returns to dfuIDLE; nothing after the flag does.
    const std::vector<std::string> from_erase = run.log_from("erase");
    const auto last_write = std::find_if(from_erase.rbegin(), from_erase.rend(),
                                         [](const std::string& line) { return line.rfind("write ", 0) == 0; });
    ASSERT_NE(last_write, from_erase.rend());
    EXPECT_TRUE(std::none_of(from_erase.rbegin(), last_write,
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
