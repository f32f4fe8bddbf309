/*
 * Writes error lines straight to stderr and, for the fatal variants, throws engine_exit with the
 * status. The message is complete before the throw, because the exception carries no text.
 */
#include "diagnostics.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void write_error(const char* format, std::va_list arguments)
{
    std::vfprintf(stderr, format, arguments);
    std::fputs("\n", stderr);
}

// Writes only the prefix, without a line end; write_error then finishes the same line.
void write_system_error(int error_number, const char* format, std::va_list arguments)
{
    std::fprintf(stderr, "%s: ", std::strerror(error_number));
    write_error(format, arguments);
}

}  // namespace

void report_error(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    write_error(format, arguments);
    va_end(arguments);
}

void report_system_error(const char* format, ...)
{
    // Saved before anything else runs, since the output calls below may overwrite errno.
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
    write_error(format, arguments);
    va_end(arguments);
    throw engine_exit{status};
}

void fatal_system_error(int status, const char* format, ...)
{
    // Saved first for the same reason as in report_system_error.
    const int error_number = errno;
    std::va_list arguments;
    va_start(arguments, format);
    write_system_error(error_number, format, arguments);
    va_end(arguments);
    throw engine_exit{status};
}

// Running out of memory leaves through the throw in fatal_error, so callers get a usable block or
// no return at all.
void* dfu_malloc(std::size_t size)
{
    // A zero-byte request still yields a block, since callers never test the result.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        fatal_error(status_software, "Cannot allocate memory of size %d bytes",
                    static_cast<int>(static_cast<std::uint32_t>(size)));
    return block;
}
