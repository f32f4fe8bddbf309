#pragma once

#include <string>

#include <glib.h>

namespace emulator {

// The error's message ("unknown error" when there is none); frees the error.
std::string take_message(GError*& error);

// Writes "emulated USB: WHAT: MESSAGE" to standard error and frees the error; does
// nothing when there is none. For failures that the bench answers in its own way
// (an ioctl that fails with EFAULT, say), so they are seen without ending the run.
void report_error(const std::string& what, GError*& error);

}  // namespace emulator
