#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class run_mode { none, version, list, detach, upload, download, leave };

// Identifier filters hold a 16-bit value or one of these.
inline constexpr std::int32_t filter_any = -1;
inline constexpr std::int32_t filter_none = 0x10000;

struct engine_options {
    // Settings of one run, reset at every entry.
    run_mode mode = run_mode::none;
    const char* file_path = nullptr;  // the caller's string, valid for the entry
    const char* dfuse_string = nullptr;
    std::int32_t detach_delay = 5;
    std::int32_t transfer_size = 0;
    std::int32_t upload_size = 0;
    bool final_reset = false;
    bool wait_for_device = false;
    bool quiet = false;

    // Process-wide: kept from one entry to the next.
    std::int32_t verbose_level = 0;
    std::int32_t filter_vendor = filter_any;
    std::int32_t filter_product = filter_any;
    std::int32_t filter_vendor_dfu = filter_any;
    std::int32_t filter_product_dfu = filter_any;
    std::int32_t filter_config = -1;
    std::int32_t filter_interface = -1;
    std::int32_t filter_alt_index = -1;
    std::optional<std::string> filter_alt_name;
    std::int32_t filter_devnum = -1;
    std::optional<std::string> filter_path;
    std::optional<std::string> filter_serial;
    std::optional<std::string> filter_serial_dfu;
};

extern engine_options engine_settings;

// Returns the run fields and the quiet flag to their defaults; the filters and the
// verbose level stay.
void reset_run_settings();

// Entry steps up to the checks after parsing. Returns a status when the entry ends
// here (help, version, a parser complaint, a failed check), or nothing when the run
// goes on.
std::optional<int> read_options(int argc, char** argv, const char* path);

void write_usage();
