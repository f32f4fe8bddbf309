// --backup and --restore through the real vornix binary against the emulated TessaroStation
// boot loader, which starts from an older firmware with its flag and settings above the
// flag page.

#include "container_file.h"
#include "dfuse_mode_cases.h"
#include "test_files.h"
#include "update_log.h"
#include "vornix_run.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Runs the vornix program against an emulated boot loader and compares whole 512 KiB flash images
// before and after. older_flash builds the starting image, a scratch folder holds it as a file for
// the device, and arguments puts the command line together. Each run hands back its exit status,
// output, request log and final flash. The tests hold two rules: a backup equals the flash as it
// was before the run, and a backup that cannot be made leaves the flash unchanged. The request log
// backs up the second rule, because equal bytes alone would not show that no erase was sent.
constexpr std::size_t flash_size = 512 * 1024;
// Offsets count from 0x08000000, so the flag page starts at 0x0807C000. A 492000-byte image ends
// below it, as 0x7C000 is 507904.
constexpr std::size_t flag_offset = 0x7C000;
// The first byte after the 2048-byte flag page, so erasing that page alone must leave the settings
// intact.
constexpr std::size_t settings_offset = 0x7C800;
const bytes success_flag = {0xEF, 0xBE, 0xAD, 0xDE};

// changed_only and full_update share address, length and erase order and differ only in the last
// modifier. erase_all is the one that also loses the settings.
const std::vector<std::string> changed_only = {"-s", "0x08000000:492000:reverse-erase:verify:changed-only"};
const std::vector<std::string> full_update = {"-s", "0x08000000:492000:reverse-erase:verify"};
const std::vector<std::string> erase_all = {"-s", "0x08000000:492000:mass-erase:force"};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Works on its own copy, so the caller's image stays as it was. The flash must hold at least
// 512952 bytes (0x7C800 + 3000), since nothing checks the index.
bytes with_settings(bytes flash)
{
    // The cast keeps the low byte of the product: offset 0x7C800 gives 0x00, the next 0x0D, then
    // 0x1A. Neighbouring bytes differ, so shifted settings fail the comparison as lost ones do.
    for (std::size_t at = settings_offset; at < settings_offset + 3000; ++at)
        flash[at] = static_cast<std::uint8_t>(at * 13);
    return flash;
}

// What an older firmware left: its image, the flag when its update finished, and the
// instrument's settings above the flag page.
bytes older_flash(bool with_flag = true)
{
    // Erased flash reads 0xFF, so whatever is not filled in below counts as erased, including the
    // gap between the image and the flag page.
    bytes flash(flash_size, 0xFF);
    const bytes old = pattern(300000);
    // XOR with a nonzero constant changes every byte, so the old image matches pattern(300000)
    // nowhere.
    std::transform(old.begin(), old.end(), flash.begin(), [](std::uint8_t byte) { return byte ^ 0x5A; });
    if (with_flag)
        std::copy(success_flag.begin(), success_flag.end(), flash.begin() + flag_offset);
    return with_settings(flash);
}

// The target options come before the extra ones on the command line. Restore tests pass --restore
// as the target, as it takes the place of -s.
std::vector<std::string> arguments(std::vector<std::string> target, std::vector<std::string> more)
{
    std::vector<std::string> all = with_instrument(std::move(target));
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// The requests that change the flash.
long changes(const vornix_run& run)
{
    // rfind(text, 0) == 0 is a starts-with test. The space after each word keeps longer request
    // names out, and reads and set-address lines are not counted because they leave the flash
    // alone.
    return std::count_if(run.log.begin(), run.log.end(), [](const std::string& line) {
        return line.rfind("erase ", 0) == 0 || line.rfind("mass-erase ", 0) == 0 || line.rfind("write ", 0) == 0 ||
               line.rfind("unprotect ", 0) == 0;
    });
}

// with_image decides whether a -D file is sent, and erases_settings whether the settings are
// expected to be gone after the update.
struct backup_case {
    const char* title;
    std::vector<std::string> target;
    bool with_image;
    bool erases_settings;
    bool container = false;  // the image goes as a DfuSe file
};

class BackedUpRuns : public testing::TestWithParam<backup_case> {};

// The backup is the flash before the run, and restoring it brings that flash back whole:
// firmware, flag and settings, also after an erase of everything.
TEST_P(BackedUpRuns, SaveTheFlashAndRestoreItByteForByte)
{
    const scratch_folder files;
    const bytes image = pattern(492000);
    std::vector<std::string> more = {"--backup", files.file("backup.bin")};
    // The container holds the same image as one element at 0x08000000 for alternate setting 0, so
    // both file forms must end in the same flash.
    if (GetParam().with_image)
        more.insert(more.end(),
                    {"-D", files.write("image.bin", GetParam().container
                                                        ? dfuse_container({{0, {{0x08000000, image}}}})
                                                        : image)});
    const vornix_run update =
        run_vornix(",image=" + files.write("old.bin", older_flash()), arguments(GetParam().target, more));
    ASSERT_EQ(update.result.status, 0) << update.result.err;
    // The whole 524288 bytes are compared, so a backup of the firmware area alone would fail.
    EXPECT_EQ(files.read("backup.bin"), older_flash());
    // This list is checked before the restore, which adds updated.bin and before-restore.bin to
    // the folder.
    const std::vector<std::string> names = GetParam().with_image
                                               ? std::vector<std::string>{"backup.bin", "image.bin", "old.bin"}
                                               : std::vector<std::string>{"backup.bin", "old.bin"};
    EXPECT_EQ(files.names(), names) << "a staged file was left";
    // The bare mass-erase case has no image to compare with. Its result is covered by the restore
    // below, which starts from it.
    if (GetParam().with_image) {
        const bytes updated = flash_after_update(image);
        // flash_after_update gives a flash without settings, which fits a mass erase. Page erases
        // must leave the settings, so they are put back into the expected image.
        EXPECT_EQ(update.flash, GetParam().erases_settings ? updated : with_settings(updated));
    }

    // The second run starts from the flash the first one left, as if the same instrument were
    // plugged in again. It also takes a backup of its own, under another name so that the first is
    // still there to restore.
    const vornix_run restore =
        run_vornix(",image=" + files.write("updated.bin", update.flash),
                   {"-d", "0483:5740,0483:df11", "-a", "0", "--restore", "--backup", files.file("before-restore.bin"),
                    "-D", files.file("backup.bin")});
    ASSERT_EQ(restore.result.status, 0) << restore.result.err;
    EXPECT_EQ(restore.flash, older_flash());
    EXPECT_TRUE(restore.success_flag());
    // The restore's own backup must hold the updated flash, which shows it was taken before the
    // restore changed anything.
    EXPECT_EQ(files.read("before-restore.bin"), update.flash);
}

// The two flags after the target are with_image and erases_settings. The DfuSe case gives no
// address because its file carries one.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackedUpRuns,
    testing::Values(backup_case{"FullUpdate", full_update, true, false},
                    backup_case{"ChangedOnly", changed_only, true, false},
                    backup_case{"EraseAllUpdate", erase_all, true, true},
                    backup_case{"DfuseFile", {"-s", ":reverse-erase:verify"}, true, false, true},
                    backup_case{"MassEraseCommand", {"-s", "0x08000000:mass-erase:force"}, false, true}),
    [](const testing::TestParamInfo<backup_case>& named) { return std::string(named.param.title); });

TEST(BackupCli, AnUpToDateInstrumentGetsNoBackup)
{
    const scratch_folder files;
    const bytes image = pattern(492000);
    // The device starts with exactly what a finished update of this image leaves, plus settings,
    // so changed-only has nothing to write.
    const vornix_run run =
        run_vornix(",image=" + files.write("old.bin", with_settings(flash_after_update(image))),
                   arguments(changed_only, {"--backup", files.file("backup.bin"), "-D", files.write("image.bin", image)}));
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_TRUE(contains(run.result.out, "No backup needed: the instrument already holds this firmware"))
        << run.result.out;
    EXPECT_FALSE(files.holds("backup.bin"));
    // The full listing also rules out a staged file under another name, which the check for
    // backup.bin would miss.
    EXPECT_EQ(files.names(), (std::vector<std::string>{"image.bin", "old.bin"}));
}

// A backup without the flag (its update never finished) goes back without one, and the
// flag page is erased first, so a restore cut short leaves no flag either.
TEST(BackupCli, ABackupWithoutTheFlagRestoresWithoutOne)
{
    const scratch_folder files;
    // The instrument starts with the flag and the backup lacks it. A restore that merely skipped
    // the flag page would leave the old flag and fail the comparison.
    const vornix_run restore = run_vornix(",image=" + files.write("now.bin", older_flash()),
                                          arguments({"--restore"}, {"-D", files.write("backup.bin", older_flash(false))}));
    ASSERT_EQ(restore.result.status, 0) << restore.result.err;
    EXPECT_EQ(restore.flash, older_flash(false));
    EXPECT_FALSE(restore.success_flag());
    EXPECT_TRUE(contains(restore.result.out, "The backup holds no success flag, so none is written"));
}

// The flag page holds the flag alone, as every update leaves it.
TEST(BackupCli, BytesBesideTheFlagAreNotRestored)
{
    const scratch_folder files;
    bytes backup = older_flash();
    // Offset 100 lies in the flag page but past the four flag bytes, so it is the one stray byte
    // the warning counts.
    backup[flag_offset + 100] = 0x42;
    // This instrument starts without a flag, so the flag found at the end can only have come from
    // the restore.
    const vornix_run restore = run_vornix(",image=" + files.write("now.bin", older_flash(false)),
                                          arguments({"--restore"}, {"-D", files.write("backup.bin", backup)}));
    ASSERT_EQ(restore.result.status, 0) << restore.result.err;
    EXPECT_TRUE(contains(restore.result.err, "The backup's flag page 0x0807c000-0x0807c7ff holds 1 bytes besides the "
                                             "success flag; they are not written back"))
        << restore.result.err;
    // Compared with older_flash() and not with backup: the byte at offset 100 must read 0xFF, not
    // 0x42.
    EXPECT_EQ(restore.flash, older_flash());
    EXPECT_TRUE(restore.success_flag());
}

TEST(BackupCli, ARestoreCutShortLeavesNoFlag)
{
    const scratch_folder files;
    bytes now = older_flash();
    // Makes the first 200000 bytes differ from the backup. That is about 98 blocks of 2048 bytes,
    // enough for a 20th write to happen even if equal pages were skipped.
    std::fill(now.begin(), now.begin() + 200000, 0x11);
    const vornix_run restore =
        run_vornix(",image=" + files.write("now.bin", now) + ",fault=drop@write#20",
                   arguments({"--restore"}, {"-D", files.write("backup.bin", older_flash())}));
    EXPECT_NE(restore.result.status, 0);
    // The flash held a flag at the start, so its absence shows that it was erased before the
    // connection was lost.
    EXPECT_FALSE(restore.success_flag()) << restore.state;
    // Four 0xFF bytes mean the flag is erased, not half written or overwritten with something
    // else.
    EXPECT_EQ(bytes(restore.flash.begin() + flag_offset, restore.flash.begin() + flag_offset + 4), bytes(4, 0xFF));
}

TEST(BackupCli, ABackupOfAnotherSizeIsRefusedWithNothingSent)
{
    const scratch_folder files;
    // An empty file, one as long as the firmware image alone, and one a single byte too long
    // (524289). Only exactly 524288 bytes would pass.
    for (const std::size_t size : {std::size_t{0}, std::size_t{492000}, flash_size + 1}) {
        const vornix_run restore = run_vornix(",image=" + files.write("now.bin", older_flash()),
                                              arguments({"--restore"}, {"-D", files.write("backup.bin", bytes(size, 0))}));
        EXPECT_EQ(restore.result.status, 64) << size;
        EXPECT_TRUE(contains(restore.result.err, "not a backup of this flash (524288 bytes from 0x08000000)"))
            << restore.result.err;
        // Reads and address requests count too, so the size has to be checked before the flash is
        // touched in any way.
        EXPECT_TRUE(std::none_of(restore.log.begin(), restore.log.end(), [](const std::string& line) {
            return line.rfind("set-address ", 0) == 0 || line.rfind("read ", 0) == 0 || line.rfind("dnload ", 0) == 0;
        })) << size;
        EXPECT_EQ(restore.flash, older_flash());
    }
}

// launcher holds the words put before the program's command line, and file_exists puts a file at
// the backup's name beforehand.
struct unwritable_case {
    const char* title;
    std::string folder;  // "" for the test's own
    std::vector<std::string> launcher;
    bool file_exists;
};

class UnwritableBackups : public testing::TestWithParam<unwritable_case> {};

// Nothing is erased before the backup is on the storage under its name.
TEST_P(UnwritableBackups, StopTheRunWithNothingErased)
{
    const unwritable_case& given = GetParam();
    const scratch_folder files;
    const std::string backup = (given.folder.empty() ? files.path() : given.folder) + "/backup.bin";
    if (given.file_exists)
        files.write("backup.bin", {1, 2, 3});
    // Both targets run in the same folder, so the listing after the loop covers what either run
    // left behind.
    for (const auto& target : {changed_only, erase_all}) {
        const vornix_run run = run_vornix(
            ",image=" + files.write("old.bin", older_flash()),
            arguments(target, {"--backup", backup, "-D", files.write("image.bin", pattern(492000))}), given.launcher);
        EXPECT_EQ(run.result.status, 73) << run.result.err;
        EXPECT_TRUE(contains(run.result.err, backup)) << run.result.err;
        // The log is checked as well as the flash, since an erase of pages that are already blank
        // would not show in the bytes.
        EXPECT_EQ(changes(run), 0);
        EXPECT_EQ(run.flash, older_flash());
        EXPECT_TRUE(run.success_flag());
    }
    EXPECT_EQ(files.names(), given.file_exists ? (std::vector<std::string>{"backup.bin", "image.bin", "old.bin"})
                                               : (std::vector<std::string>{"image.bin", "old.bin"}));
    if (given.file_exists) {
        // A backup never replaces an existing file: its three bytes must survive both runs.
        EXPECT_EQ(files.read("backup.bin"), (bytes{1, 2, 3}));
    }
}

// A file-size limit makes every write past it fail as a full disk does (the signal it
// raises is ignored, so the write itself reports the failure).
const std::vector<std::string> full_disk = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 64; exec \"$0\" \"$@\""};

// /proc takes no new files, not even from root. In the FullDisk case the shell receives the
// program as $0 and its arguments as $@. 64 blocks are at most 65536 bytes, far below the 524288 a
// backup needs.
INSTANTIATE_TEST_SUITE_P(Cases, UnwritableBackups,
                         testing::Values(unwritable_case{"MissingFolder", "/nonexistent-vornix-folder", {}, false},
                                         unwritable_case{"FolderThatCannotBeWritten", "/proc", {}, false},
                                         unwritable_case{"NameTaken", "", {}, true},
                                         unwritable_case{"FullDisk", "", full_disk, false}),
                         [](const testing::TestParamInfo<unwritable_case>& named) { return std::string(named.param.title); });

class UnreadableFlash : public testing::TestWithParam<const char*> {};

TEST_P(UnreadableFlash, StopsTheRunWithNothingErased)
{
    const scratch_folder files;
    for (const auto& target : {changed_only, full_update}) {
        const vornix_run run =
            run_vornix(",image=" + files.write("old.bin", older_flash()) + ",fault=" + GetParam(),
                       arguments(target, {"--backup", files.file("backup.bin"), "-D", files.write("image.bin", pattern(492000))}));
        // A flash that cannot be read ends with 74, while a backup file that cannot be written
        // ends with 73.
        EXPECT_EQ(run.result.status, 74) << run.result.err;
        EXPECT_TRUE(contains(run.result.err, "nothing is erased")) << run.result.err;
        EXPECT_EQ(changes(run), 0);
        EXPECT_EQ(run.flash, older_flash());
        EXPECT_FALSE(files.holds("backup.bin"));
    }
    EXPECT_EQ(files.names(), (std::vector<std::string>{"image.bin", "old.bin"}));
}

// The number after # picks the read that fails: the 5th stalls, the 40th returns only 100 bytes,
// the 1st returns none. A short read must count as a failure, or the backup would have a hole or
// end early.
INSTANTIATE_TEST_SUITE_P(Cases, UnreadableFlash, testing::Values("stall@read#5", "short=100@read#40", "short=0@read#1"),
                         [](const testing::TestParamInfo<const char*>& named) {
                             std::string name = named.param;
                             // GoogleTest does not accept signs such as @ or # in test names, so
                             // "stall@read#5" becomes "stall_read_5". Two parameters must not
                             // become equal this way, as names have to be unique.
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

TEST(BackupCli, OptionsOutsideAChangeOfTheFlashAreRefused)
{
    const scratch_folder files;
    // A backup needs a run that changes the flash, so listing and uploading are refused. A restore
    // needs a file, and takes no -s target.
    const std::vector<std::vector<std::string>> refused = {
        {"--backup", files.file("backup.bin"), "-l"},
        {"--backup", files.file("backup.bin"), "-U", files.file("upload.bin")},
        {"--restore"},
        {"--restore", "-s", "0x08000000", "-D", files.write("backup.bin", older_flash())},
    };
    for (const auto& given : refused) {
        const vornix_run run = run_vornix(",image=" + files.write("old.bin", older_flash()), with_instrument(given));
        EXPECT_EQ(run.result.status, 64) << given.front() << " " << run.result.err;
        // The log holds the plug-in line alone, so the options are refused before any request goes
        // to the device.
        EXPECT_EQ(run.log, std::vector<std::string>{"plug 1-1 devnum=2"});
    }
}

}  // namespace
