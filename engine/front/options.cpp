#include "options.h"

#include "device_filters.h"
#include "diagnostics.h"
#include "dfuse_target.h"
#include "host_limits.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <libusb.h>

namespace vornix {

namespace {

// The name is held in place, so that the table needs no relocation.
struct long_option {
    // Holds 15 characters and the terminator that strlen needs; a longer name does not compile.
    char name[16];
    bool takes_argument;
    // What next() returns and apply_option switches on, shared with the short form.
    char letter;
};

// Options that have a long name only return these in place of a letter.
constexpr char backup_option = 1;
constexpr char restore_option = 2;

constexpr long_option long_options[] = {
    {"help", false, 'h'},
    {"version", false, 'V'},
    {"verbose", false, 'v'},
    {"leave", false, 'L'},
    {"list", false, 'l'},
    {"detach", false, 'e'},
    {"detach-delay", true, 'E'},
    {"device", true, 'd'},
    {"path", true, 'p'},
    {"configuration", true, 'c'},
    {"cfg", true, 'c'},
    {"interface", true, 'i'},
    {"intf", true, 'i'},
    {"altsetting", true, 'a'},
    {"alt", true, 'a'},
    {"serial", true, 'S'},
    {"transfer-size", true, 't'},
    {"upload", true, 'U'},
    {"upload-size", true, 'Z'},
    {"download", true, 'D'},
    {"reset", false, 'R'},
    {"dfuse-address", true, 's'},
    {"devnum", true, 'n'},
    // The long form takes an argument and ignores it; the short -w takes none.
    {"wait", true, 'w'},
    {"quiet", false, 'q'},
    {"backup", true, backup_option},
    {"restore", false, restore_option},
};

// A colon behind a letter marks an option with an argument; next_short looks for it at known[1].
constexpr const char short_options[] = "hVvLlqeE:d:p:c:i:a:S:t:U:D:Rs:Z:wn:";

constexpr int end_of_options = 0;
constexpr int parser_complaint = '?';

// getopt-style reader with exact long names, written out so that its complaints are
// the engine's own on every platform.
class option_parser {
public:
    option_parser(int argc, char** argv) : argc_(argc), argv_(argv) {}

    // The next option letter, parser_complaint, or end_of_options.
    int next()
    {
        // Cleared so that an option without an argument does not show the one before it.
        argument_ = nullptr;
        if (index_ >= argc_)
            return end_of_options;
        const char* current = argv_[index_];
        // The first argument that is no option, or a lone "-", ends the reading.
        if (current[0] != '-' || current[1] == '\0')
            return end_of_options;
        if (current[1] == '-')
            return next_long(current + 2);
        return next_short(current);
    }

    const char* argument() const { return argument_; }

private:
    int next_long(const char* text)
    {
        // Splits "--alt=2" into the name "alt" and the text behind "="; without "=" the name runs
        // to the end.
        const std::size_t name_length = std::strcspn(text, "=");
        const long_option* match = nullptr;
        for (const long_option& option : long_options) {
            // Equal length is required, so "--upload-size" does not match "upload" and "--up"
            // matches nothing. A bare "--" has length 0 and is refused as unknown.
            if (name_length != 0 && std::strlen(option.name) == name_length &&
                std::strncmp(option.name, text, name_length) == 0) {
                match = &option;
                break;
            }
        }
        if (match == nullptr) {
            err_printf("Unknown option '--%s'\n", text);
            ++index_;
            return parser_complaint;
        }
        if (!match->takes_argument) {
            ++index_;
            return match->letter;
        }
        // Text after "=" counts even when empty: "--path=" passes "" and leaves the next
        // command-line argument alone.
        if (!take_argument(text[name_length] == '=' ? text + name_length + 1 : nullptr)) {
            err_printf("Option '--%s' requires an argument\n", match->name);
            ++index_;
            return parser_complaint;
        }
        return match->letter;
    }

    // The option's argument: the text attached to it, else the next command-line
    // argument. False when there is neither.
    bool take_argument(const char* attached)
    {
        if (attached != nullptr) {
            argument_ = attached;
            ++index_;
            return true;
        }
        if (index_ + 1 >= argc_)
            return false;
        // Taken whatever it looks like: in "-U -v" the file name is "-v".
        argument_ = argv_[index_ + 1];
        index_ += 2;
        return true;
    }

    // Reads one letter of a group and leaves index_ on the group until its last letter is used.
    // For "-vt64" the first call returns 'v' and moves group_position_ to 2; the second returns
    // 't' with argument "64", moves to the next argument and sets the position back to 1. Without
    // that reset the next group would be read from its middle. After a complaint the position
    // stays where it is, so the caller must stop, as read_options does.
    int next_short(const char* current)
    {
        const char letter = current[group_position_];
        // strchr would find the ':' markers too, so that letter is refused first.
        const char* known = letter == ':' ? nullptr : std::strchr(short_options, letter);
        if (known == nullptr) {
            err_printf("Unknown option: -%c\n", letter);
            return parser_complaint;
        }
        if (known[1] != ':') {
            if (current[++group_position_] == '\0') {
                ++index_;
                group_position_ = 1;
            }
            return letter;
        }
        // The rest of the group is the argument, even if its characters are option letters: "-tv"
        // passes "v".
        const char* attached = current + group_position_ + 1;
        if (!take_argument(*attached != '\0' ? attached : nullptr)) {
            err_printf("Option -%c requires an argument\n", letter);
            return parser_complaint;
        }
        group_position_ = 1;
        return letter;
    }

    int argc_;
    char** argv_;
    int index_ = 1;
    int group_position_ = 1;
    const char* argument_ = nullptr;
};

// A numeric option argument: decimal, 0x hexadecimal or 0 octal, in 32 signed bits.
std::int32_t read_number(const char* text, const char* option_name)
{
    // strtoll does not clear errno on success, so an old value would look like an error.
    errno = 0;
    char* end = nullptr;
    // Base 0 reads 0x10 as 16 and 010 as 8. The wider result lets a value beyond 32 bits show up
    // in the comparison; ERANGE covers what does not fit even there.
    const long long value = std::strtoll(text, &end, 0);
    const bool out_of_range = errno == ERANGE || value > INT32_MAX || value < INT32_MIN;
    if (out_of_range || (errno != 0 && value == 0))
        fatal_error(status_usage, "Something went wrong with the argument of --%s\n", option_name);
    if (*text == '\0')
        fatal_error(status_usage, "No digits were found from the argument of --%s\n", option_name);
    // Text behind the digits is refused: "64k" stops at 'k'.
    if (*end != '\0')
        fatal_error(status_usage, "Something went wrong with the argument of --%s\n", option_name);
    return static_cast<std::int32_t>(value);
}

// Negative delays and sizes, and transfers longer than a control transfer can carry,
// would make a run sleep for weeks or fail after an erase: refuse them up front. why,
// when given, follows the range.
std::int32_t read_bounded_number(const char* text, const char* option_name, std::int32_t highest,
                                 const std::string& why = {})
{
    const std::int32_t value = read_number(text, option_name);
    if (value < 0 || value > highest)
        fatal_error(status_usage, "The argument of --%s must be from 0 to %d%s\n", option_name, highest, why.c_str());
    return value;
}

// The detach delay is turned into milliseconds in 32 bits.
constexpr std::int32_t longest_detach_delay = INT32_MAX / 1000;

// One identifier of -d: "*" any, "-" none, else hexadecimal; no digits keeps the filter.
void read_identifier(const char* text, std::int32_t& filter)
{
    if (*text == '*') {
        filter = filter_any;
        return;
    }
    if (*text == '-') {
        filter = filter_none;
        return;
    }
    // Digits from the first character on: a blank or a sign is no number.
    if (std::isxdigit(static_cast<unsigned char>(*text)) == 0)
        return;
    // Stops at the first character that is no hexadecimal digit, so a ':' or ',' behind the
    // identifier needs no cutting. A leading 0x is accepted.
    const unsigned long long value = std::strtoull(text, nullptr, 16);
    // Anything above 0xFFFF matches nothing; keep it above without wrapping around.
    filter = value > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(value);
}

// Reads "vendor:product,vendor_dfu:product_dfu", where parts may be missing. Both pairs start at
// filter_any, so a repeated -d keeps nothing of the one before. Without a comma the DFU pair stays
// there; with one it starts as a copy of the first pair and only the given parts replace it:
// "1234:5678,:9abc" gives 1234:9abc for DFU mode. A leading comma instead sets the first pair to
// filter_none and leaves the DFU pair at filter_any unless named.
void read_device_filters(device_filters& settings, const char* argument)
{
    settings.filter_vendor = settings.filter_product = filter_any;
    settings.filter_vendor_dfu = settings.filter_product_dfu = filter_any;

    const char* comma = std::strchr(argument, ',');
    if (argument[0] == ',') {
        settings.filter_vendor = settings.filter_product = filter_none;
    } else {
        read_identifier(argument, settings.filter_vendor);
        const char* colon = std::strchr(argument, ':');
        // A colon behind the comma belongs to the DFU pair.
        if (colon != nullptr && (comma == nullptr || colon < comma))
            read_identifier(colon + 1, settings.filter_product);
        if (comma == nullptr)
            return;
        settings.filter_vendor_dfu = settings.filter_vendor;
        settings.filter_product_dfu = settings.filter_product;
    }
    const char* dfu_part = comma + 1;
    read_identifier(dfu_part, settings.filter_vendor_dfu);
    if (const char* colon = std::strchr(dfu_part, ':'))
        read_identifier(colon + 1, settings.filter_product_dfu);
}

std::optional<std::string> text_or_none(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    return std::string(text);
}

// "serial[,serial_dfu]"; the caller's argument is left as it is.
void read_serial_filters(device_filters& filters, std::string_view argument)
{
    const std::size_t comma = argument.find(',');
    // Without a comma the position is npos and substr takes the whole text, so one serial serves
    // both filters. ",B" leaves the run-time filter without a value.
    const std::string_view run_time = argument.substr(0, comma);
    const std::string_view dfu = comma == std::string_view::npos ? run_time : argument.substr(comma + 1);
    filters.filter_serial = text_or_none(run_time);
    filters.filter_serial_dfu = text_or_none(dfu);
}

// A whole number selects an alternate setting by index, anything else by name.
void read_alt_filter(device_filters& filters, const char* argument)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(argument, &end, 0);
    // The whole text must be a number: "2" and "0x2" select index 2, while "2nd" stops at 'n' and
    // is a name.
    if (*end == '\0') {
        filters.filter_alt_index = value > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(value);
        return;
    }
    filters.filter_alt_name = argument;
    // Drops an index left by an earlier -a.
    filters.filter_alt_index = -1;
}

std::int32_t read_device_number(const char* argument)
{
    const long value = std::strtol(argument, nullptr, 10);
    // Saturates at both ends: 3000000000 becomes 2147483647.
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(value);
}

void write_version()
{
    out_printf("vornix 0.11-%s\n\n", VORNIX_BUILD_TAG);
    out_puts("Copyright 2026 the TessaroUpdate developers.\n"
             "This is the USB DFU and DfuSe programming engine of TessaroUpdate,\n"
             "the firmware updater for the TessaroStation PRO instrument.\n"
             "Report problems to your TessaroStation service contact.\n"
             "\n");
}

void write_libusb_version()
{
    const libusb_version* version = libusb_get_version();
    out_printf("libusb version %i.%i.%i%s (%i)\n", version->major, version->minor, version->micro,
                version->rc, version->nano);
}

// Applies one option. Returns a status when the entry ends at this option.
std::optional<int> apply_option(engine_options& settings, int letter, const char* argument, const char* path)
{
    device_filters& filters = this_process().filters;
    switch (letter) {
    case 'h':
        write_usage();
        return 0;
    case 'V': settings.mode = run_mode::version; break;
    case 'v': ++this_process().verbose_level; break;
    case 'l': settings.mode = run_mode::list; break;
    case 'L': settings.mode = run_mode::leave; break;
    case 'e': settings.mode = run_mode::detach; break;
    case 'E':
        settings.detach_delay = read_bounded_number(argument, "detach-delay", longest_detach_delay);
        break;
    case 'd': read_device_filters(filters, argument); break;
    case 'n': filters.filter_devnum = read_device_number(argument); break;
    case 'p': filters.filter_path = argument; break;
    case 'c': filters.filter_config = read_number(argument, "cfg"); break;
    case 'i': filters.filter_interface = read_number(argument, "intf"); break;
    case 'S': read_serial_filters(filters, argument); break;
    case 'a': read_alt_filter(filters, argument); break;
    case 't':
        settings.transfer_size =
            read_bounded_number(argument, "transfer-size", largest_control_transfer,
                                ": a control transfer on this host carries at most " +
                                    std::to_string(largest_control_transfer) + " bytes");
        break;
    case 'U':
        settings.mode = run_mode::upload;
        settings.file_path = argument;
        break;
    case 'Z': settings.upload_size = read_bounded_number(argument, "upload-size", INT32_MAX); break;
    case 'D':
        // The entry's own path is the download file whatever -D or an earlier -U said.
        settings.mode = run_mode::download;
        settings.file_path = path != nullptr ? path : argument;
        break;
    case 'R': settings.final_reset = true; break;
    case 'w': settings.wait_for_device = true; break;
    case 's': settings.dfuse_string = argument; break;
    case 'q': settings.quiet = true; break;
    case backup_option: settings.backup_path = argument; break;
    case restore_option: settings.restore = true; break;
    default:
        write_usage();
        return status_usage;
    }
    return std::nullopt;
}

// A backup is taken before a run changes the flash, which only a download or a DfuSe
// command does; a restore writes a backup back, which is a download of its own kind.
std::optional<int> check_backup_and_restore(const engine_options& settings)
{
    const bool changes_flash = settings.mode == run_mode::download ||
                               (settings.mode == run_mode::none && settings.dfuse_string != nullptr);
    if (settings.backup_path != nullptr && !changes_flash) {
        err_puts("--backup goes with a download (-D) or a DfuSe command (-s)\n");
        return status_usage;
    }
    if (!settings.restore)
        return std::nullopt;
    if (settings.mode != run_mode::download) {
        err_puts("--restore needs the backup to write back: -D BACKUP\n");
        return status_usage;
    }
    if (settings.dfuse_string != nullptr) {
        err_puts("--restore takes no --dfuse-address: a backup goes back to where it came from\n");
        return status_usage;
    }
    return std::nullopt;
}

}  // namespace

void write_usage()
{
    err_puts("Usage: vornix [options] ...\n"
             "  -h --help\t\t\tPrint this help message\n"
             "  -V --version\t\t\tPrint the version number\n"
             "  -v --verbose\t\t\tPrint verbose debug statements\n"
             "  -l --list\t\t\tList currently attached DFU capable devices\n"
             "  -L --leave\t\t\tLeave DFU mode without flashing and run program at address\n");
    err_puts("  -e --detach\t\t\tDetach currently attached DFU capable devices\n"
             "  -E --detach-delay seconds\tTime to wait before reopening a device after detach\n"
             "  -d --device <vendor>:<product>[,<vendor_dfu>:<product_dfu>]\n"
             "\t\t\t\tSpecify Vendor/Product ID(s) of DFU device\n"
             "  -n --devnum <dnum>\t\tMatch given device number (devnum from --list)\n"
             "  -p --path <bus-port. ... .port>\tSpecify path to DFU device\n"
             "  -c --cfg <config_nr>\t\tSpecify the Configuration of DFU device\n"
             "  -i --intf <intf_nr>\t\tSpecify the DFU Interface number\n"
             "  -S --serial <serial_string>[,<serial_string_dfu>]\n"
             "\t\t\t\tSpecify Serial String of DFU device\n"
             "  -a --alt <alt>\t\tSpecify the Altsetting of the DFU Interface\n"
             "\t\t\t\tby name or by number\n"
             "  -t --transfer-size <size>\tSpecify the number of bytes per USB Transfer\n"
             "  -U --upload <file>\t\tRead firmware from device into <file>\n"
             "  -Z --upload-size <bytes>\tSpecify the expected upload size in bytes\n"
             "  -D --download <file>\t\tWrite firmware from <file> into device\n"
             "  -R --reset\t\t\tIssue USB Reset signalling once we're finished\n"
             "  -w --wait\t\t\tWait for device to appear\n");
    err_puts("  -s --dfuse-address address<:...>\tST DfuSe mode string, specifying target\n"
             "\t\t\t\taddress for raw file download or upload (not\n"
             "\t\t\t\tapplicable for DfuSe file (.dfu) downloads).\n"
             "\t\t\t\tAdd more DfuSe options separated with ':'\n"
             "\t\tleave\t\tLeave DFU mode (jump to application)\n"
             "\t\tmass-erase\tErase the whole device (requires \"force\")\n"
             "\t\tunprotect\tErase read protected device (requires \"force\")\n"
             "\t\twill-reset\tExpect device to reset (e.g. option bytes write)\n"
             "\t\tforce\t\tYou really know what you are doing!\n"
             "\t\tfast\t\tSpeed up by ignoring poll timeout (experimental)\n"
             "\t\t<length>\tLength of firmware to upload from device\n");
}

std::optional<int> read_options(engine_options& settings, int argc, char** argv, const char* path)
{
    if (path != nullptr) {
        out_printf("File: %s\n", path);
        settings.mode = run_mode::download;
        settings.file_path = path;
    }
    option_parser parser(argc, argv);
    for (int letter = parser.next(); letter != end_of_options; letter = parser.next()) {
        if (auto status = apply_option(settings, letter, parser.argument(), path))
            return status;
    }

    if (settings.mode == run_mode::download && settings.file_path == nullptr) {
        err_puts("Error: No file specified for download mode\n");
        return status_usage;
    }
    // The part erases itself whole and resets on a read unprotect, so a file given with
    // it would never be written, yet the run would end as if it had been.
    if (settings.mode == run_mode::download && settings.dfuse_string != nullptr) {
        if (dfuse_target_of(settings.dfuse_string).unprotect)
            fatal_error(status_usage, "The read unprotect command erases the whole flash and cannot be used with a file "
                                      "to download");
    }
    if (auto status = check_backup_and_restore(settings))
        return status;
    if (settings.mode == run_mode::version) {
        write_version();
        return 0;
    }
    if (verbosity() >= 1)
        write_libusb_version();
    if (settings.mode == run_mode::none && settings.dfuse_string == nullptr) {
        err_puts("You need to specify one of -D or -U\n");
        write_usage();
        return status_usage;
    }
    device_filters& filters = this_process().filters;
    if (filters.filter_config == 0)
        filters.filter_config = -1;
    return std::nullopt;
}

}  // namespace vornix
