/*
 * Moves engine reports to the controller's thread by queueing a lambda on its event loop, so they
 * are handled later and in the order they were posted.
 */
#include "engine_progress_bridge.h"

#include <QMetaObject>

#include "dfu_updater.h"

void engineProgressBridge(DFUUpdater* updater, const engine_progress& report)
{
    // The description is copied into a QString because the lambda runs after the hook has
    // returned.
    const EngineProgress received{report.stage, report.overall, QString::fromUtf8(report.description), report.done,
                                  report.total};
    QMetaObject::invokeMethod(updater, [updater, received] { updater->receiveProgress(received); },
                              Qt::QueuedConnection);
}

void enginePageCountBridge(DFUUpdater* updater, const engine_page_count& count)
{
    QMetaObject::invokeMethod(
        updater, [updater, count] { updater->receivePageCount(count.pages, count.rewritten); }, Qt::QueuedConnection);
}
