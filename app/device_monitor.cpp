#include "device_monitor.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

#include "device_check.h"
#include "dfu_worker.h"

namespace {

// The texts' context, declared so that lupdate finds them.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(DFUUpdater)
};

constexpr int poll_interval = 1000;
// The checks that may find nothing while a switched instrument restarts in its boot
// loader, before the status says so.
constexpr int switch_checks = 10;

}  // namespace

DeviceMonitor::DeviceMonitor(DFUWorker* engineWorker, const QString& initialStatus, QObject* parent)
    : QObject(parent), worker(engineWorker), pollTimer(new QTimer(this)), statusText(initialStatus)
{
    connect(worker, &DFUWorker::devicesChecked, this, &DeviceMonitor::takeAnswer);
    // Restarted at each answer, so that checks never pile up on the engine thread
    // however long one takes.
    pollTimer->setSingleShot(true);
    connect(pollTimer, &QTimer::timeout, this, &DeviceMonitor::checkNow);
    pollTimer->start(poll_interval);
}

void DeviceMonitor::setStatus(const QString& text)
{
    if (text == statusText)
        return;
    statusText = text;
    emit statusChanged();
}

void DeviceMonitor::checkNow()
{
    if (paused)
        return;
    // The listing's lines are wanted until the one instrument found is found again.
    const bool quiet = readyInstruments == 1;
    QMetaObject::invokeMethod(worker, [worker = worker, quiet] { worker->checkDevices(quiet); }, Qt::QueuedConnection);
}

void DeviceMonitor::pause()
{
    paused = true;
    pollTimer->stop();
}

void DeviceMonitor::resume()
{
    paused = false;
    pollTimer->start(poll_interval);
}

void DeviceMonitor::switchStarted(const QString& text)
{
    runningInstrumentSeen = false;
    switchChecksLeft = switch_checks;
    setStatus(text);
}

void DeviceMonitor::switchFailed(const QString& text)
{
    switchChecksLeft = 0;
    setStatus(text);
}

void DeviceMonitor::takeAnswer(const DeviceCheckResult& result)
{
    readyInstruments = result.updateModeInstruments;
    readyInstrument = {result.readySerial, result.readyKey};
    attachedInstruments = result.instrumentKeys;
    runningInstrumentSeen = false;
    if (result.updateModeInstruments > 0) {
        switchChecksLeft = 0;
        setStatus(result.updateModeInstruments == 1
                      ? Texts::tr("DFU Device: Detected")
                      : Texts::tr("DFU Device: %1 instruments detected. Connect one at a time.").arg(result.updateModeInstruments));
    } else {
        const QString unopenable = unopenableDeviceStatus(result);
        if (!unopenable.isEmpty()) {
            qDebug() << "checkForDevice: Found but cannot be opened:" << result.error;
            setStatus(unopenable);
        } else if (switchChecksLeft > 0) {
            // The switched instrument leaves the bus and comes back as its boot loader.
            --switchChecksLeft;
        } else if (result.runningInstruments == 1) {
            runningInstrumentSeen = true;
            setStatus(Texts::tr("TessaroStation PRO found, running its firmware"));
        } else if (result.runningInstruments > 1) {
            setStatus(Texts::tr("DFU Device: %1 instruments detected. Connect one at a time.").arg(result.runningInstruments));
        } else {
            qDebug() << "checkForDevice: Not Detected";
            setStatus(shortDotsNext ? Texts::tr("DFU Device: Not Detected..") : Texts::tr("DFU Device: Not Detected..."));
            shortDotsNext = !shortDotsNext;
        }
    }
    if (!paused)
        pollTimer->start(poll_interval);
    emit checked();
}
