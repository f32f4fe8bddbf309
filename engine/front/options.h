#pragma once

#include <cstdint>
#include <optional>

enum class run_mode { none, version, list, detach, upload, download, leave };

// The settings of one run; every entry starts from a fresh value.
struct engine_options {
    run_mode mode = run_mode::none;
    const char* file_path = nullptr;  // the caller's string, valid for the entry
    const char* dfuse_string = nullptr;
    std::int32_t detach_delay = 5;
    std::int32_t transfer_size = 0;
    std::int32_t upload_size = 0;
    bool final_reset = false;
    bool wait_for_device = false;
    bool quiet = false;
};

extern engine_options engine_settings;

// Reads the command line into engine_settings, probe_filters and verbose_level, up to
// the checks after parsing. Returns a status when the entry ends here (help, version,
// a parser complaint, a failed check), or nothing when the run goes on.
std::optional<int> read_options(int argc, char** argv, const char* path);

void write_usage();
