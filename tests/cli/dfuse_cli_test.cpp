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

// Drives downloads, uploads and mode options of the vornix program against an emulated 512 KiB
// flash. Each test writes its input files to a scratch folder, adds the starting image or a fault
// to the device's description, and then checks exit status, messages, request log and flash.
// Tables of cases feed the parameterised tests, which branch on the expected status: a run that
// succeeds must give the exact bytes, while refused downloads must leave the flash as it was and
// failed uploads must leave no file.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::vector<std::uint8_t> erased_flash()
{
    return std::vector<std::uint8_t>(512 * 1024, 0xFF);
}

// Pads with 0xFF up to the full flash: 8192 given bytes are followed by 516096 erased ones. A
// start longer than 512 KiB would be cut off.
std::vector<std::uint8_t> with_erased_rest(std::vector<std::uint8_t> start)
{
    start.resize(512 * 1024, 0xFF);
    return start;
}

TEST(DfuseCli, DesktopUpdateWritesImageAndFlag)
{
    const scratch_folder files;
    const bytes image = pattern(492000);
    const vornix_run run = run_vornix(
        "", with_instrument({"--dfuse-address", "0x08000000:492000:reverse-erase", "-D", files.write("image.bin", image)}));
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    // The requests are compared in order, so an extra, missing or swapped request fails even when
    // the flash comes out right.
    EXPECT_EQ(run.log_from("erase"), desktop_update_log(image));
    EXPECT_EQ(run.flash, flash_after_update(image));
    EXPECT_TRUE(contains(run.result.out, "Flag written successfully after firmware update.\n"));
}

TEST(DfuseCli, MassEraseUpdateWritesImageAndFlagWithoutPageErases)
{
    const scratch_folder files;
    const bytes image = pattern(492000);
    const vornix_run run =
        run_vornix(",image=" + files.write("old.bin", bytes(512 * 1024, 0x00)),
                   with_instrument({"--dfuse-address", "0x08000000:492000:mass-erase:force", "-D",
                                    files.write("image.bin", image)}));
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.flash, flash_after_update(image));
    EXPECT_TRUE(std::none_of(run.log.begin(), run.log.end(), [](const std::string& line) { return line.rfind("erase ", 0) == 0; }));
    // Exactly one: a second mass erase would wipe what had been written before it.
    EXPECT_EQ(std::count_if(run.log.begin(), run.log.end(), [](const std::string& line) { return line.rfind("mass-erase ", 0) == 0; }), 1);
}

class DfuseModes : public testing::TestWithParam<mode_case> {};

TEST_P(DfuseModes, EndWithTheirStatus)
{
    const mode_case& given = GetParam();
    const scratch_folder files;
    // Only the first 8192 bytes are filled, which lets the checks below tell an erased flash from
    // an untouched one.
    const std::string old_image = files.write("old.bin", pattern(8192));
    const std::vector<std::string> arguments = arguments_with_files(given, files);
    const vornix_run run = run_vornix(",image=" + old_image + given.device, arguments);
    EXPECT_EQ(run.result.status, given.status);
    EXPECT_TRUE(contains(run.result.out, given.out)) << run.result.out;
    EXPECT_TRUE(contains(run.result.err, given.err)) << run.result.err;
    // An expected erase is checked first. Otherwise only status 64, a refusal, promises an
    // unchanged flash; for other statuses the flash is not compared.
    if (given.flash_erased) {
        EXPECT_EQ(run.flash, erased_flash());
    } else if (given.status == 64) {
        EXPECT_EQ(run.flash, with_erased_rest(pattern(8192))) << "a refused run changed the flash";
    }
    // The expected message selects the cases that must be refused from the options alone, with
    // nothing in the log but the plug-in line.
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
    // Only the 3000 image bytes are compared here; this test is about the requests that follow.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), run.flash.begin()));
    // The check of the flag page's erase returns to dfuIDLE; nothing after the flag does.
    const std::vector<std::string> from_erase = run.log_from("erase");
    // Searching from the end finds the last write, which is the flag's, as the flag goes in after
    // the image.
    const auto last_write = std::find_if(from_erase.rbegin(), from_erase.rend(),
                                         [](const std::string& line) { return line.rfind("write ", 0) == 0; });
    // Without a write the range below would be the whole log and the check would mean nothing, so
    // the test stops here.
    ASSERT_NE(last_write, from_erase.rend());
    // From rbegin up to last_write are the lines logged after that write, newest first, without
    // the write itself. An abort among them would be the return to idle that will-reset must leave
    // out.
    EXPECT_TRUE(std::none_of(from_erase.rbegin(), last_write,
                             [](const std::string& line) { return line.rfind("abort ", 0) == 0; }));
}

TEST(DfuseCli, UploadOfAWholeSegmentEqualsTheFlash)
{
    const scratch_folder files;
    // With no length after the address, the upload runs to the end of the segment, here the full
    // 512 KiB.
    const vornix_run run = run_vornix(",image=" + files.write("flash.bin", pattern(512 * 1024)),
                                      with_instrument({"-s", "0x08000000", "-U", files.file("upload.bin")}));
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(files.read("upload.bin"), run.flash);
}

TEST(DfuseCli, UploadWithAShortLastBlockEqualsTheFlash)
{
    const scratch_folder files;
    // 5000 bytes in blocks of 2048 are two full blocks and a last one of 904, so the file must not
    // be rounded up to whole blocks.
    const vornix_run run = run_vornix(",image=" + files.write("flash.bin", pattern(512 * 1024)),
                                      with_instrument({"-t", "2048", "-s", "0x08000000:5000", "-U", files.file("upload.bin")}));
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(files.read("upload.bin"), bytes(run.flash.begin(), run.flash.begin() + 5000));
}

TEST(DfuseCli, UploadFromAWriteOnlySegmentIsRefused)
{
    const scratch_folder files;
    // The name describes 256 pages of 2 KiB. The closing letter d marks them as writable but
    // neither readable nor erasable.
    const vornix_run run = run_vornix(",name=@Internal Flash  /0x08000000/256*02Kd",
                                      with_instrument({"-s", "0x08000000", "-U", files.file("upload.bin")}));
    EXPECT_EQ(run.result.status, 64);
    EXPECT_TRUE(contains(run.result.err, "Page at 0x08000000 is not readable\n")) << run.result.err;
}

// A control transfer on this host carries at most 4096 bytes. A larger -t is refused
// before any request; a device that offers more is read back in 4096-byte blocks. Each
// instrument starts with an older firmware and its flag, which only a finished update
// may replace.
struct transfer_size_case {
    const char* title;
    std::string device;              // added to the boot loader's description
    std::vector<std::string> given;  // -t and its argument, or nothing
    int status;
    std::string said;  // on standard error when refused, else on standard output
};

// GoogleTest finds this overload by the argument's type and prints the title in failure messages
// instead of the struct's raw bytes.
void PrintTo(const transfer_size_case& given, std::ostream* out)
{
    *out << given.title;
}

class TransferSizes : public testing::TestWithParam<transfer_size_case> {};

TEST_P(TransferSizes, NeverFailAfterTheErase)
{
    const transfer_size_case& given = GetParam();
    const scratch_folder files;
    // A finished older update with its flag, so the comparison for refused runs covers the flag as
    // well as the firmware.
    const bytes older = flash_after_update(bytes(20000, 0x5A));
    const bytes image = pattern(20000);
    // The -t option, if there is one, comes first, and the address, verify and file options are
    // the same in each case.
    std::vector<std::string> arguments = given.given;
    for (const char* argument : {"--dfuse-address", "0x08000000:20000:verify", "-D"})
        arguments.emplace_back(argument);
    arguments.push_back(files.write("image.bin", image));
    const vornix_run run = run_vornix(",image=" + files.write("older.bin", older) + given.device, with_instrument(arguments));
    EXPECT_EQ(run.result.status, given.status) << run.result.err;
    if (given.status == 0) {
        // A run that succeeds is checked on standard output, a refused one on standard error.
        EXPECT_TRUE(contains(run.result.out, given.said)) << run.result.out;
        EXPECT_EQ(run.flash, flash_after_update(image));
        // 20000 bytes: four whole blocks, then the rest from a new address.
        EXPECT_EQ(std::count_if(run.log.begin(), run.log.end(),
                                [](const std::string& line) {
                                    // In a line such as "read a1 02 0002 0000 1000 ", the five
                                    // characters from position 21 are the length in hexadecimal
                                    // and a space. 0x1000 is 4096. The last 3616 bytes (20000 - 4
                                    // * 4096) have another length and are not counted. The prefix
                                    // is tested first because substr throws on a line shorter than
                                    // 21 characters.
                                    return line.rfind("read a1 02 ", 0) == 0 && line.substr(21, 5) == "1000 ";
                                }),
                  4)
            << "the image is not read back in 4096-byte blocks";
    } else {
        EXPECT_TRUE(contains(run.result.err, given.said)) << run.result.err;
        EXPECT_EQ(run.flash, older) << "a refused run changed the flash";
        // No set-interface request means the size was refused before the device was set up, so
        // there was no chance of an erase.
        EXPECT_TRUE(run.log_from("set-interface").empty()) << "a refused run reached the instrument";
    }
}

const std::string too_large = "must be from 0 to 4096: a control transfer on this host carries at most 4096 bytes\n";

// 4096 is the largest size accepted and 4097 the smallest refused; 65535 is the most a 16-bit
// length field can name. A device offering 8192 must not cause a failure: without -t the size is
// lowered to 4096 and the run says so.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferSizes,
    testing::Values(transfer_size_case{"LargestTheHostCarries", ",transfer=8192", {"-t", "4096"}, 0, "Flag written successfully"},
                    transfer_size_case{"OneByteMore", "", {"-t", "4097"}, 64, too_large},
                    transfer_size_case{"LargestAControlRequestNames", "", {"-t", "65535"}, 64, too_large},
                    transfer_size_case{"OfferedByTheDevice", ",transfer=8192", {}, 0,
                                       "Device returned transfer size 8192\nLimiting transfer size to 4096, the most "
                                       "a control transfer carries on this host\n"}),
    [](const testing::TestParamInfo<transfer_size_case>& named) { return std::string(named.param.title); });

// An upload of a length asked for that ends early is a failure, and a failed upload
// leaves no file behind, neither under its name nor beside it.
struct upload_case {
    const char* title;
    std::string device;  // added to the boot loader's description
    const char* target;
    int status;
    std::string err;       // what standard error must hold
    std::size_t kept = 0;  // bytes of the flash in the file of an upload that succeeded
};

void PrintTo(const upload_case& given, std::ostream* out)
{
    *out << given.title;
}

class DfuseUploads : public testing::TestWithParam<upload_case> {};

// On failure the listing is checked as well as the status, so neither a partial upload.bin nor a
// temporary file may stay.
TEST_P(DfuseUploads, GiveAWholeFileOrNone)
{
    const upload_case& given = GetParam();
    const scratch_folder files;
    const bytes flash = pattern(512 * 1024);
    // The fault is added after the image in the device's description. A case without one runs
    // against a device that answers normally.
    const vornix_run run = run_vornix(",image=" + files.write("flash.bin", flash) + given.device,
                                      with_instrument({"-s", given.target, "-U", files.file("upload.bin")}));
    EXPECT_EQ(run.result.status, given.status);
    EXPECT_TRUE(contains(run.result.err, given.err)) << run.result.err;
    if (given.status == 0) {
        // The file must equal the first kept bytes of the flash, so its length is checked together
        // with its content.
        EXPECT_EQ(files.read("upload.bin"), bytes(flash.begin(), flash.begin() + static_cast<long>(given.kept)));
        EXPECT_EQ(files.names(), (std::vector<std::string>{"flash.bin", "upload.bin"}));
    } else {
        // The closing message must not appear either, or a user could take a failed upload for a
        // finished one.
        EXPECT_FALSE(contains(run.result.out, "Upload done.")) << run.result.out;
        EXPECT_EQ(files.names(), std::vector<std::string>{"flash.bin"}) << "a failed upload left a file";
    }
}

// Blocks are 2048 bytes here. With a second reply of 1000 the upload stops at 2048 + 1000 = 3048;
// with an empty second reply it stops at 2048, and with an empty first one at 0. The same 3048
// bytes are a failure when 5000 were asked for and a success when no length was given.
INSTANTIATE_TEST_SUITE_P(
    Cases, DfuseUploads,
    testing::Values(upload_case{"TheLengthAskedFor", "", "0x08000000:5000", 0, "", 5000},
                    upload_case{"AShortReplyBeforeTheLength", ",fault=short=1000@read#2", "0x08000000:5000", 74,
                                "Upload ended after 3048 of 5000 bytes\n"},
                    upload_case{"AnEmptyReplyBeforeTheLength", ",fault=short=0@read#1", "0x08000000:5000", 74,
                                "Upload ended after 0 of 5000 bytes\n"},
                    upload_case{"AnEmptyReplyWithoutAnAddress", ",fault=short=0@read#2", ":5000", 74,
                                "Upload ended after 2048 of 5000 bytes\n"},
                    upload_case{"AFailedRead", ",fault=stall@read#2", "0x08000000:5000", 74,
                                "dfuse_upload: libusb_control_transfer returned -9 (LIBUSB_ERROR_PIPE)\n"},
                    // Without a length the segment's end bounds the upload: a short reply ends it.
                    upload_case{"AShortReplyWithoutALength", ",fault=short=1000@read#2", "0x08000000", 0, "", 3048}),
    [](const testing::TestParamInfo<upload_case>& named) { return std::string(named.param.title); });

}  // namespace
