#pragma once

#include <cstddef>

#if defined(__GNUC__)
#define VORNIX_PRINTF(format_index, first_arg) [[gnu::format(printf, format_index, first_arg)]]
#else
#define VORNIX_PRINTF(format_index, first_arg)
#endif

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
};

// Message, then a separate "\n", to standard error. The run goes on.
VORNIX_PRINTF(1, 2) void report_error(const char* format, ...);

// The system's text for errno and ": ", then the message and "\n".
VORNIX_PRINTF(1, 2) void report_system_error(const char* format, ...);

// The report of report_error, then the run ends with status.
[[noreturn]] VORNIX_PRINTF(2, 3) void fatal_error(int status, const char* format, ...);

// The report of report_system_error, then the run ends with status.
[[noreturn]] VORNIX_PRINTF(2, 3) void fatal_system_error(int status, const char* format, ...);

// A block of size bytes, released with free(); failure ends the run with status 70.
void* dfu_malloc(std::size_t size);
