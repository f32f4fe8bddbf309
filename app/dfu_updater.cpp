#include "dfu_updater.h"

#include <QDebug>
#include <QThread>
#include <QTimer>

#include "device_check.h"
#include "dfu_worker.h"
#include "engine_arguments.h"
#include "engine_progress_bridge.h"
#include "firmware_check.h"

namespace {

constexpr int pollInterval = 1000;

QVariantMap shownCheck(const FirmwareCheck& check)
{
    return {{QStringLiteral("accepted"), check.accepted},
            {QStringLiteral("message"), check.message},
            {QStringLiteral("fileName"), check.fileName},
            {QStringLiteral("size"), check.size},
            {QStringLiteral("sha256"), check.sha256}};
}

}  // namespace

DFUUpdater::DFUUpdater(QObject* parent)
    : QObject(parent), status(tr("DFU Device: Not Detected")), pollTimer(new QTimer(this))
{
    engineQueue.setMaxThreadCount(1);
    connect(pollTimer, &QTimer::timeout, this, &DFUUpdater::checkForDevice);
    pollTimer->start(pollInterval);
}

// An engine run cannot be interrupted: wait for it, so that neither a report nor a
// result can reach this object after it is gone. The update's progress hook holds this
// object as its context, which this wait keeps valid.
DFUUpdater::~DFUUpdater()
{
    pollTimer->stop();
    if (updateThread) {
        updateThread->quit();
        updateThread->wait();
        delete updateWorker;
        delete updateThread;
    }
    engineQueue.waitForDone();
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

QString DFUUpdater::engineOutput() const
{
    return lastEngineOutput;
}

bool DFUUpdater::updateRunning() const
{
    return updateRequested;
}

void DFUUpdater::receiveProgress(const EngineProgress& report)
{
    emit progressUpdated(report.description, report.done * 100 / report.total, report.done);
}

// The job runs on the engine thread; its result comes back to this object's thread.
void DFUUpdater::enqueueEngineJob(std::function<void()> job)
{
    ++queuedEngineJobs;
    engineQueue.start(std::move(job));
}

void DFUUpdater::engineJobDone()
{
    --queuedEngineJobs;
    startUpdateWhenIdle();
}

void DFUUpdater::checkForDevice()
{
    if (checkInFlight || updateRequested)
        return;
    checkInFlight = true;
    const bool quiet = deviceSeenLastCheck && lastDeviceCount == 1;
    enqueueEngineJob([this, quiet] {
        const DeviceCheckResult result = runDeviceCheck(quiet);
        QMetaObject::invokeMethod(this, [this, result] { finishDeviceCheck(result); }, Qt::QueuedConnection);
    });
}

void DFUUpdater::finishDeviceCheck(const DeviceCheckResult& result)
{
    checkInFlight = false;
    if (result.devices > 0) {
        deviceSeenLastCheck = true;
        lastDeviceCount = result.devices;
        setDeviceStatus(result.devices == 1
                            ? tr("DFU Device: Detected")
                            : tr("DFU Device: %1 instruments detected. Connect one at a time.").arg(result.devices));
    } else {
        deviceSeenLastCheck = false;
        lastDeviceCount = 0;
        const QString unopenable = unopenableDeviceStatus(result);
        if (!unopenable.isEmpty()) {
            qDebug() << "checkForDevice: Found but cannot be opened:" << result.error;
            setDeviceStatus(unopenable);
        } else {
            qDebug() << "checkForDevice: Not Detected";
            setDeviceStatus(shortDotsNext ? tr("DFU Device: Not Detected..") : tr("DFU Device: Not Detected..."));
            shortDotsNext = !shortDotsNext;
        }
    }
    emit deviceChecked();
    engineJobDone();
}

QVariantMap DFUUpdater::updateFirmware(QString filePath, bool eraseAllMemory)
{
    if (updateRequested) {
        qWarning() << "updateFirmware: refused, an update is running";
        return {};
    }
    const QString path = localFilePath(filePath);
    qDebug() << "Processed localFilePath:" << path;
    FirmwareCheck check = checkFirmwareFile(path);
    if (!check.accepted) {
        qDebug() << "updateFirmware: refused:" << check.message;
        return shownCheck(check);
    }
    updateRequested = true;
    pollTimer->stop();
    pendingUpdate = {std::move(check.bytes), eraseAllMemory};
    startUpdateWhenIdle();
    return shownCheck(check);
}

// A device check, an erase or a restart still on the engine thread finishes first: the
// engine takes one run at a time.
void DFUUpdater::startUpdateWhenIdle()
{
    if (!updateRequested || updateThread || queuedEngineJobs > 0)
        return;
    auto* thread = new QThread;
    auto* worker = new DFUWorker(pendingUpdate.image, pendingUpdate.eraseAllMemory, this);
    pendingUpdate = {};
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &DFUWorker::run);
    connect(worker, &DFUWorker::firmwareUpdateCompleted, this,
            [this, thread, worker](int result) { finishUpdate(thread, worker, result); });
    updateThread = thread;
    updateWorker = worker;
    thread->start();
}

void DFUUpdater::finishUpdate(QThread* thread, DFUWorker* worker, int result)
{
    thread->quit();
    thread->wait();
    const EngineRun run = worker->outcome();
    // The worker's thread has ended, so a deferred delete would never run there.
    delete worker;
    thread->deleteLater();
    updateThread = nullptr;
    updateWorker = nullptr;
    updateRequested = false;

    if (result != 0)
        setDeviceStatus(tr("Firmware programming failed with error code: %1").arg(result));
    else
        setDeviceStatus(tr("Update success! Please power cycle your device."));
    // The progress bar redraws its line with carriage returns; a text view shows each
    // drawing on a line of its own.
    lastEngineOutput = QString(run.output).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    emit engineOutputChanged();
    pollTimer->start(pollInterval);
    emit updateFinished(result, result != 0 ? run.error : QString());
}

void DFUUpdater::eraseAllMemory()
{
    if (updateRequested) {
        qWarning() << "eraseAllMemory: refused, an update is running";
        return;
    }
    setDeviceStatus(tr("Erasing all memory..."));
    enqueueEngineJob([this] {
        const EngineRun run = runEngine(eraseArguments());
        QMetaObject::invokeMethod(this, [this, run] { finishErase(run); }, Qt::QueuedConnection);
    });
}

void DFUUpdater::finishErase(const EngineRun& run)
{
    if (run.status != 0)
        setDeviceStatus(tr("Memory erase failed with error code: %1").arg(run.status));
    else
        setDeviceStatus(tr("Memory erase successful! You can now program the device."));
    engineJobDone();
}

void DFUUpdater::restartDevice()
{
    if (updateRequested) {
        qWarning() << "restartDevice: refused, an update is running";
        return;
    }
    enqueueEngineJob([this] {
        const EngineRun run = runEngine(restartArguments());
        QMetaObject::invokeMethod(this, [this, run] { finishRestart(run); }, Qt::QueuedConnection);
    });
}

void DFUUpdater::finishRestart(const EngineRun& run)
{
    if (run.status != 0)
        setDeviceStatus(tr("Device restart failed with error code: %1").arg(run.status));
    else
        setDeviceStatus(tr("Device restart successful!"));
    engineJobDone();
}

QVariantMap DFUUpdater::inspectFirmware(const QString& fileUrl) const
{
    return shownCheck(checkFirmwareFile(localFilePath(fileUrl)));
}
