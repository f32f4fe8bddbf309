#pragma once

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

// The process context's filters and verbose level back to their state at process
// start; each entry makes its own run context.
void reset_process_settings();
