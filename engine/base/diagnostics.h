#pragma once

#include "operation_result.h"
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

// A failure with its kind and libusb code (0 when no libusb call caused it), not yet
// reported.
VORNIX_PRINTF(4, 5)
operation_result unreported_failure(int status, engine_failure_kind kind, int libusb_code, const char* format, ...);

// A transfer's own line for a failure that its caller reports next in its own words:
// written as a warning, and given as an unreported failure without text that keeps
// libusb's code for that report.
VORNIX_PRINTF(3, 4) operation_result failure_detail(int status, int libusb_code, const char* format, ...);

// Writes the failure's report as report_error does, and keeps it (its kind and libusb
// code with it) as the run's first failure when it is one.
operation_result report_failure(operation_result failure);

// unreported_failure, reported.
VORNIX_PRINTF(4, 5) operation_result fail(int status, engine_failure_kind kind, int libusb_code, const char* format, ...);

// fail, then the run ends with its status.
[[noreturn]] VORNIX_PRINTF(4, 5) void fatal_failure(int status, engine_failure_kind kind, int libusb_code,
                                                    const char* format, ...);

// A fresh record of reports for the run an entry has just let in.
void begin_run_reports();

// While it lives, the reports that name no kind of their own are failures of its kind:
// whatever fails while the firmware file is read and taken apart is a file failure.
class failure_kind_scope {
public:
    explicit failure_kind_scope(engine_failure_kind kind);
    ~failure_kind_scope();
    failure_kind_scope(const failure_kind_scope&) = delete;
    failure_kind_scope& operator=(const failure_kind_scope&) = delete;

private:
    engine_failure_kind outer_;
};

// The run is about to send the device an erase or a write: from here on a failure may
// leave its memory partly written.
void note_device_change();

// The part answered with an error status, whose text the failure reported next gives as
// its cause (rather than the engine's words for what it was doing).
void note_part_status(std::string text);

// The one place that writes a failure's report and records it: keeps text, without the
// line ends around it, as the latest report (and as the run's first failure, with its
// kind and libusb code, when it is one) and writes it with its line end. Failures that
// are not the engine's own reports (an exception from the standard library) come here
// directly. Kind other stands for the kind of the failure_kind_scope in force.
void record_error(const std::string& text, engine_failure_kind kind = engine_failure_kind::other,
                  int libusb_code = 0);

// At the end of an admitted entry: the run's first failure, or none, becomes the last
// error that engine_last_error() and engine_last_failure() give.
void publish_last_error();

// The published failure as this thread sees it (a refused entry of its own: other, its
// refusal the cause), without libusb's name for the code, which the front adds. The
// cause is a copy of this thread's, valid until its next call.
engine_failure published_failure();

// An entry refused because another run goes on: text and its line end go straight to
// the process's standard error, past the output hook that belongs to that run, and
// become the last error of this thread only.
void refuse_entry(const char* text);

// A block of size bytes, released with free(); failure ends the run with status 70.
void* dfu_malloc(std::size_t size);

}  // namespace vornix
