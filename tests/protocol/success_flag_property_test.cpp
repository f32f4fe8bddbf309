// The success flag never lies: whatever single fault the device shows at whatever
// request of an update over an earlier firmware, the run ends with a non-zero status
// and a message, or succeeds, and the flash holds a success flag only together with a
// whole firmware: the new image, or the earlier firmware untouched.

#include "bench_fixture.h"
#include "container_file.h"
#include "engine.h"
#include "engine_entry.h"
#include "flash_model.h"
#include "scratch_folder.h"
#include "test_files.h"
#include "update_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <tuple>

using namespace vornix;

namespace {

bytes older_firmware_only(const bytes&)
{
    return older_firmware();
}

struct update_variant {
    const char* name;
    const char* target;
    std::size_t image_size;
    // What the flash holds before the update, given the image.
    bytes (*earlier)(const bytes& image) = older_firmware_only;
    bytes (*made)(std::size_t size) = pattern;  // the image
    const char* device = "";  // added to the boot loader's description
    // The image goes as a DfuSe container of two adjacent elements, not as a raw image.
    bool container = false;
    // The image is a backup of the whole flash, restored (--restore) in place of a target.
    bool restore = false;
    // The whole flash is saved first (--backup), as the window's updates do.
    bool backup = false;
};

// The image written before with its flag, of which pages 1 and 3 have changed since: a
// changed-only update rewrites those two.
bytes image_with_two_pages_changed(const bytes& image)
{
    bytes flash = flash_after(older_firmware(), {{flash_start, image}, {flag_address, success_flag_bytes}}, true);
    for (const std::size_t page : {1, 3})
        flash[page * 2048 + 100] ^= 0xFF;
    return flash;
}

// An image whose pages 1 and 2 are a gap of erased flash, where a read answered with
// erased bytes, or with the reply before it, looks right.
bytes image_with_a_gap(std::size_t size)
{
    bytes image = pattern(size);
    std::fill_n(image.begin() + 2048, 2 * 2048, 0xFF);
    return image;
}

// That image written before with its flag, the older firmware's code since in the gap's
// second page: only a misread hides it.
bytes code_in_the_gap(const bytes& image)
{
    bytes flash = flash_after(older_firmware(), {{flash_start, image}, {flag_address, success_flag_bytes}}, true);
    const bytes older = older_firmware();
    std::copy_n(older.begin() + 2 * 2048, 2048, flash.begin() + 2 * 2048);
    return flash;
}

// A backup of the older firmware, whose flag page holds the flag alone.
bytes older_firmware_backup(std::size_t)
{
    bytes flash = older_firmware();
    const auto flag_page = flash.begin() + (flag_address - flash_start);
    std::fill(flag_page + static_cast<std::ptrdiff_t>(success_flag_bytes.size()), flag_page + 2048, 0xFF);
    return flash;
}

// That instrument updated since with a firmware of three and a bit pages.
bytes updated_since_the_backup(const bytes& backup)
{
    return flash_after(backup, {{flash_start, pattern(3 * 2048 + 480)}, {flag_address, success_flag_bytes}}, true);
}

// The desktop update and its mass-erase form, as the window runs them (with the
// read-back), and the standard erase order, which erases the flag page first too; the
// changed-only update in both orders, which reads before it erases. Most cases use an
// image of three full pages and the 480-byte tail of the 492000-byte image: the same
// request kinds in the same phases at a hundredth of the requests; the whole image takes
// the deep points.
const update_variant desktop_update{"ReverseErase", "0x08000000:492000:reverse-erase:verify", 3 * 2048 + 480};
const update_variant mass_erase_update{"MassErase", "0x08000000:492000:mass-erase:force:verify", 3 * 2048 + 480};
const update_variant standard_order_update{"StandardOrder", "0x08000000:verify", 3 * 2048 + 480};
const update_variant whole_desktop_update{"WholeImageReverseErase", "0x08000000:492000:reverse-erase:verify",
                                          492000};
const update_variant changed_only_update{"ChangedOnly", "0x08000000:492000:reverse-erase:changed-only",
                                         3 * 2048 + 480, image_with_two_pages_changed};
const update_variant changed_only_standard_order_update{"ChangedOnlyStandardOrder", "0x08000000:changed-only",
                                                        3 * 2048 + 480, image_with_two_pages_changed};
// A container for the flash keeps the same promise, in both orders, read back or not.
const update_variant container_update{"Container", ":verify", 3 * 2048 + 480, older_firmware_only, pattern, "", true};
const update_variant container_reverse_erase_update{
    "ContainerReverseErase", ":reverse-erase:verify", 3 * 2048 + 480, older_firmware_only, pattern, "", true};
const update_variant unverified_container_update{
    "UnverifiedContainerReverseErase", ":reverse-erase", 3 * 2048 + 480, older_firmware_only, pattern, "", true};
// A backup written back over the update that followed it: the flag only over the whole
// backup again. It reads the whole flash twice, in the largest blocks a host carries.
const update_variant restore_backup{
    "Restore", nullptr, 0, updated_since_the_backup, older_firmware_backup, ",transfer=4096", false, true};
// The window's updates: the whole flash read and saved before the first erase, which
// changed-only then compares from, and the erase-all form.
const update_variant changed_only_with_backup{"ChangedOnlyWithBackup",
                                              "0x08000000:492000:reverse-erase:changed-only",
                                              3 * 2048 + 480,
                                              image_with_two_pages_changed,
                                              pattern,
                                              "",
                                              false,
                                              false,
                                              true};
const update_variant mass_erase_with_backup{"MassEraseWithBackup", "0x08000000:492000:mass-erase:force:verify",
                                            3 * 2048 + 480, older_firmware_only, pattern, "", false, false, true};
// The changed-only update where a misread could hide a page, in both orders, and over a
// part that erases 2048 bytes for each of its layout's 1 KiB pages.
const update_variant changed_only_over_a_gap{"ChangedOnlyOverAGap", "0x08000000:492000:reverse-erase:changed-only",
                                             3 * 2048 + 480, code_in_the_gap, image_with_a_gap};
const update_variant changed_only_standard_order_over_a_gap{"ChangedOnlyStandardOrderOverAGap",
                                                            "0x08000000:changed-only", 3 * 2048 + 480,
                                                            code_in_the_gap, image_with_a_gap};
const update_variant changed_only_wide_erase{"ChangedOnlyWideErase", "0x08000000:492000:reverse-erase:changed-only",
                                             3 * 2048 + 480, image_with_two_pages_changed, pattern,
                                             ",name=@Internal Flash  /0x08000000/512*01Kg"};

// Where in the update a fault is put: a request counted from a landmark of the clean
// run's request log.
enum class landmark {
    first_request,
    first_command,
    first_address,
    last_image_write,
    first_read,
    first_read_after_the_image,  // the image's read-back (the first read checks the flag page's erase)
    last_read,
    flag_address,
    last_request
};

struct fault_point {
    const char* name;
    landmark from;
    int offset;
};

const fault_point deep_points[] = {
    {"MiddleWrite", landmark::first_address, 6 * 120 + 3},
    {"LastImageWrite", landmark::last_image_write, 0},
    {"MiddleRead", landmark::first_read, 120},
    {"LastRead", landmark::last_read, 0},
    {"FlagPageEraseAgain", landmark::flag_address, -3},
    {"FlagWrite", landmark::flag_address, 3},
};

const fault_point points[] = {
    {"Probe", landmark::first_request, 0},
    {"Preparation", landmark::first_request, 8},
    {"EraseCommand", landmark::first_command, 0},
    {"EraseBusyPoll", landmark::first_command, 1},
    {"EraseIdlePoll", landmark::first_command, 2},
    {"SecondErase", landmark::first_command, 3},
    {"FirstAddress", landmark::first_address, 0},
    {"FirstAddressPoll", landmark::first_address, 1},
    {"FirstWrite", landmark::first_address, 3},
    {"FirstWriteBusyPoll", landmark::first_address, 4},
    {"FirstWriteIdlePoll", landmark::first_address, 5},
    {"SecondWrite", landmark::first_address, 6 + 3},
    {"LastImageWrite", landmark::last_image_write, 0},
    {"LastImageWritePoll", landmark::last_image_write, 2},
    {"ReadBackAddress", landmark::first_read, -5},
    {"FirstRead", landmark::first_read, 0},
    {"SecondRead", landmark::first_read, 1},
    {"ImageReadBackAddress", landmark::first_read_after_the_image, -5},
    {"FirstImageReadBack", landmark::first_read_after_the_image, 0},
    {"SecondImageReadBack", landmark::first_read_after_the_image, 1},
    {"LastRead", landmark::last_read, 0},
    {"FlagPageEraseAgain", landmark::flag_address, -3},
    {"FlagAddress", landmark::flag_address, 0},
    {"FlagWrite", landmark::flag_address, 3},
    {"FlagWriteIdlePoll", landmark::flag_address, 5},
    {"Abort", landmark::last_request, -1},
    {"FinalStatus", landmark::last_request, 0},
};

const char* const faults[] = {"stall", "short=3", "status=3", "drop-before", "drop-after"};

std::vector<std::string> arguments(const update_variant& variant, const std::string& image_path,
                                   const std::string& backup_path)
{
    std::vector<std::string> listed{"-a", "0", "-d", "0483:df11"};
    if (variant.restore)
        listed.insert(listed.end(), {"--restore"});
    else
        listed.insert(listed.end(), {"--dfuse-address", variant.target});
    if (variant.backup)
        listed.insert(listed.end(), {"--backup", backup_path});
    listed.insert(listed.end(), {"-D", image_path});
    return listed;
}

// What is downloaded: the image, or a container holding it in two adjacent elements.
bytes file_of(const update_variant& variant, const bytes& image)
{
    if (!variant.container)
        return image;
    const std::size_t split = 4096;
    return dfuse_container({{0,
                             {{flash_start, bytes(image.begin(), image.begin() + split)},
                              {flash_start + split, bytes(image.begin() + split, image.end())}}}});
}

const bytes& image_of(const update_variant& variant)
{
    static std::map<std::string, bytes> images;
    auto [known, added] = images.try_emplace(variant.name);
    if (added)
        known->second = variant.made(variant.image_size);
    return known->second;
}

struct update_outcome {
    int status;
    std::string err;
    std::vector<std::string> log;
    std::vector<std::uint8_t> flash;
    // What --backup saved, when it saved anything.
    std::optional<std::vector<std::uint8_t>> backup;

    bool success_flag() const
    {
        const std::uint8_t flag[] = {0xEF, 0xBE, 0xAD, 0xDE};
        return flash.size() >= 0x7C004 && std::equal(std::begin(flag), std::end(flag), flash.begin() + 0x7C000);
    }
};

bool on_wire(const std::string& line)
{
    return line.rfind("plug ", 0) != 0 && line.rfind("unplug ", 0) != 0 && line != "reset";
}

std::map<landmark, int> landmarks_in(const std::vector<std::string>& log)
{
    std::map<landmark, int> at;
    int number = 0;
    bool pointing_at_flag = false;  // the flag's block goes there; a changed-only update reads it there first
    for (const std::string& line : log) {
        if (!on_wire(line))
            continue;
        ++number;
        const bool command = line.rfind("erase ", 0) == 0 || line.rfind("mass-erase ", 0) == 0;
        if (command && !at.contains(landmark::first_command))
            at[landmark::first_command] = number;
        if (line.rfind("set-address ", 0) == 0) {
            at.try_emplace(landmark::first_address, number);
            pointing_at_flag = line.rfind("set-address 21 01 0000 0000 0005 2100c00708 ", 0) == 0;
            if (pointing_at_flag)
                at[landmark::flag_address] = number;
        }
        if (line.rfind("write ", 0) == 0 && !pointing_at_flag)
            at[landmark::last_image_write] = number;
        if (line.rfind("read ", 0) == 0) {
            at.try_emplace(landmark::first_read, number);
            if (at.contains(landmark::last_image_write))
                at.try_emplace(landmark::first_read_after_the_image, number);
            at[landmark::last_read] = number;
        }
    }
    at[landmark::first_request] = 1;
    at[landmark::last_request] = number;
    return at;
}

using matrix_case = std::tuple<update_variant, const char*, fault_point>;

void PrintTo(const update_variant& variant, std::ostream* out)
{
    *out << variant.name;
}

void PrintTo(const fault_point& point, std::ostream* out)
{
    *out << point.name;
}

class UpdateBench : public emulated_usb_test {
protected:
    // One update through the engine's entry against a boot loader plugged for it, which
    // leaves the bus again afterwards.
    update_outcome run_update(const std::string& device, const update_variant& variant, const std::string& image_path)
    {
        emulator::emulated_device& loader = add_device("tessaro" + std::string(variant.device) + device);
        reset_process_settings();
        const scratch_folder backups;
        const entry_result run = enter(arguments(variant, image_path, backups.file("backup.bin")));
        update_outcome outcome{run.status, run.err, loader.log_lines(), loader.memory(), std::nullopt};
        if (backups.holds("backup.bin"))
            outcome.backup = backups.read("backup.bin");
        if (loader.present())
            loader.unplug();
        return outcome;
    }
};

// A run succeeds with the new image and its flag, or fails with a message of its own;
// a flag stands only over a whole firmware, the new image or the earlier flash.
void expect_a_flag_only_over_a_whole_firmware(const update_outcome& run, const bytes& image, const bytes& earlier)
{
    const bool image_whole = run.flash.size() >= image.size() && std::equal(image.begin(), image.end(), run.flash.begin());
    if (run.status == 0) {
        EXPECT_TRUE(image_whole && run.success_flag()) << "succeeded without writing image and flag";
    } else {
        EXPECT_FALSE(run.err.empty()) << "failed without a message, status " << run.status;
        // A failure may be told in several reports, the first of which stays the last error.
        const std::string last_error = engine_last_error();
        EXPECT_TRUE(!last_error.empty() && ("\n" + run.err).find("\n" + last_error + "\n") != std::string::npos)
            << "the last error \"" << last_error << "\" is not one of the failure's own lines";
        EXPECT_NE(last_error.rfind("dfuse_", 0), 0u) << "the last error is a transfer's detail: " << last_error;
    }
    if (run.success_flag()) {
        EXPECT_TRUE(image_whole || run.flash == earlier) << "success flag without a whole firmware";
    }
}

class SuccessFlag : public UpdateBench, public testing::WithParamInterface<matrix_case> {
protected:
    // The request numbers of the landmarks in a clean run, found once per variant.
    std::map<landmark, int> landmarks_of(const update_variant& variant, const std::string& image_path,
                                         const std::string& device)
    {
        static std::map<std::string, std::map<landmark, int>> found;
        if (!found.contains(variant.name)) {
            const update_outcome clean = run_update(device, variant, image_path);
            EXPECT_EQ(clean.status, 0) << clean.err;
            EXPECT_EQ(clean.backup.has_value(), variant.backup) << "the clean run's backup";
            found[variant.name] = landmarks_in(clean.log);
        }
        return found[variant.name];
    }
};

TEST_P(SuccessFlag, IsPresentOnlyWithAWholeFirmware)
{
    const auto& [variant, fault, point] = GetParam();
    const bytes& image = image_of(variant);
    const bytes earlier_flash = variant.earlier(image);
    const temporary_file image_file(file_of(variant, image));
    const temporary_file earlier_file(earlier_flash);
    const std::string earlier = ",image=" + earlier_file.path();
    const int request = landmarks_of(variant, image_file.path(), earlier).at(point.from) + point.offset;
    const update_outcome run =
        run_update(earlier + ",fault=" + std::string(fault) + "@any#" + std::to_string(request), variant, image_file.path());
    expect_a_flag_only_over_a_whole_firmware(run, image, earlier_flash);
    // A backup, whenever one is saved, is the flash as it was before anything changed.
    if (run.backup)
        EXPECT_TRUE(*run.backup == earlier_flash) << "the backup is not the flash before the update";
}

std::string case_name(const testing::TestParamInfo<matrix_case>& named)
{
    std::string fault = std::get<1>(named.param);
    fault = fault.substr(0, fault.find('='));
    std::erase(fault, '-');
    return std::string(std::get<0>(named.param).name) + "_" + fault + "_" + std::get<2>(named.param).name;
}

INSTANTIATE_TEST_SUITE_P(Faults, SuccessFlag,
                         testing::Combine(testing::Values(desktop_update, mass_erase_update, standard_order_update,
                                                          changed_only_update, changed_only_standard_order_update,
                                                          container_update, container_reverse_erase_update,
                                                          restore_backup, changed_only_with_backup,
                                                          mass_erase_with_backup),
                                          testing::ValuesIn(faults),
                                          testing::ValuesIn(points)),
                         case_name);

INSTANTIATE_TEST_SUITE_P(DeepFaults, SuccessFlag,
                         testing::Combine(testing::Values(whole_desktop_update), testing::ValuesIn(faults),
                                          testing::ValuesIn(deep_points)),
                         case_name);

using unplug_case = std::tuple<update_variant, const char*>;

class SuccessFlagUnplug : public UpdateBench, public testing::WithParamInterface<unplug_case> {};

// The part leaves the bus at one request of the update, for every request in turn: the
// reads before anything is erased, each erase and block, the read-backs and the flag.
TEST_P(SuccessFlagUnplug, AtEveryRequestNeverLeavesAFlagOverAPartialImage)
{
    const auto& [variant, fault] = GetParam();
    const bytes& image = image_of(variant);
    const bytes earlier_flash = variant.earlier(image);
    const temporary_file image_file(file_of(variant, image));
    const temporary_file earlier_file(earlier_flash);
    const std::string earlier = ",image=" + earlier_file.path();
    const update_outcome clean = run_update(earlier, variant, image_file.path());
    ASSERT_EQ(clean.status, 0) << clean.err;
    // A fault that names its kind ("wrong=255@read") goes to every request of that kind.
    const std::string rule = std::string(fault).find('@') == std::string::npos ? std::string(fault) + "@any"
                                                                                : std::string(fault);
    const std::string kind = rule.substr(rule.find('@') + 1);
    const int requests = kind == "any" ? landmarks_in(clean.log).at(landmark::last_request)
                                       : static_cast<int>(std::ranges::count_if(clean.log, [&](const std::string& line) {
                                             return line.rfind(kind + " ", 0) == 0;
                                         }));
    for (int request = 1; request <= requests; ++request) {
        SCOPED_TRACE(request);
        // A bench of its own for each run: a device that left keeps its port.
        emulated_usb_test::TearDown();
        const update_outcome run =
            run_update(earlier + ",fault=" + rule + "#" + std::to_string(request), variant, image_file.path());
        expect_a_flag_only_over_a_whole_firmware(run, image, earlier_flash);
    }
}

std::string sweep_name(const testing::TestParamInfo<unplug_case>& named)
{
    std::string fault = std::get<1>(named.param);
    fault = fault.substr(0, fault.find('='));
    std::erase(fault, '-');
    return std::string(std::get<0>(named.param).name) + "_" + fault;
}

INSTANTIATE_TEST_SUITE_P(ChangedOnlyAndContainers, SuccessFlagUnplug,
                         testing::Combine(testing::Values(changed_only_update, changed_only_standard_order_update,
                                                          container_update, unverified_container_update),
                                          testing::Values("drop-before", "drop-after")),
                         sweep_name);

INSTANTIATE_TEST_SUITE_P(Restore, SuccessFlagUnplug,
                         testing::Combine(testing::Values(restore_backup), testing::Values("drop-after")), sweep_name);

// Parts that answer but do not tell the truth, at every request: a read answered with
// erased bytes, the reply before it again, and an operation acknowledged and not done.
INSTANTIATE_TEST_SUITE_P(ChangedOnlyUntrue, SuccessFlagUnplug,
                         testing::Combine(testing::Values(changed_only_over_a_gap,
                                                          changed_only_standard_order_over_a_gap,
                                                          changed_only_wide_erase, container_update,
                                                          container_reverse_erase_update),
                                          testing::Values("wrong=255@read", "stale", "undone")),
                         sweep_name);

constexpr std::uint32_t flash_size = 512 * 1024;

// What the flash holds before a request: the older firmware with its flag, or the same
// firmware after an update that stopped part-way (its flag page erased, no flag).
enum class earlier_update { finished, unfinished };

flash_bytes flash_before(earlier_update earlier)
{
    flash_bytes flash = older_firmware();
    if (earlier == earlier_update::unfinished)
        std::fill_n(flash.begin() + (flag_address - flash_start), 2048, 0xFF);
    return flash;
}

// Requests that are written whole or refused before the first erase, and single faults
// that must end without a flag, each over an earlier firmware.
struct request_case {
    const char* name;
    const char* target;  // the argument of -s; nullptr for none
    std::vector<flash_region> regions;  // one: a raw image at the target's address; else a container's elements
    const char* device;  // added to the boot loader's description
    int status;
    const char* err;  // must appear on standard error; FILE stands for the downloaded file's path
    earlier_update earlier = earlier_update::finished;
    std::vector<flash_region> second_setting_elements = {};  // a container's image for alternate setting 1
    std::uint32_t first_setting_size = flash_size;  // the memory of alternate setting 0, which a mass erase clears
};

void PrintTo(const request_case& given, std::ostream* out)
{
    *out << given.name;
}

bool is_container(const request_case& given)
{
    return given.regions.size() > 1 || !given.second_setting_elements.empty();
}

flash_bytes file_of(const request_case& given)
{
    if (!is_container(given))
        return given.regions.front().data;
    std::vector<container_image> images = {{0, given.regions}};
    if (!given.second_setting_elements.empty())
        images.push_back({1, given.second_setting_elements});
    return dfuse_container(images);
}

// The elements of both settings that land in the flash (not in the option bytes).
std::vector<flash_region> flash_regions_of(const request_case& given)
{
    std::vector<flash_region> regions = given.regions;
    regions.insert(regions.end(), given.second_setting_elements.begin(), given.second_setting_elements.end());
    std::erase_if(regions, [](const flash_region& region) {
        return region.address < flash_start || region.address - flash_start >= flash_size;
    });
    return regions;
}

// Where the flash first differs from the expected one, or "" when it does not.
std::string first_difference(const flash_bytes& found, const flash_bytes& expected)
{
    if (found.size() != expected.size())
        return std::to_string(found.size()) + " bytes of flash, not " + std::to_string(expected.size());
    const auto [at, wanted] = std::ranges::mismatch(found, expected);
    if (at == found.end())
        return "";
    char text[64];
    std::snprintf(text, sizeof text, "0x%08x holds %02x, not %02x",
                  static_cast<unsigned>(flash_start + (at - found.begin())), *at, *wanted);
    return text;
}

std::string with_path(std::string text, const std::string& path)
{
    if (const std::size_t at = text.find("FILE"); at != std::string::npos)
        text.replace(at, 4, path);
    return text;
}

bool changes_flash(const std::string& line)
{
    return line.rfind("erase ", 0) == 0 || line.rfind("mass-erase ", 0) == 0 || line.rfind("write ", 0) == 0;
}

class SuccessFlagRequest : public emulated_usb_test, public testing::WithParamInterface<request_case> {};

TEST_P(SuccessFlagRequest, IsWrittenWholeOrRefusedBeforeTheFirstErase)
{
    const request_case& given = GetParam();
    const flash_bytes earlier = flash_before(given.earlier);
    const temporary_file earlier_file(earlier);
    emulator::emulated_device& loader = add_device("tessaro,image=" + earlier_file.path() + given.device);
    const temporary_file file(file_of(given));
    // An image for alternate setting 1 needs every setting probed, so no -a then.
    std::vector<std::string> arguments = {"-d", "0483:df11"};
    if (given.second_setting_elements.empty())
        arguments.insert(arguments.end(), {"-a", "0"});
    if (given.target != nullptr)
        arguments.insert(arguments.end(), {"-s", given.target});
    arguments.insert(arguments.end(), {"-D", file.path()});
    reset_process_settings();
    const entry_result run = enter(arguments);
    const update_outcome outcome{run.status, run.err, loader.log_lines(), loader.memory()};

    EXPECT_EQ(run.status, given.status) << run.err;
    EXPECT_NE(run.err.find(with_path(given.err, file.path())), std::string::npos) << run.err;
    // Only the flash can be erased: no request, forced or not, erases anything else.
    for (const std::uint32_t page : erased_pages(outcome.log))
        EXPECT_TRUE(page >= flash_start && page - flash_start < flash_size) << std::hex << page;
    const std::string target = given.target != nullptr ? given.target : "";
    flash_bytes mass_erased = earlier;
    if (target.find("mass-erase") != std::string::npos)
        std::fill_n(mass_erased.begin(), given.first_setting_size, 0xFF);
    if (given.status == 64) {
        EXPECT_EQ(first_difference(outcome.flash, earlier), "");
        EXPECT_TRUE(std::ranges::none_of(outcome.log, changes_flash));
    } else if (given.status == 0 && is_container(given)) {
        std::vector<flash_region> written = flash_regions_of(given);
        written.push_back({flag_address, success_flag_bytes});
        EXPECT_EQ(first_difference(outcome.flash, flash_after(mass_erased, written, true)), "");
    } else if (given.status == 0) {
        std::vector<flash_region> written = given.regions;
        written.push_back({flag_address, success_flag_bytes});
        EXPECT_EQ(first_difference(outcome.flash, flash_after(mass_erased, written, true)), "");
    } else if (std::string(given.err).find("did not erase the flag page") != std::string::npos) {
        // The earlier firmware stays whole behind its flag: no other page was erased.
        EXPECT_EQ(first_difference(outcome.flash, earlier), "");
        EXPECT_EQ(erased_pages(outcome.log), std::vector<std::uint32_t>{flag_address});
    } else {
        EXPECT_FALSE(outcome.success_flag());
    }
}

flash_bytes image_of_size(std::size_t size)
{
    return pattern(size);
}

// RDP unprotected, the user byte and the write protection bytes as they come, each with
// its complement.
const flash_bytes unprotected_option_bytes = {0xA5, 0x5A, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00,
                                              0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};

const std::vector<flash_region> two_adjacent_elements = {{0x08000000, image_of_size(4096)},
                                                         {0x08001000, image_of_size(2528)}};
const std::vector<flash_region> container_into_the_flag_page = {{0x08000000, image_of_size(3000)},
                                                                {flag_address, image_of_size(16)}};

// Firmware whose first bytes happen to read as a TI Stellaris prefix (01 00, then the
// length of the rest) or as an NXP LPC one (low six bits 1A and 3F).
flash_bytes image_starting_like_a_ti_prefix()
{
    flash_bytes image = image_of_size(3000);
    const std::uint32_t rest = 3000 - 8;
    image[0] = 0x01;
    image[1] = 0x00;
    for (int index = 0; index < 4; ++index)
        image[4 + index] = static_cast<std::uint8_t>(rest >> (8 * index));
    return image;
}

flash_bytes image_starting_like_an_nxp_prefix()
{
    flash_bytes image = image_of_size(3000);
    image[0] = 0x5A;
    image[1] = 0xBF;
    return image;
}

// The third element comes back to the first one's page after the second moved on.
const std::vector<flash_region> shared_page_elements = {
    {0x08000000, image_of_size(100)}, {0x08000600, image_of_size(2500)}, {0x08000100, image_of_size(300)}};

INSTANTIATE_TEST_SUITE_P(
    Requests, SuccessFlagRequest,
    testing::Values(
        request_case{"ImageIntoTheFlagPage", "0x08000000:492000:reverse-erase", {{flash_start, image_of_size(512000)}},
                     "", 64,
                     "Cannot write 0x08000000-0x0807cfff: it overlaps the success flag's page 0x0807c000-0x0807c7ff\n"},
        request_case{"ImageIntoTheFlagPageWithMassErase", "0x08000000:492000:mass-erase:force",
                     {{flash_start, image_of_size(512000)}}, "", 64,
                     "Cannot write 0x08000000-0x0807cfff: it overlaps the success flag's page 0x0807c000-0x0807c7ff\n"},
        request_case{"ImagePastTheFlash", "0x0807D000:reverse-erase", {{0x0807D000, image_of_size(0x4000)}}, "", 64,
                     "Cannot write 0x0807d000-0x08080fff: 0x08080000 is not writeable\n"},
        request_case{"ImageEndingAtTheFlagPage", "0x08000000:492000:reverse-erase",
                     {{flash_start, image_of_size(flag_address - flash_start)}}, "", 0, ""},
        request_case{"UnalignedImageInReverseOrder", "0x08000400:reverse-erase", {{0x08000400, image_of_size(4096)}},
                     "", 0, ""},
        request_case{"UnalignedImageInStandardOrder", "0x08000C00", {{0x08000C00, image_of_size(4096)}}, "", 0, ""},
        request_case{"ElementsSharingAPageInReverseOrder", ":reverse-erase",
                     shared_page_elements,
                     "", 0, ""},
        request_case{"ElementsSharingAPageInStandardOrder", nullptr,
                     shared_page_elements,
                     "", 0, ""},
        // The part acknowledges the second block and drops it.
        request_case{"DroppedWriteWithVerify", "0x08000000:492000:reverse-erase:verify",
                     {{flash_start, image_of_size(3 * 2048 + 480)}}, ",fault=ignore@write#2", 74,
                     "Verification failed at 0x08000800\n"},
        // The refused read is asked again, and the second answer shows the dropped block
        // (the first read is the flag word's after its page's erase).
        request_case{"DroppedWriteAndRefusedFirstRead", "0x08000000:492000:reverse-erase:verify",
                     {{flash_start, image_of_size(3 * 2048 + 480)}}, ",fault=ignore@write#2,fault=stall@read#2", 74,
                     "Verification failed at 0x08000800\n"},
        request_case{"DroppedWriteInStandardOrder", "0x08000000:verify", {{flash_start, image_of_size(3 * 2048 + 480)}},
                     ",fault=ignore@write#2", 74, "Verification failed at 0x08000800\n"},
        // The image's four blocks are taken; the fifth, the flag, is acknowledged and dropped.
        request_case{"DroppedFlagWrite", "0x08000000:492000:reverse-erase:verify",
                     {{flash_start, image_of_size(3 * 2048 + 480)}}, ",fault=ignore@write#5", 74,
                     "Writing the success flag failed at 0x0807c000\n"},
        // Without a read-back the run cannot know of a dropped block, but an unplug shows.
        request_case{"UnplugDuringTheImageInStandardOrder", "0x08000000", {{flash_start, image_of_size(3 * 2048 + 480)}},
                     ",fault=drop@write#3", 74, "Error during download: -4 (LIBUSB_ERROR_NO_DEVICE)\n"},
        request_case{"EmptyImageWithMassErase", "0x08000000:492000:mass-erase:force:verify", {{flash_start, {}}}, "",
                     64, "Nothing to download: FILE holds no image bytes\n"},
        request_case{"EmptyImageOverAnUnfinishedUpdate", "0x08000800:reverse-erase:verify", {{0x08000800, {}}}, "", 64,
                     "Nothing to download: FILE holds no image bytes\n", earlier_update::unfinished},
        request_case{"ContainerOfEmptyElements", nullptr, {{flash_start, {}}, {0x08004000, {}}}, "", 64,
                     "Nothing to download: the DfuSe file's elements hold no bytes\n"},
        // The empty element's page holds the older firmware's vector table: it stays.
        request_case{"EmptyElementIsSkipped", nullptr, {{flash_start, {}}, {0x08004000, image_of_size(3000)}}, "", 0,
                     "Skipping the element at 0x08000000: it holds no bytes\n"},
        // Those prefixes are plain DFU's: at a DfuSe address nothing is cut off the image.
        request_case{"ImageStartingLikeATiPrefix", "0x08000000:reverse-erase",
                     {{flash_start, image_starting_like_a_ti_prefix()}}, "", 64,
                     "FILE begins like a TI Stellaris DFU prefix, which DfuSe parts do not use: add force to write the "
                     "whole file at 0x08000000\n"},
        request_case{"ImageStartingLikeAnNxpPrefix", "0x08000000", {{flash_start, image_starting_like_an_nxp_prefix()}},
                     "", 64,
                     "FILE begins like an NXP LPC DFU prefix, which DfuSe parts do not use: add force to write the "
                     "whole file at 0x08000000\n"},
        request_case{"ImageStartingLikeATiPrefixWithForce", "0x08000000:reverse-erase:force",
                     {{flash_start, image_starting_like_a_ti_prefix()}}, "", 0, ""},
        request_case{"ImageStartingLikeAnNxpPrefixWithForce", "0x08000000:force:verify",
                     {{flash_start, image_starting_like_an_nxp_prefix()}}, "", 0, ""},
        // A container for the flash keeps the raw image's rules and its flag.
        request_case{"ContainerElementIntoTheFlagPage", nullptr, container_into_the_flag_page, "", 64,
                     "Cannot write 0x0807c000-0x0807c00f: it overlaps the success flag's page 0x0807c000-0x0807c7ff\n"},
        request_case{"ContainerElementIntoTheFlagPageWithForce", ":force", container_into_the_flag_page, "", 64,
                     "Cannot write 0x0807c000-0x0807c00f: it overlaps the success flag's page 0x0807c000-0x0807c7ff\n"},
        request_case{"UnplugDuringAContainerInStandardOrder", nullptr, two_adjacent_elements, ",fault=drop@write#3", 74,
                     "Error during download: -4 (LIBUSB_ERROR_NO_DEVICE)\n"},
        request_case{"UnplugDuringAContainerInReverseOrder", ":reverse-erase", two_adjacent_elements,
                     ",fault=drop@write#3", 74, "Error during download: -4 (LIBUSB_ERROR_NO_DEVICE)\n"},
        request_case{"DroppedWriteInAContainerWithVerify", ":verify", two_adjacent_elements, ",fault=ignore@write#2",
                     74, "Verification failed at 0x08000800\n"},
        // The part acknowledges the flag page's erase and keeps its flag: nothing more is erased.
        request_case{"FlagPageEraseNotDoneForAContainer", ":reverse-erase", two_adjacent_elements,
                     ",fault=undone@erase#1", 74,
                     "The device did not erase the flag page: 0x0807c000 still holds the success flag, nothing more is "
                     "erased\n"},
        // The elements' four blocks are taken; the fifth, the flag, is acknowledged and dropped.
        request_case{"DroppedFlagWriteOfAContainer", ":reverse-erase:verify", two_adjacent_elements,
                     ",fault=ignore@write#5", 74, "Writing the success flag failed at 0x0807c000\n"},
        // Alternate setting 1 is the option bytes: written without an erase (the part
        // then resets, which will-reset expects), after setting 0 is written.
        request_case{"ForceOverASettingThatCannotBeErased", ":force:will-reset", {{flash_start, image_of_size(3000)}},
                     "", 0, "", earlier_update::finished, {{0x1FFFF800, unprotected_option_bytes}}},
        // MASS_ERASE clears setting 0's lower half; the upper half is erased page by page.
        request_case{"MassEraseOverTwoSettings", ":mass-erase:force", {{flash_start, image_of_size(3000)}},
                     ",name=@Internal Flash  /0x08000000/128*02Kg,name1=@Upper Flash  /0x08040000/128*02Kg", 0, "",
                     earlier_update::finished, {{0x08040800, image_of_size(5000)}}, 0x40000}),
    [](const testing::TestParamInfo<request_case>& named) { return std::string(named.param.name); });

}  // namespace
