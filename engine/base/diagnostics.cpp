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

const std::string& write_error(const char* format, std::va_list arguments)
{
    record_error(format_text(format, arguments));
    return this_process().reports.latest;
}

const std::string& write_system_error(int error_number, const char* format, std::va_list arguments)
{
    record_error(std::string(std::strerror(error_number)) + ": " + format_text(format, arguments));
    return this_process().reports.latest;
}

// What the engine's last-error calls give on one thread: a copy of the published last
// error, taken under its lock, or the refusal of this thread's own last entry. A copy,
// because another thread's entry may publish while the caller still reads.
struct caller_error {
    std::string text;
    bool refused = false;
};

thread_local caller_error this_caller;

}  // namespace

void set_last_failure_kind(engine_failure_kind kind)
{
    run_reports& reports = this_process().reports;
    if (reports.latest_is_first)
        reports.first_kind = kind;
}

const std::string& last_error_text()
{
    return this_process().reports.latest;
}

void begin_run_reports()
{
    this_process().reports = run_reports{};
}

void record_error(const std::string& text)
{
    run_reports& reports = this_process().reports;
    const std::size_t first = std::min(text.find_first_not_of('\n'), text.size());
    const std::size_t end = text.find_last_not_of('\n') + 1;
    reports.latest.assign(text, first, end > first ? end - first : 0);
    reports.latest_is_first = reports.first_kind == engine_failure_kind::none;
    if (reports.latest_is_first) {
        reports.first_failure = reports.latest;
        reports.first_kind = engine_failure_kind::other;
    }
    write_output(output_stream::standard_error, text.data(), text.size());
    err_puts("\n");
}

void publish_last_error()
{
    process_context& process = this_process();
    {
        const std::lock_guard lock(process.last_error.mutex);
        process.last_error.text = process.reports.first_failure;
        process.last_error.kind = process.reports.first_kind;
    }
    this_caller.refused = false;
}

void refuse_entry(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    this_caller.text = text;
    this_caller.refused = true;
}

void report_error(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    write_error(format, arguments);
    va_end(arguments);
}

void report_warning(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const std::string text = format_text(format, arguments);
    va_end(arguments);
    write_output(output_stream::standard_error, text.data(), text.size());
    err_puts("\n");
}

void report_system_error(const char* format, ...)
{
    const int error_number = errno;
    std::va_list arguments;
    va_start(arguments, format);
    write_system_error(error_number, format, arguments);
    va_end(arguments);
}

void fatal_error(int status, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = write_error(format, arguments);
    va_end(arguments);
    throw engine_exit{status, std::move(text)};
}

void fatal_system_error(int status, const char* format, ...)
{
    const int error_number = errno;
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = write_system_error(error_number, format, arguments);
    va_end(arguments);
    throw engine_exit{status, std::move(text)};
}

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
    using namespace vornix;
    if (this_caller.refused)
        return engine_failure_kind::other;
    published_error& published = this_process().last_error;
    const std::lock_guard lock(published.mutex);
    return published.kind;
}

engine_failure engine_last_failure()
{
    return {engine_last_failure_kind(), 0, "", false};
}
