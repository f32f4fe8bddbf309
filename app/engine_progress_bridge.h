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

// Called by an update's progress hook on the engine's thread: posts the report to the
// controller's receiveProgress on the controller's thread and returns at once. The
// controller is the run's own: its destructor waits for every engine run it started, so
// it outlives every report of its runs, and a report still queued when it goes is
// dropped with it.
void engineProgressBridge(DFUUpdater* updater, const engine_progress& report);

// Called once by a changed-only update on the engine's thread, with how many of the
// image's pages it rewrites: posted to the controller's receivePageCount as a progress
// report is, under the same lifetime rule.
void enginePageCountBridge(DFUUpdater* updater, const engine_page_count& count);
