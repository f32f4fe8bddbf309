#pragma once

#include <cstdint>

class DFUUpdater;

// The controller that receives the engine's progress reports; set by the process entry,
// cleared by the controller when it goes.
extern DFUUpdater* updaterInstance;

// The engine's progress hook: posts progressUpdated(description, percent, done) to the
// controller's thread and returns at once.
void engineProgressBridge(const char* description, std::uint64_t done, std::uint64_t total);
