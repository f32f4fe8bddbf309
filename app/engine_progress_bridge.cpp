#include "engine_progress_bridge.h"

#include <QMetaObject>
#include <QString>

#include "dfu_updater.h"

DFUUpdater* updaterInstance = nullptr;

void engineProgressBridge(const char* description, std::uint64_t done, std::uint64_t total)
{
    const unsigned long long percent = done * 100 / total;
    const QString text = QString::fromUtf8(description);
    if (!updaterInstance)
        return;
    QMetaObject::invokeMethod(updaterInstance, "progressUpdated", Qt::QueuedConnection, Q_ARG(QString, text),
                              Q_ARG(qulonglong, percent), Q_ARG(qulonglong, done));
}
