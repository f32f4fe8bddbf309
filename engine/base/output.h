#pragma once

#include "engine.h"

#include <cstdarg>
#include <cstddef>
#include <string>

#if defined(__GNUC__)
#define VORNIX_PRINTF(format_index, first_arg) [[gnu::format(printf, format_index, first_arg)]]
#else
#define VORNIX_PRINTF(format_index, first_arg)
#endif

namespace vornix {

// Every byte the engine writes passes through here: to the process's standard stream,
// unbuffered, and to the output hooks of the run (hooks.h).

// The text of a printf format and its arguments.
std::string format_text(const char* format, std::va_list arguments);
VORNIX_PRINTF(1, 2) std::string format_text(const char* format, ...);

void write_output(engine_output_stream stream, const char* text, std::size_t length);

// Formats into the standard output.
VORNIX_PRINTF(1, 2) void out_printf(const char* format, ...);

// Formats into the standard error.
VORNIX_PRINTF(1, 2) void err_printf(const char* format, ...);

void out_puts(const char* text);
void err_puts(const char* text);

// Makes the standard output unbuffered, so that its lines and the error lines reach a
// terminal in the order they were written.
void make_output_unbuffered();

}  // namespace vornix
