#pragma once

#include <cstdint>

class DFUUpdater;

// The engine's progress hook carries no context, so the one controller that receives
// the reports registers itself here while it exists.
void attachProgressReceiver(DFUUpdater* updater);
void detachProgressReceiver(DFUUpdater* updater);

// The engine's progress hook: posts progressUpdated(description, percent, done) to the
// registered controller's thread and returns at once; drops the report without one, and
// the engine's failure notices ("FAIL ..."), which are no progress.
void engineProgressBridge(const char* description, std::uint64_t done, std::uint64_t total);
