#include "diagnostics.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vornix {

namespace {

const std::string& write_error(const char* format, std::va_list arguments)
{
    record_error(format_text(format, arguments));
    return this_process().last_error;
}

const std::string& write_system_error(int error_number, const char* format, std::va_list arguments)
{
    record_error(std::string(std::strerror(error_number)) + ": " + format_text(format, arguments));
    return this_process().last_error;
}

}  // namespace

void set_last_failure_kind(engine_failure_kind kind)
{
    this_process().last_failure_kind = kind;
}

const std::string& last_error_text()
{
    return this_process().last_error;
}

void clear_last_error()
{
    this_process().last_error.clear();
    this_process().last_failure_kind = engine_failure_kind::none;
}

void record_error(const std::string& text)
{
    this_process().last_error.assign(text, 0, text.find_last_not_of('\n') + 1);
    this_process().last_failure_kind = engine_failure_kind::other;
    write_output(output_stream::standard_error, text.data(), text.size());
    err_puts("\n");
}

void report_error(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    write_error(format, arguments);
    va_end(arguments);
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
    return vornix::this_process().last_error.c_str();
}

engine_failure_kind engine_last_failure_kind()
{
    return vornix::this_process().last_failure_kind;
}
