/*
 * Checks the command line at two levels: whole entries, judged by status and captured streams, and
 * read_options alone, judged by the settings it leaves. The entry cases run the separate program
 * with the same arguments and hold both to one expected result. Filters and the verbose level live
 * in the process context and outlast an entry, so a test resets them before it starts, while the
 * other settings belong to a single run. The last test keeps one entry blocked on standard input
 * through a pipe, so that a second entry meets it while it is still running.
 */
#include "captured_streams.h"
#include "command.h"
#include "diagnostics.h"
#include "engine.h"
#include "engine_entry.h"
#include "device_filters.h"
#include "options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#endif

#include <libusb.h>

using namespace vornix;

namespace {

// Binary mode keeps the line ends as stored, which a byte-for-byte comparison needs. A file that
// cannot be opened gives an empty text here, so it shows up as mismatches in the cases that expect
// the usage.
std::string usage_text()
{
    std::ifstream file(USAGE_TEXT_FILE, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The version is asked of the library at run time, and the call needs no libusb context. rc
// follows micro without a separator: 1, 2, 3, "-rc1" and nano 4 give "libusb version 1.2.3-rc1
// (4)".
std::string libusb_version_line()
{
    const libusb_version* version = libusb_get_version();
    std::ostringstream line;
    line << "libusb version " << version->major << '.' << version->minor << '.' << version->micro << version->rc
         << " (" << version->nano << ")\n";
    return line.str();
}

// The tag is joined by literal concatenation, so the macro must expand to a string literal. The
// version cases hold only if it equals the tag that the program prints.
const std::string version_text = "vornix 0.11-" VORNIX_BUILD_TAG "\n\n"
                                 "Copyright 2026 the TessaroUpdate developers.\n"
                                 "This is the USB DFU and DfuSe programming engine of TessaroUpdate,\n"
                                 "the firmware updater for the TessaroStation PRO instrument.\n"
                                 "Report problems to your TessaroStation service contact.\n"
                                 "\n";

struct stream_case {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// stream_case. The quotes keep an empty argument visible: {"-t", ""} prints as '-t' ''.
void PrintTo(const stream_case& given, std::ostream* out)
{
    for (const std::string& argument : given.arguments)
        *out << " '" << argument << "'";
}

class EntryStreams : public testing::TestWithParam<stream_case> {};

TEST_P(EntryStreams, BinaryAndEntryAgreeByteForByte)
{
    const stream_case& expected = GetParam();

    std::vector<std::string> command = {VORNIX_BINARY};
    command.insert(command.end(), expected.arguments.begin(), expected.arguments.end());
    const command_result binary = run_command(command);
    EXPECT_EQ(binary.status, expected.status);
    EXPECT_EQ(binary.out, expected.out);
    EXPECT_EQ(binary.err, expected.err);

    // The separate program starts with its own fresh process state, but this process still holds
    // what earlier cases set, such as the verbose level raised by "-v".
    reset_process_settings();
    const entry_result entry = enter(expected.arguments);
    EXPECT_EQ(entry.status, expected.status);
    EXPECT_EQ(entry.out, expected.out);
    EXPECT_EQ(entry.err, expected.err);
}

// Within one source file, such strings are initialised in the order of their definitions, so these
// stay above the cases that use them.
const std::string usage = usage_text();
const std::string verbose = libusb_version_line();
const std::string transfer_size_refused =
    "The argument of --transfer-size must be from 0 to 4096: a control transfer on this host carries at most 4096 "
    "bytes\n\n";

// Help ends with status 0 on standard error, the version with status 0 on standard output, and the
// rest with 64. Reading stops at the first argument that is not an option, so in "-", "-l" the -l
// is not seen and no mode is set. In "-lx" the -l is accepted before -x is named as unknown. The
// "-1" after -E is taken as its value and then fails the range check. Unknown options and missing
// arguments bring the usage; bad values bring only the message and a blank line.
INSTANTIATE_TEST_SUITE_P(
    EarlyEndings, EntryStreams,
    testing::Values(
        stream_case{{"-h"}, 0, "", usage},
        stream_case{{"--help", "-l"}, 0, "", usage},
        stream_case{{"-V"}, 0, version_text, ""},
        stream_case{{"-v", "-V"}, 0, version_text, ""},
        stream_case{{}, 64, "", "You need to specify one of -D or -U\n" + usage},
        stream_case{{"-v"}, 64, verbose, "You need to specify one of -D or -U\n" + usage},
        stream_case{{"-", "-l"}, 64, "", "You need to specify one of -D or -U\n" + usage},
        stream_case{{"--dev", "0483:df11", "-l"}, 64, "", "Unknown option '--dev'\n" + usage},
        stream_case{{"--device-x=1"}, 64, "", "Unknown option '--device-x=1'\n" + usage},
        stream_case{{"--"}, 64, "", "Unknown option '--'\n" + usage},
        stream_case{{"-lx"}, 64, "", "Unknown option: -x\n" + usage},
        stream_case{{"-l", "--wait"}, 64, "", "Option '--wait' requires an argument\n" + usage},
        stream_case{{"-l", "-t"}, 64, "", "Option -t requires an argument\n" + usage},
        stream_case{{"-t", "1k"}, 64, "", "Something went wrong with the argument of --transfer-size\n\n"},
        stream_case{{"--transfer-size=0x"}, 64, "", "Something went wrong with the argument of --transfer-size\n\n"},
        stream_case{{"-t", ""}, 64, "", "No digits were found from the argument of --transfer-size\n\n"},
        stream_case{{"--intf", "x"}, 64, "", "Something went wrong with the argument of --intf\n\n"},
        stream_case{{"--configuration", "99999999999"}, 64, "", "Something went wrong with the argument of --cfg\n\n"},
        stream_case{{"-E", "99999999999"}, 64, "", "Something went wrong with the argument of --detach-delay\n\n"},
        stream_case{{"-E", "-1"}, 64, "", "The argument of --detach-delay must be from 0 to 2147483\n\n"},
        stream_case{{"-t", "4097"}, 64, "", transfer_size_refused},
        stream_case{{"-t", "-1"}, 64, "", transfer_size_refused},
        stream_case{{"-Z", "-5"}, 64, "", "The argument of --upload-size must be from 0 to 2147483647\n\n"},
        // Options after the one that ends the entry are not read.
        stream_case{{"-t", "1k", "--bogus"}, 64, "", "Something went wrong with the argument of --transfer-size\n\n"},
        stream_case{{"--bogus", "-t", "1k"}, 64, "", "Unknown option '--bogus'\n" + usage}));

// The path is announced even though -h ends the entry, and on standard output, while the help
// stays on standard error.
TEST(Entry, PathGivenToTheEntryIsAnnouncedFirst)
{
    reset_process_settings();
    const entry_result entry = enter({"-h"}, "image.bin");
    EXPECT_EQ(entry.status, 0);
    EXPECT_EQ(entry.out, "File: image.bin\n");
    EXPECT_EQ(entry.err, usage);
}

// Every setting an entry reads, whatever its lifetime.
struct all_settings : engine_options, device_filters {
    std::int32_t verbose_level = 0;
};

// The run's settings with the process context's filters and verbose level.
all_settings current_settings(const engine_options& settings)
{
    // Aggregate initialisation takes the bases in declaration order, then the field. The result is
    // a copy that later entries do not change, except that its char pointers still point to the
    // caller's text.
    return {{settings}, {this_process().filters}, this_process().verbose_level};
}

// Settings after the options are read and checked; fields not named keep their defaults.
struct settings_case {
    std::vector<std::string> arguments;
    // Edits a default-built all_settings, so a field that a case leaves out is checked to have
    // kept its default.
    std::function<void(all_settings&)> expect;
    const char* path = nullptr;
};

void PrintTo(const settings_case& given, std::ostream* out)
{
    for (const std::string& argument : given.arguments)
        *out << " '" << argument << "'";
    if (given.path != nullptr)
        *out << " with path " << given.path;
}

std::string describe(const std::optional<std::string>& text)
{
    // The quotes tell a filter whose text is none from a filter that is not set.
    return text ? '"' + *text + '"' : "none";
}

// Turns the settings into one line, so that char pointers are compared by text and a failure shows
// both sides in full. Null pointers are replaced because streaming a null char pointer is
// undefined. The identifiers are in hexadecimal, and std::dec must follow them or the later
// numbers would be too. A new setting has to be added here, or no case will notice its value.
std::string describe(const all_settings& o)
{
    std::ostringstream text;
    text << "mode=" << static_cast<int>(o.mode) << " file=" << (o.file_path ? o.file_path : "none")
         << " dfuse=" << (o.dfuse_string ? o.dfuse_string : "none") << " delay=" << o.detach_delay
         << " transfer=" << o.transfer_size << " upload=" << o.upload_size << " reset=" << o.final_reset
         << " wait=" << o.wait_for_device << " quiet=" << o.quiet << " verbose=" << o.verbose_level << std::hex
         << " ids=" << o.filter_vendor << ':' << o.filter_product << ',' << o.filter_vendor_dfu << ':'
         << o.filter_product_dfu << std::dec << " cfg=" << o.filter_config << " intf=" << o.filter_interface
         << " alt=" << o.filter_alt_index << '/' << describe(o.filter_alt_name) << " devnum=" << o.filter_devnum
         << " path=" << describe(o.filter_path) << " serial=" << describe(o.filter_serial) << ','
         << describe(o.filter_serial_dfu);
    return text.str();
}

class OptionSettings : public testing::TestWithParam<settings_case> {};

TEST_P(OptionSettings, ReadAsDocumented)
{
    const settings_case& given = GetParam();
    std::vector<std::string> arguments = given.arguments;
    arguments.insert(arguments.begin(), "vornix");
    std::vector<char*> argv;
    // Pointers are taken only after the program name is inserted, since the insertion can move the
    // strings. The vector must then stay unchanged until the settings are described, because they
    // may point into it.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());

    reset_process_settings();
    engine_options settings;
    std::optional<int> ended;
    {
        // Captures what reading prints, and ends before the checks so that their failure messages
        // are not captured too.
        captured_streams quiet;
        ended = read_options(settings, static_cast<int>(argv.size()), argv.data(), given.path);
    }
    EXPECT_EQ(ended, std::nullopt);

    all_settings expected;
    given.expect(expected);
    EXPECT_EQ(describe(current_settings(settings)), describe(expected));
}

constexpr std::int32_t none = filter_none;
constexpr std::int32_t any = filter_any;

// Takes the two pairs in the order of the -d argument, before and after its comma. Numbers are
// read as hexadecimal, "*" gives any and "-" gives none. With a comma, a part left out after it
// repeats its counterpart: "0483:df11,-" gives 0x483, 0xdf11, none, 0xdf11. Text without digits
// leaves any, and a value too large is held at the maximum, so "xyz:123456789" gives any and
// 0x7fffffff.
void ids(all_settings& o, std::int32_t vendor, std::int32_t product, std::int32_t vendor_dfu,
         std::int32_t product_dfu)
{
    o.filter_vendor = vendor;
    o.filter_product = product;
    o.filter_vendor_dfu = vendor_dfu;
    o.filter_product_dfu = product_dfu;
}

// file_path and dfuse_string point into the case's own argument copies, so the
// expectations name them by text and describe() compares texts.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionSettings,
    testing::Values(
        // The desktop application's calls.
        settings_case{{"-d", "0483:df11", "-l"},
                      [](all_settings& o) { o.mode = run_mode::list; ids(o, 0x483, 0xdf11, any, any); }},
        settings_case{{"-d", "0483:df11", "-l", "-q"},
                      [](all_settings& o) {
                          o.mode = run_mode::list;
                          o.quiet = true;
                          // Without a comma, only the first pair is set and the second stays at
                          // any.
                          ids(o, 0x483, 0xdf11, any, any);
                      }},
        settings_case{{"-a", "0", "-d", "0483:df11", "--dfuse-address", "0x08000000:492000:reverse-erase", "-D",
                       "ignored.bin"},
                      [](all_settings& o) {
                          o.mode = run_mode::download;
                          // The path given beside the arguments takes the place of the file named
                          // by -D.
                          o.file_path = "fw.bin";
                          o.dfuse_string = "0x08000000:492000:reverse-erase";
                          o.filter_alt_index = 0;
                          ids(o, 0x483, 0xdf11, any, any);
                      },
                      "fw.bin"},
        settings_case{{"-a", "0", "--dfuse-address", "0x08000000:mass-erase:force"},
                      [](all_settings& o) {
                          // Reading goes through although none of -l, -D and -U is given, and mode
                          // keeps its default.
                          o.dfuse_string = "0x08000000:mass-erase:force";
                          o.filter_alt_index = 0;
                      }},
        // Long forms, groups and the argument rules.
        settings_case{{"--device=0483:df11", "--list"},
                      [](all_settings& o) { o.mode = run_mode::list; ids(o, 0x483, 0xdf11, any, any); }},
        settings_case{{"-vvl", "-d0483:df11"},
                      [](all_settings& o) {
                          o.mode = run_mode::list;
                          // Each v in the group adds one, and the l that follows is still read as
                          // an option of its own.
                          o.verbose_level = 2;
                          ids(o, 0x483, 0xdf11, any, any);
                      }},
        settings_case{{"-l", "-D", "x.bin"},
                      [](all_settings& o) {
                          // The later of two modes wins, so -D replaces the list mode.
                          o.mode = run_mode::download;
                          o.file_path = "x.bin";
                      }},
        settings_case{{"-V", "-l"}, [](all_settings& o) { o.mode = run_mode::list; }},
        settings_case{{"-l", "stray", "-v"}, [](all_settings& o) { o.mode = run_mode::list; }},
        settings_case{{"--list=yes", "--wait", "ignored", "-Rw"},
                      [](all_settings& o) {
                          o.mode = run_mode::list;
                          // The long --wait takes an argument and drops it, so "ignored" does not
                          // end the reading and -Rw is still seen. The short w takes none. The
                          // value in --list=yes is dropped as well.
                          o.wait_for_device = true;
                          o.final_reset = true;
                      }},
        settings_case{{"-l", "-t", "0x400", "-E", "010", "-Z", "2147483647", "-c", "0", "-i", "-2", "-n", "7x"},
                      [](all_settings& o) {
                          o.mode = run_mode::list;
                          // The prefix chooses the base: 0x400 is 4 * 256 = 1024, and the leading
                          // zero makes 010 octal, which is 8.
                          o.transfer_size = 1024;
                          o.detach_delay = 8;
                          o.upload_size = 2147483647;
                          // A configuration of 0 is stored as -1, whereas -2 for the interface is
                          // kept as given.
                          o.filter_config = -1;
                          o.filter_interface = -2;
                          // The device number is read leniently: "7x" gives 7 here and "none"
                          // gives 0 in the next case, where -t would refuse "1k".
                          o.filter_devnum = 7;
                      }},
        settings_case{{"-l", "--cfg", " +3", "--devnum", "none"},
                      [](all_settings& o) {
                          o.mode = run_mode::list;
                          o.filter_config = 3;
                          o.filter_devnum = 0;
                      }},
        settings_case{{"-U", "dump.bin", "-D", "other.bin"},
                      [](all_settings& o) {
                          o.mode = run_mode::download;
                          o.file_path = "fw.bin";
                      },
                      "fw.bin"},
        settings_case{{"-U", "dump.bin"},
                      [](all_settings& o) {
                          o.mode = run_mode::upload;
                          // The given path replaces the file of a download only; an upload keeps
                          // its own output name.
                          o.file_path = "dump.bin";
                      },
                      "fw.bin"},
        // Device identifiers.
        settings_case{{"-l", "-d", ",0483:df11"},
                      [](all_settings& o) { o.mode = run_mode::list; ids(o, none, none, 0x483, 0xdf11); }},
        settings_case{{"-l", "-d", "*:df11"},
                      [](all_settings& o) { o.mode = run_mode::list; ids(o, any, 0xdf11, any, any); }},
        settings_case{{"-l", "-d", "0483:df11,-"},
                      [](all_settings& o) { o.mode = run_mode::list; ids(o, 0x483, 0xdf11, none, 0xdf11); }},
        settings_case{{"-l", "-d", "0x1234,:5678"},
                      [](all_settings& o) { o.mode = run_mode::list; ids(o, 0x1234, any, 0x1234, 0x5678); }},
        settings_case{{"-l", "-d", "0483,:-"},
                      [](all_settings& o) { o.mode = run_mode::list; ids(o, 0x483, any, 0x483, none); }},
        // Digits must start the identifier: a blank or a sign keeps the filter.
        settings_case{{"-l", "-d", " 1234: 5678"}, [](all_settings& o) { o.mode = run_mode::list; }},
        settings_case{{"-l", "-d", "+1234:+5678"}, [](all_settings& o) { o.mode = run_mode::list; }},
        settings_case{{"-l", "-d", "xyz:123456789"},
                      [](all_settings& o) { o.mode = run_mode::list; ids(o, any, 0x7fffffff, any, any); }},
        // Serial numbers.
        settings_case{{"-l", "-S", "ABC"},
                      [](all_settings& o) {
                          o.mode = run_mode::list;
                          // A serial without a comma fills both filters, unlike a -d without one.
                          // With a comma each side fills its own, and an empty first side leaves
                          // that filter unset.
                          o.filter_serial = o.filter_serial_dfu = "ABC";
                      }},
        settings_case{{"-l", "-S", ",XYZ"},
                      [](all_settings& o) {
                          o.mode = run_mode::list;
                          o.filter_serial_dfu = "XYZ";
                      }},
        settings_case{{"-l", "-S", "ABC,XYZ", "-p", "2-1.3"},
                      [](all_settings& o) {
                          o.mode = run_mode::list;
                          o.filter_serial = "ABC";
                          o.filter_serial_dfu = "XYZ";
                          o.filter_path = "2-1.3";
                      }},
        // Alternate settings.
        settings_case{{"-l", "-a", "0x2"},
                      [](all_settings& o) {
                          o.mode = run_mode::list;
                          o.filter_alt_index = 2;
                      }},
        settings_case{{"-l", "-a", ""},
                      [](all_settings& o) {
                          o.mode = run_mode::list;
                          // An empty argument counts as index 0, not as an empty name.
                          o.filter_alt_index = 0;
                      }},
        settings_case{{"-l", "--alt", "@Internal Flash", "--altsetting", "2"},
                      [](all_settings& o) {
                          o.mode = run_mode::list;
                          // Text that is not a number becomes the name. The later number sets the
                          // index without clearing the name, so both remain.
                          o.filter_alt_name = "@Internal Flash";
                          o.filter_alt_index = 2;
                      }}));

TEST(Entry, FilterAndVerbosityCarryOverWhileRunSettingsStartAfresh)
{
    reset_process_settings();
    // The status is not checked, since a listing depends on the devices attached. Of these
    // options, -v, -d, -a, -S and -c act on the process; the others act on this run alone.
    enter({"-v", "-q", "-d", "0483:df11", "-a", "Flash", "-S", "ABC", "-c", "0", "-t", "64", "-E", "1", "-R",
           "-s", "0x08000000:mass-erase:force", "-l"});
    // Its -v adds to the level left by the first entry, 1 + 1 = 2, and -h ends it before any
    // device work.
    const entry_result second = enter({"-v", "-h"});
    EXPECT_EQ(second.status, 0);

    all_settings expected;
    expected.verbose_level = 2;
    ids(expected, 0x483, 0xdf11, any, any);
    expected.filter_alt_name = "Flash";
    expected.filter_serial = expected.filter_serial_dfu = "ABC";
    // A newly built run_context stands for the settings with which the next entry would start.
    EXPECT_EQ(describe(current_settings(run_context{}.settings)), describe(expected));
}

TEST(Entry, FatalErrorReturnsItsStatusAndTheProcessGoesOn)
{
    reset_process_settings();
    EXPECT_EQ(enter({"-t", "1k"}).status, 64);
    EXPECT_EQ(enter({"-h"}).status, 0);
}

}  // namespace

namespace {

// Holds standard input open on a pipe while it lives, so that a download from "-"
// stays inside its engine entry until the pipe is closed.
class held_standard_input {
public:
    held_standard_input()
    {
        int ends[2];
#ifdef _WIN32
        EXPECT_EQ(_pipe(ends, 4096, _O_BINARY), 0);
#else
        EXPECT_EQ(pipe(ends), 0);
#endif
        read_end_ = ends[0];
        write_end_ = ends[1];
        // The duplicate keeps the original standard input reachable, so that the destructor can
        // put it back.
        saved_ = dup(STDIN_FILENO);
        dup2(read_end_, STDIN_FILENO);
    }
    ~held_standard_input()
    {
        // Closing the write end first lets a reader that is still blocked see the end of its
        // input.
        release();
        dup2(saved_, STDIN_FILENO);
        close(saved_);
        close(read_end_);
    }

    // Returns once the reader has taken a byte, so it is inside its entry.
    void wait_for_reader()
    {
        EXPECT_EQ(write(write_end_, "x", 1), 1);
        // The byte was written before the first count, so a count of 0 cannot mean that it has yet
        // to arrive.
        while (unread_bytes() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void release()
    {
        if (write_end_ >= 0)
            close(write_end_);
        // Makes a second call do nothing, so the destructor cannot close a descriptor number that
        // has since been reused.
        write_end_ = -1;
    }

private:
    // 0 also when the pipe cannot be asked, so that the wait ends.
    int unread_bytes() const
    {
#ifdef _WIN32
        DWORD unread = 0;
        const auto pipe = reinterpret_cast<HANDLE>(_get_osfhandle(read_end_));
        return PeekNamedPipe(pipe, nullptr, 0, nullptr, &unread, nullptr) ? static_cast<int>(unread) : 0;
#else
        int unread = 0;
        // FIONREAD counts the waiting bytes without taking them from the reader.
        return ioctl(read_end_, FIONREAD, &unread) == 0 ? unread : 0;
#endif
    }

    int read_end_ = -1;
    int write_end_ = -1;
    int saved_ = -1;
};

TEST(Entry, SecondEntryWhileOneRunsIsRefused)
{
    reset_process_settings();
    held_standard_input input;
    captured_streams streams;

    std::string command = "vornix", download = "-D", standard_input = "-";
    std::vector<char*> first_argv = {command.data(), download.data(), standard_input.data(), nullptr};
    int first_status = -1;
    std::thread first([&] { first_status = dfumain(3, first_argv.data()); });
    // Without this wait the help entry could start first, and the download would be the one
    // refused.
    input.wait_for_reader();

    std::string help = "-h";
    std::vector<char*> second_argv = {command.data(), help.data(), nullptr};
    const int second_status = dfumain(2, second_argv.data());
    // The first entry reads until its input ends, so the pipe must be closed before the join or
    // the join would not return.
    input.release();
    first.join();

    EXPECT_EQ(second_status, 70);
    // Only the refusal is ruled out, as the download's own outcome is not the subject. The thread
    // writes first_status, so it is read only after the join.
    EXPECT_NE(first_status, 70);
    EXPECT_NE(streams.err().find("Another vornix run is in progress in this process; try again when it has ended\n"),
              std::string::npos);
    // The refused entry does not act on its -h.
    EXPECT_EQ(streams.err().find("Usage:"), std::string::npos);
}

}  // namespace
