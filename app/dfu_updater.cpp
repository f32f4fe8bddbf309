#include "dfu_updater.h"

#include <QDebug>
#include <QThread>
#include <QTimer>

#include "dfu_worker.h"
#include "engine.h"
#include "engine_arguments.h"
#include "engine_call.h"
#include "engine_progress_bridge.h"

namespace {

constexpr int pollInterval = 1000;

bool deviceSeenLastCheck = false;
bool shortDotsNext = false;

// The device is there but out of the user's reach, which is a permission or driver
// matter, not a cable one.
bool deviceFoundButUnopenable()
{
    switch (engine_last_failure_kind()) {
    case engine_failure_kind::device_access_denied:
    case engine_failure_kind::device_busy:
    case engine_failure_kind::device_unopenable:
        return true;
    default:
        return false;
    }
}

QString unopenableStatus()
{
#ifdef Q_OS_WIN
    return QStringLiteral("DFU Device: Found but cannot be opened.\nInstall the driver: Hardware > Install Driver.");
#else
    return QStringLiteral("DFU Device: Found but cannot be opened.\nInstall the udev rule for 0483:df11 (see the README).");
#endif
}

// The engine's own words for a failure, on a line of their own when it gave any.
QString withEngineReason(const QString& text)
{
    const QString reason = QString::fromUtf8(engine_last_error());
    return reason.isEmpty() ? text : text + '\n' + reason;
}

}  // namespace

DFUUpdater::DFUUpdater(QObject* parent)
    : QObject(parent), status(QStringLiteral("DFU Device: Not Detected")), pollTimer(new QTimer(this))
{
    connect(pollTimer, &QTimer::timeout, this, &DFUUpdater::checkForDevice);
    pollTimer->start(pollInterval);
    set_progress_callback(engineProgressBridge);
}

// The engine run cannot be interrupted: wait for it, so that neither the bridge nor the
// worker's signal can reach this object after it is gone.
DFUUpdater::~DFUUpdater()
{
    if (updateThread) {
        updateThread->quit();
        updateThread->wait();
        delete updateWorker;
        delete updateThread;
    }
    if (updaterInstance == this)
        updaterInstance = nullptr;
}

QString DFUUpdater::deviceStatus() const
{
    return status;
}

void DFUUpdater::setDeviceStatus(const QString& text)
{
    if (text == status)
        return;
    status = text;
    emit deviceStatusChanged();
}

// An update's result is news even when its text equals the last status (a retry that
// fails as the run before did): the window leaves its updating state on it.
void DFUUpdater::announceStatus(const QString& text)
{
    status = text;
    emit deviceStatusChanged();
}

void DFUUpdater::checkForDevice()
{
    const int result = runEngine(deviceCheckArguments(deviceSeenLastCheck));
    if (result != 0) {
        setDeviceStatus(QStringLiteral("DFU Device: Detected"));
        deviceSeenLastCheck = true;
        return;
    }
    deviceSeenLastCheck = false;
    if (deviceFoundButUnopenable()) {
        qDebug() << "checkForDevice: Found but cannot be opened";
        setDeviceStatus(unopenableStatus());
        return;
    }
    qDebug() << "checkForDevice: Not Detected";
    setDeviceStatus(shortDotsNext ? QStringLiteral("DFU Device: Not Detected..")
                                  : QStringLiteral("DFU Device: Not Detected..."));
    shortDotsNext = !shortDotsNext;
}

void DFUUpdater::updateFirmware(QString filePath, bool eraseAllMemory)
{
    if (pollTimer->isActive())
        pollTimer->stop();
    const QString path = localFilePath(filePath);
    qDebug() << "Processed localFilePath:" << path;

    updateThread = new QThread;
    updateWorker = new DFUWorker(path, updateArguments(path, eraseAllMemory));
    updateWorker->moveToThread(updateThread);
    connect(updateThread, &QThread::started, updateWorker, &DFUWorker::run);
    connect(updateWorker, &DFUWorker::firmwareUpdateCompleted, this, &DFUUpdater::finishUpdate);
    updateThread->start();
}

void DFUUpdater::finishUpdate(int result)
{
    if (result != 0)
        announceStatus(withEngineReason(QStringLiteral("Firmware programming failed with error code: %1").arg(result)));
    else
        announceStatus(QStringLiteral("Update success! Please power cycle your device."));
    updateThread->quit();
    updateThread->wait();
    pollTimer->start(pollInterval);
    // The worker belongs to a thread whose event loop has ended: a deferred delete would
    // never run there.
    delete updateWorker;
    updateThread->deleteLater();
    updateWorker = nullptr;
    updateThread = nullptr;
}

void DFUUpdater::eraseAllMemory()
{
    if (pollTimer->isActive())
        pollTimer->stop();
    setDeviceStatus(QStringLiteral("Erasing all memory..."));
    const int result = runEngine(eraseArguments());
    if (result != 0)
        setDeviceStatus(QStringLiteral("Memory erase failed with error code: %1").arg(result));
    else
        setDeviceStatus(QStringLiteral("Memory erase successful! You can now program the device."));
    pollTimer->start(pollInterval);
}

void DFUUpdater::restartDevice()
{
    const int result = runEngine(restartArguments());
    if (result != 0)
        setDeviceStatus(QStringLiteral("Device restart failed with error code: %1").arg(result));
    else
        setDeviceStatus(QStringLiteral("Device restart successful!"));
}
