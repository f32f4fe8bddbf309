#include "diagnostics.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vornix {

namespace {

// Declares text as a printf-style function's format and arguments, formatted.
#define VORNIX_FORMAT_ARGUMENTS(text, format)  \
    std::string text;                          \
    {                                          \
        std::va_list arguments;                \
        va_start(arguments, format);           \
        text = format_text(format, arguments); \
        va_end(arguments);                     \
    }

std::string system_error_text(int error_number, const std::string& text)
{
    return std::string(std::strerror(error_number)) + ": " + text;
}

// What the engine's last-error calls give on one thread: a copy of the published last
// error, taken under its lock, or the refusal of this thread's own last entry. A copy,
// because another thread's entry may publish while the caller still reads.
struct caller_error {
    std::string text;
    std::string cause;
    bool refused = false;
};

// Its text also backs the pointer that engine_last_error returns, so another thread's call cannot
// change what this thread is reading.
thread_local caller_error this_caller;

// Every report, an error's or a warning's: its text and a separate line end.
void write_report_line(const std::string& text)
{
    write_output(engine_output_stream::standard_error, text.data(), text.size());
    err_puts("\n");
}

[[noreturn]] void end_run(operation_result failure)
{
    const operation_result reported = report_failure(std::move(failure));
    throw engine_exit{reported.status};
}

// A report of the run's own, of the kind of the scope in force.
operation_result plain_failure(int status, std::string text)
{
    return {status, engine_failure_kind::other, 0, std::move(text)};
}

}  // namespace

// Replaces the whole record, including the scoped kind and the device-changed mark, so no
// failure_kind_scope should be alive when it is called.
void begin_run_reports()
{
    this_process().reports = run_reports{};
}

// The outer kind is saved before the body overwrites it, which lets scopes nest: each one hands
// back the kind it found, so they must end in reverse order.
failure_kind_scope::failure_kind_scope(engine_failure_kind kind) : outer_(this_process().reports.scoped_kind)
{
    this_process().reports.scoped_kind = kind;
}

failure_kind_scope::~failure_kind_scope()
{
    this_process().reports.scoped_kind = outer_;
}

void note_device_change()
{
    this_process().reports.device_changed = true;
}

void note_part_status(std::string text)
{
    this_process().reports.part_status = std::move(text);
}

void record_error(const std::string& text, engine_failure_kind kind, int libusb_code)
{
    run_reports& reports = this_process().reports;
    const std::size_t first = std::min(text.find_first_not_of('\n'), text.size());
    const std::size_t end = text.find_last_not_of('\n') + 1;
    reports.latest.assign(text, first, end > first ? end - first : 0);
    reports.latest_is_first = reports.first_kind == engine_failure_kind::none;
    if (reports.latest_is_first) {
        reports.first_failure = reports.latest;
        reports.first_cause = reports.part_status.empty() ? reports.latest : reports.part_status;
        reports.first_kind = kind == engine_failure_kind::other ? reports.scoped_kind : kind;
        reports.first_libusb_code = libusb_code;
        reports.changed_before_failing = reports.device_changed;
    }
    reports.part_status.clear();
    write_report_line(text);
}

operation_result unreported_failure(int status, engine_failure_kind kind, int libusb_code, const char* format, ...)
{
    VORNIX_FORMAT_ARGUMENTS(text, format);
    return {status, kind, libusb_code, std::move(text)};
}

operation_result failure_detail(int status, int libusb_code, const char* format, ...)
{
    VORNIX_FORMAT_ARGUMENTS(text, format);
    write_report_line(text);
    return {status, engine_failure_kind::other, libusb_code, {}};
}

operation_result report_failure(operation_result failure)
{
    record_error(failure.text, failure.kind, failure.libusb_code);
    // Hands back the trimmed text that was recorded. The kind stays as passed, even where
    // record_error stored the scope's kind in place of other.
    failure.text = this_process().reports.latest;
    return failure;
}

operation_result fail(int status, engine_failure_kind kind, int libusb_code, const char* format, ...)
{
    VORNIX_FORMAT_ARGUMENTS(text, format);
    return report_failure({status, kind, libusb_code, std::move(text)});
}

void fatal_failure(int status, engine_failure_kind kind, int libusb_code, const char* format, ...)
{
    VORNIX_FORMAT_ARGUMENTS(text, format);
    end_run({status, kind, libusb_code, std::move(text)});
}

void publish_last_error()
{
    process_context& process = this_process();
    const run_reports& reports = process.reports;
    {
        const std::lock_guard lock(process.last_error.mutex);
        process.last_error.text = reports.first_failure;
        process.last_error.cause = reports.first_cause;
        process.last_error.kind = reports.first_kind;
        process.last_error.libusb_code = reports.first_libusb_code;
        // A run that did not fail says whether it changed the device at all.
        process.last_error.device_changed = reports.first_kind == engine_failure_kind::none
                                                ? reports.device_changed
                                                : reports.changed_before_failing;
    }
    this_caller.refused = false;
}

engine_failure published_failure()
{
    if (this_caller.refused)
        return {engine_failure_kind::other, 0, "", false, this_caller.text.c_str()};
    published_error& published = this_process().last_error;
    const std::lock_guard lock(published.mutex);
    this_caller.cause = published.cause;
    return {published.kind, published.libusb_code, "", published.device_changed, this_caller.cause.c_str()};
}

// Touches only thread-local state, so it needs no lock and leaves the reports of the run in
// progress alone.
void refuse_entry(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    this_caller.text = text;
    this_caller.refused = true;
}

void report_error(const char* format, ...)
{
    VORNIX_FORMAT_ARGUMENTS(text, format);
    static_cast<void>(report_failure(plain_failure(0, std::move(text))));
}

void report_warning(const char* format, ...)
{
    VORNIX_FORMAT_ARGUMENTS(text, format);
    write_report_line(text);
}

void report_system_error(const char* format, ...)
{
    const int error_number = errno;
    VORNIX_FORMAT_ARGUMENTS(text, format);
    static_cast<void>(report_failure(plain_failure(0, system_error_text(error_number, text))));
}

void fatal_error(int status, const char* format, ...)
{
    VORNIX_FORMAT_ARGUMENTS(text, format);
    end_run(plain_failure(status, std::move(text)));
}

void fatal_system_error(int status, const char* format, ...)
{
    const int error_number = errno;
    VORNIX_FORMAT_ARGUMENTS(text, format);
    end_run(plain_failure(status, system_error_text(error_number, text)));
}

// The failure path throws, so a returned block is never null.
void* dfu_malloc(std::size_t size)
{
    // A zero-byte request still yields a block, since callers never test the result.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        fatal_error(status_software, "Cannot allocate memory of size %d bytes",
                    static_cast<int>(static_cast<std::uint32_t>(size)));
    return block;
}

}  // namespace vornix

// Copies the published text into this thread's buffer under the lock and returns a pointer into
// that buffer. The pointer holds until this thread calls here again or has an entry refused. With
// no failure published it points to an empty string, not null.
const char* engine_last_error()
{
    using namespace vornix;
    if (!this_caller.refused) {
        published_error& published = this_process().last_error;
        const std::lock_guard lock(published.mutex);
        this_caller.text = published.text;
    }
    return this_caller.text.c_str();
}

engine_failure_kind engine_last_failure_kind()
{
    return vornix::published_failure().kind;
}
