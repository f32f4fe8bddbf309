#pragma once

#include <QString>
#include <cstdint>

#include "engine.h"

class DFUUpdater;

// One engine progress report as the controller receives it on its own thread.
struct EngineProgress {
    engine_stage stage = engine_stage::other;
    double overall = 0;  // the whole update, 0 to 1
    QString description;
    quint64 done = 0;
    quint64 total = 1;
};

// The engine's progress hook carries no context, so the one controller that receives
// the reports registers itself here while it exists.
void attachProgressReceiver(DFUUpdater* updater);
void detachProgressReceiver(DFUUpdater* updater);

// The engine's progress hook: posts the report to the registered controller's
// receiveProgress on its thread and returns at once; drops the report without one, and
// the engine's failure notices ("FAIL ..."), which are no progress.
void engineProgressBridge(const char* description, std::uint64_t done, std::uint64_t total);
