#pragma once

#include "output.h"
#include "process_context.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vornix {

// Exit statuses of the BSD sysexits convention, spelled out because not every
// platform ships <sysexits.h>.
inline constexpr int status_usage = 64;
inline constexpr int status_data_error = 65;
inline constexpr int status_no_input = 66;
inline constexpr int status_software = 70;
inline constexpr int status_cannot_create = 73;
inline constexpr int status_io_error = 74;
inline constexpr int status_protocol = 76;

// Thrown by the fatal reports; only the engine entry catches it, so every RAII holder
// between the failure and the entry releases its resource on the way out.
struct engine_exit {
    int status;
    std::string text;  // the report, without its line end
};

// Message, then a separate "\n", to standard error. The run goes on.
VORNIX_PRINTF(1, 2) void report_error(const char* format, ...);

// A warning: written as report_error writes, but never the last error, since the run
// goes on and a later failure must not be explained by it.
VORNIX_PRINTF(1, 2) void report_warning(const char* format, ...);

// The system's text for errno and ": ", then the message and "\n".
VORNIX_PRINTF(1, 2) void report_system_error(const char* format, ...);

// The report of report_error, then the run ends with status.
[[noreturn]] VORNIX_PRINTF(2, 3) void fatal_error(int status, const char* format, ...);

// The report of report_system_error, then the run ends with status.
[[noreturn]] VORNIX_PRINTF(2, 3) void fatal_system_error(int status, const char* format, ...);

// The latest report's text since begin_run_reports, without its line end, for the code
// that made it to carry on. The run's last error is its first failure, which may be an
// earlier report.
const std::string& last_error_text();

// A fresh record of reports for the run an entry has just let in.
void begin_run_reports();

// Names the kind of the report just made; it counts only when that report is the run's
// first failure, since the first failure keeps its kind as it keeps its text.
void set_last_failure_kind(engine_failure_kind kind);

// Keeps text, without the line ends around it, as the latest report (and as the run's
// first failure when it is one) and writes it with its line end, for failures that are
// not the engine's own reports (an exception from the standard library).
void record_error(const std::string& text);

// At the end of an admitted entry: the run's first failure, or none, becomes the last
// error that engine_last_error() gives.
void publish_last_error();

// An entry refused because another run goes on: text and its line end go straight to
// the process's standard error, past the output hook that belongs to that run, and
// become the last error of this thread only.
void refuse_entry(const char* text);

// A block of size bytes, released with free(); failure ends the run with status 70.
void* dfu_malloc(std::size_t size);

}  // namespace vornix
