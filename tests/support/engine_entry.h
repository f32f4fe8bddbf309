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

// Every setting back to its state at process start: the run's, the filters, the
// verbose level.
void reset_engine_settings();
