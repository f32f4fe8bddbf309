#include "output.h"

#include "hooks.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace vornix {

namespace {

void write_formatted(engine_output_stream stream, const char* format, std::va_list arguments)
{
    const std::string text = format_text(format, arguments);
    write_output(stream, text.data(), text.size());
}

}  // namespace

std::string format_text(const char* format, std::va_list arguments)
{
    // The arguments are walked twice, once to measure and once to write, and a va_list cannot be
    // reused after vsnprintf has consumed it; hence the copy.
    std::va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    // Covers both an empty result and the negative length of a formatting error.
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    // The extra byte is the string's own terminator slot: "ab%d" with 7 measures 3, and vsnprintf
    // gets room for 4.
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

std::string format_text(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = format_text(format, arguments);
    va_end(arguments);
    return text;
}

void write_output(engine_output_stream stream, const char* text, std::size_t length)
{
    std::fwrite(text, 1, length, stream == engine_output_stream::standard_output ? stdout : stderr);
    hand_output_to_hooks(stream, text, length);
}

void out_printf(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    write_formatted(engine_output_stream::standard_output, format, arguments);
    va_end(arguments);
}

void err_printf(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    write_formatted(engine_output_stream::standard_error, format, arguments);
    va_end(arguments);
}

void out_puts(const char* text)
{
    write_output(engine_output_stream::standard_output, text, std::strlen(text));
}

void err_puts(const char* text)
{
    write_output(engine_output_stream::standard_error, text, std::strlen(text));
}

void make_output_unbuffered()
{
    // Text already buffered goes out before the buffering mode changes.
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

}  // namespace vornix
