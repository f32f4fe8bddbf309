#pragma once

#include "engine.h"

#include <cstdint>

// The hook installed with set_progress_callback, or nullptr.
extern progress_function progress_callback;

// Draws the 25-cell progress bar on standard output and passes the same numbers to the
// hook. Does nothing unless the filled-cell count changed or a new second began.
void show_progress(const char* description, std::uint64_t done, std::uint64_t total);
