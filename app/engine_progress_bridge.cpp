#include "engine_progress_bridge.h"

#include <QMetaObject>
#include <QString>
#include <atomic>
#include <cstring>

#include "dfu_updater.h"

namespace {

// Written on the controller's thread, read on whichever thread runs the engine.
std::atomic<DFUUpdater*>& progressReceiver()
{
    static std::atomic<DFUUpdater*> receiver{nullptr};
    return receiver;
}

// The engine announces a failure with a report at 50 of 100 that measures nothing; the
// failure itself reaches the window with the update's result, and the last real report
// stays on screen.
bool isFailureNotice(const char* description)
{
    return description != nullptr && std::strncmp(description, "FAIL ", 5) == 0;
}

}  // namespace

void attachProgressReceiver(DFUUpdater* updater)
{
    progressReceiver().store(updater);
}

void detachProgressReceiver(DFUUpdater* updater)
{
    DFUUpdater* expected = updater;
    progressReceiver().compare_exchange_strong(expected, nullptr);
}

void engineProgressBridge(const char* description, std::uint64_t done, std::uint64_t total)
{
    if (isFailureNotice(description))
        return;
    DFUUpdater* updater = progressReceiver().load();
    if (!updater)
        return;
    const EngineProgress report{engine_stage::other, static_cast<double>(done) / static_cast<double>(total),
                                QString::fromUtf8(description), done, total};
    QMetaObject::invokeMethod(updater, [updater, report] { updater->receiveProgress(report); }, Qt::QueuedConnection);
}
