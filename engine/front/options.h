#pragma once

#include "run_context.h"

#include <optional>

namespace vornix {

// Reads the command line into the run's settings and the process context's filters and
// verbose level, up to the checks after parsing. Returns a status when the entry ends
// here (help, version, a parser complaint, a failed check), or nothing when the run
// goes on.
std::optional<int> read_options(engine_options& settings, int argc, char** argv, const char* path);

void write_usage();

}  // namespace vornix
