// The download file at the start of a run: vornix -D loads it, warns about a missing
// suffix and takes the identifiers to match from a suffix. Only what happens before the
// device search is checked here.

#include "command.h"
#include "engine_entry.h"
#include "device_filters.h"
#include "options.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vornix;

namespace {

const std::string future_release = "A valid DFU suffix will be required in a future vornix release\n";
// Built from future_release, which must stay defined above it: constants in one file are
// initialised from top to bottom.
const std::string no_suffix_warning = "Warning: Invalid DFU suffix signature\n" + future_release;
// There is no device on the build machines: a run that got as far as the device search
// ends with this.
const std::string no_device = "No DFU capable USB device available\n";
constexpr int no_device_status = 74;

// Runs the built program as a separate process, so filters and options set by one run cannot reach
// the next. Callers pass only the options; the program's path is put in front here.
command_result vornix(std::vector<std::string> arguments, const std::string* input = nullptr)
{
    arguments.insert(arguments.begin(), VORNIX_BINARY);
    return run_command(arguments, {}, input);
}

// The stdout of -v begins with the libusb version line; what follows it.
std::string after_first_line(const std::string& text)
{
    // Text without a newline comes back whole, since npos + 1 is 0.
    return text.substr(text.find('\n') + 1);
}

// A missing suffix is only a warning: the run goes on to the device search, and with no
// identifiers to take from the file it prints no match lines.
TEST(DownloadFile, RawImageWarnsAndMatchesAnyDevice)
{
    const temporary_file image(pattern(5000));
    const command_result result = vornix({"-D", image.path()});
    EXPECT_EQ(result.status, no_device_status);
    EXPECT_EQ(result.err, no_suffix_warning + no_device);
    EXPECT_EQ(result.out, "");
}

// What the typed output hook receives, by kind.
struct output_by_kind {
    std::string missing_suffix;
    std::string ordinary;
};

void keep_output(void* context, engine_output_stream, engine_output_kind kind, const char* text, std::size_t length)
{
    auto& kept = *static_cast<output_by_kind*>(context);
    (kind == engine_output_kind::missing_suffix_warning ? kept.missing_suffix : kept.ordinary).append(text, length);
}

// The warning of a file without a suffix reaches the typed output hook with a kind of its
// own, so that a caller can leave it out by its kind; the streams get it byte for byte,
// as the command line prints it. A damaged suffix is not a missing one: its warning is
// ordinary output.
TEST(DownloadFile, MissingSuffixWarningHasAKindOfItsOwn)
{
    bytes damaged = with_suffix(pattern(5000), 0xFFFF, 0xFFFF);
    damaged.back() ^= 0x01;
    const std::string damaged_warning = "Warning: DFU suffix CRC does not match\n" + future_release;
    for (const auto& [file, missing] : {std::pair{pattern(5000), true}, std::pair{damaged, false}}) {
        SCOPED_TRACE(missing ? "raw image" : "damaged suffix");
        const temporary_file image(file);
        output_by_kind kept;
        reset_process_settings();
        const entry_result run = enter_with_hooks({"-D", image.path()}, {.context = &kept, .output = keep_output});
        const command_result printed = vornix({"-D", image.path()});

        EXPECT_EQ(run.status, no_device_status);
        EXPECT_EQ(run.err, (missing ? no_suffix_warning : damaged_warning) + no_device);
        EXPECT_EQ(printed.err, run.err);
        EXPECT_EQ(kept.missing_suffix, missing ? no_suffix_warning : "");
        EXPECT_EQ(kept.ordinary, missing ? no_device : damaged_warning + no_device);
    }
    reset_process_settings();
}

TEST(DownloadFile, SuffixIdentifiersBecomeTheDeviceFilter)
{
    const temporary_file image(with_suffix(pattern(5000), 0x0483, 0xDF11, 0x011A));
    const command_result result = vornix({"-v", "-D", image.path()});
    EXPECT_EQ(result.status, no_device_status);
    // The version is printed in hexadecimal without its leading zero, 0x011A as 11a. It appears
    // only with -v; the match lines below also appear without it.
    EXPECT_EQ(after_first_line(result.out), "DFU suffix version 11a\n"
                                            "Match vendor ID from file: 0483\n"
                                            "Match product ID from file: df11\n");
    EXPECT_EQ(result.err, no_device);
}

// Identifiers given with -d win over those in the file and are not announced. With only the vendor
// given, the product is still filled in from the suffix.
TEST(DownloadFile, DeviceOptionKeepsItsIdentifiers)
{
    const temporary_file image(with_suffix(pattern(100), 0x0483, 0xDF11));
    const command_result both = vornix({"-d", "1234:5678", "-D", image.path()});
    EXPECT_EQ(both.status, no_device_status);
    EXPECT_EQ(both.out, "");
    EXPECT_EQ(both.err, no_device);
    const command_result vendor_only = vornix({"-d", "1234", "-D", image.path()});
    EXPECT_EQ(vendor_only.status, no_device_status);
    EXPECT_EQ(vendor_only.out, "Match product ID from file: df11\n");
    EXPECT_EQ(vendor_only.err, no_device);
}

// 0xFFFF stands for any vendor, so it sets no filter and prints no line, while the product beside
// it is still used.
TEST(DownloadFile, AnyIdentifierInTheSuffixMatchesNothingNew)
{
    const temporary_file image(with_suffix(pattern(100), 0xFFFF, 0x1234));
    const command_result result = vornix({"-D", image.path()});
    EXPECT_EQ(result.status, no_device_status);
    EXPECT_EQ(result.out, "Match product ID from file: 1234\n");
    EXPECT_EQ(result.err, no_device);
}

class DownloadFromStandardInput : public testing::TestWithParam<std::size_t> {};

TEST_P(DownloadFromStandardInput, ReadsEveryByte)
{
    const std::string input(GetParam(), 'x');
    const command_result result = vornix({"-v", "-D", "-"}, &input);
    EXPECT_EQ(result.status, no_device_status);
    EXPECT_EQ(after_first_line(result.out), "Read " + std::to_string(GetParam()) + " bytes from stdin\n");
    // A suffix takes 16 bytes, so inputs of 0 and 10 bytes are too short to hold one; the longer
    // ones are read but end in "x" bytes instead of a signature.
    const char* reason = GetParam() < 16 ? "File too short for DFU suffix" : "Invalid DFU suffix signature";
    EXPECT_EQ(result.err, std::string("Warning: ") + reason + "\n" + future_release + no_device);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DownloadFromStandardInput, testing::Values(0, 10, 65536, 4 * 1024 * 1024 + 1));

TEST(DownloadFromStandardInput, SuffixIdentifiersToo)
{
    const bytes content = with_suffix(pattern(70000), 0x0483, 0xDF11);
    // Built from iterators, so the zero bytes in the content do not end the string early.
    const std::string input(content.begin(), content.end());
    const command_result result = vornix({"-D", "-"}, &input);
    EXPECT_EQ(result.status, no_device_status);
    EXPECT_EQ(result.out, "Match vendor ID from file: 0483\nMatch product ID from file: df11\n");
    EXPECT_EQ(result.err, no_device);
}

struct failing_file {
    const char* name;
    bytes content;
    int status;
    const char* err;
};

class DownloadFileFailure : public testing::TestWithParam<failing_file> {};

TEST_P(DownloadFileFailure, EndsWithTheFileStatus)
{
    const temporary_file image(GetParam().content);
    const command_result result = vornix({"-D", image.path()});
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.err, GetParam().err);
    EXPECT_EQ(result.out, "");
}

// Both files carry a suffix whose length field is wrong: 15 is below the 16 bytes a suffix needs,
// and 17 is more than a file with no payload holds. Unlike a missing suffix, these end the run.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadFileFailure,
    testing::Values(failing_file{"suffix_length_15", with_suffix(pattern(40), 1, 2, 0x0100, 15), 65,
                                 "Unsupported DFU suffix length 15\n"},
                    failing_file{"suffix_longer_than_file", with_suffix({}, 1, 2, 0x0100, 17), 65,
                                 "Invalid DFU suffix length 17\n"}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(DownloadFileFailure, MissingFile)
{
    const command_result result = vornix({"-D", "/nonexistent/image.bin"});
    EXPECT_EQ(result.status, 66);
    EXPECT_EQ(result.err, "No such file or directory: Could not open file /nonexistent/image.bin for reading\n");
    EXPECT_EQ(result.out, "");
}

// A folder cannot be opened as a file on Windows, and there is no /proc.
#ifndef _WIN32
TEST(DownloadFileFailure, NonRegularFilesAreNamed)
{
    const command_result folder = vornix({"-D", "/tmp"});
    EXPECT_EQ(folder.status, 66);
    EXPECT_EQ(folder.err, "/tmp is a directory, not a firmware file\n");
    const command_result kernel_file = vornix({"-D", "/proc/self/status"});
    EXPECT_EQ(kernel_file.status, 74);
    EXPECT_EQ(kernel_file.err, "Invalid argument: Could not find the size of /proc/self/status\n");
}
#endif

// The identifiers taken from a file stay as filters for later entries of the process.
TEST(DownloadFileEntry, FiltersKeepTheFileIdentifiers)
{
    const temporary_file image(with_suffix(pattern(100), 0x0483, 0xDF11));
    // Enters the program inside the test process, because the filters of a child process could not
    // be read afterwards.
    enter({}, image.path().c_str());
    device_filters& filters = this_process().filters;
    EXPECT_EQ(filters.filter_vendor, 0x0483);
    EXPECT_EQ(filters.filter_product, 0xDF11);
    // The filters outlive this test, so they go back to matching any device; otherwise later
    // entries in this process would look for 0483:df11 only.
    filters.filter_vendor = filters.filter_product = filter_any;
}

// Without -D no file is read, so there is no suffix warning and the run goes straight to the
// device search.
TEST(DownloadFileEntry, TargetStringAloneLoadsNoFile)
{
    const command_result result = vornix({"-s", "0x08000000:mass-erase:force"});
    EXPECT_EQ(result.status, no_device_status);
    EXPECT_EQ(result.err, no_device);
    EXPECT_EQ(result.out, "");
}

}  // namespace
