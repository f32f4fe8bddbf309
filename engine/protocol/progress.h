#pragma once

#include "engine.h"

#include <cstdint>

namespace vornix {

// Draws the 25-cell progress bar on standard output and passes the same numbers to the
// hook. Does nothing unless the filled-cell count changed or a new second began.
void show_progress(const char* description, std::uint64_t done, std::uint64_t total);

// Hands a report straight to the progress hook, past the bar and its throttle; nothing
// without a hook.
void report_to_hook(const char* description, std::uint64_t done, std::uint64_t total);

// True when a progress hook is installed.
bool progress_hook_installed();

}  // namespace vornix
