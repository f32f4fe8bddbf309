/*
 * Takes the text out of a GError and clears the caller's pointer through the reference, leaving it
 * null.
 */
#include "glib_error.h"

#include <cstdio>

namespace emulator {

std::string take_message(GError*& error)
{
    // The text is copied before the clear frees it.
    std::string message = error != nullptr && error->message != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return message;
}

void report_error(const std::string& what, GError*& error)
{
    if (error == nullptr)
        return;
    const std::string message = take_message(error);
    std::fprintf(stderr, "emulated USB: %s: %s\n", what.c_str(), message.c_str());
}

}  // namespace emulator
