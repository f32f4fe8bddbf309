#pragma once

#include "engine.h"

#include <string>
#include <vector>

struct entry_result {
    int status;
    std::string out;
    std::string err;
};

// One entry through the engine's function inside the test process, "vornix" put in
// front of the arguments, both output streams captured.
entry_result enter(std::vector<std::string> arguments, const char* path = nullptr);

// The same through engine_main_with_hooks, with the hooks of this entry.
entry_result enter_with_hooks(std::vector<std::string> arguments, const engine_hooks& hooks);

// The last line an entry wrote to standard error, without the line ends after it: a
// failing run's own line, which engine_last_error() must then be.
std::string last_error_line(const std::string& err);

// The process context's filters and verbose level back to their state at process
// start; each entry makes its own run context.
void reset_process_settings();
