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

// The system's text for errno and ": ", then the message and "\n".
VORNIX_PRINTF(1, 2) void report_system_error(const char* format, ...);

// The report of report_error, then the run ends with status.
[[noreturn]] VORNIX_PRINTF(2, 3) void fatal_error(int status, const char* format, ...);

// The report of report_system_error, then the run ends with status.
[[noreturn]] VORNIX_PRINTF(2, 3) void fatal_system_error(int status, const char* format, ...);

// The text of the last report since clear_last_error, without its line end.
const std::string& last_error_text();
void clear_last_error();

// Names the kind of the last report, which record_error sets to other.
void set_last_failure_kind(engine_failure_kind kind);

// Keeps text as the last error and writes it with its line end, for failures that are
// not the engine's own reports (an exception from the standard library).
void record_error(const std::string& text);

// A block of size bytes, released with free(); failure ends the run with status 70.
void* dfu_malloc(std::size_t size);

}  // namespace vornix
