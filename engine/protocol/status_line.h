#pragma once

#include "dfu_requests.h"
#include "engine.h"

#include <string>

namespace vornix {

// The DFU 1.1 name of a state code, or "UNKNOWN" for a code that has none.
const char* printable_state_name(int state);

// "DFU state(%u) = %s, status(%u) = %s" without its line end.
std::string status_line_text(const dfu_status& status);

// A status reply that reports an error: its text becomes the cause of the failure the
// caller reports next.
void note_error_status(const dfu_status& status);

// "DFU state(%u) = %s, status(%u) = %s\n": on standard output where the run reports its
// progress, on standard error where a poll reports a failure.
void print_status_line(const dfu_status& status, engine_output_stream stream);

}  // namespace vornix
