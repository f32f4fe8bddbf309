#include "dfu_updater.h"

#include <QDebug>
#include <QTimer>

#include "device_check.h"
#include "engine_arguments.h"
#include "firmware_check.h"

namespace {

constexpr int pollInterval = 1000;
// The checks that may find nothing while a switched instrument restarts in its boot
// loader, before the status says so.
constexpr int switchChecks = 10;

QVariantMap shownCheck(const FirmwareCheck& check)
{
    return {{QStringLiteral("accepted"), check.accepted},
            {QStringLiteral("message"), check.message},
            {QStringLiteral("fileName"), check.fileName},
            {QStringLiteral("size"), check.size},
            {QStringLiteral("sha256"), check.sha256}};
}

DFUUpdater::Stage shownStage(EngineStage stage)
{
    switch (stage) {
    case EngineStage::erasing:
        return DFUUpdater::Erasing;
    case EngineStage::programming:
        return DFUUpdater::Programming;
    case EngineStage::verifying:
        return DFUUpdater::Verifying;
    case EngineStage::writing_flag:
        return DFUUpdater::WritingFlag;
    case EngineStage::reading:
        return DFUUpdater::Reading;
    case EngineStage::comparing:
        return DFUUpdater::Comparing;
    case EngineStage::other:
        break;
    }
    return DFUUpdater::Other;
}

}  // namespace

// A run that erased or wrote may have left the flash part written, which the boot
// loader survives (its flag is written last); one that did not left the instrument as
// it was.
QString adviceAfterFailure(const EngineRun& run)
{
    if (run.deviceChanged)
        return DFUUpdater::tr("The update stopped part way. The instrument stays in update mode and it is safe to try "
                              "again: check the USB cable and press Try again.");
    switch (run.failureKind) {
    case FailureKind::file:
        return DFUUpdater::tr("The firmware file could not be used, and nothing was written: the instrument is "
                              "unchanged. Choose the file again or another one.");
    case FailureKind::device_access_denied:
        return DFUUpdater::tr("This user may not open the instrument, and nothing was written.") + QLatin1Char(' ') +
               driverAdvice();
    case FailureKind::device_busy:
        return DFUUpdater::tr("Another program holds the instrument, and nothing was written: close it and press "
                              "Try again.");
    default:
        return DFUUpdater::tr("Nothing was written: the instrument is unchanged and safe to unplug. Connect one "
                              "instrument in update mode and press Try again.");
    }
}

DFUUpdater::DFUUpdater(QObject* parent)
    : QObject(parent), status(tr("DFU Device: Not Detected")), pollTimer(new QTimer(this)), worker(new DFUWorker)
{
    worker->moveToThread(&engineThread);
    connect(worker, &DFUWorker::progressReported, this, &DFUUpdater::receiveProgress);
    connect(worker, &DFUWorker::pagesCounted, this, &DFUUpdater::setPageCount);
    connect(worker, &DFUWorker::devicesChecked, this, &DFUUpdater::finishDeviceCheck);
    connect(worker, &DFUWorker::runEnded, this, &DFUUpdater::finishRun);
    engineThread.setObjectName(QStringLiteral("engine"));
    engineThread.start();
    // The next check a second after the last one's answer: checks never pile up on the
    // engine thread, however long one takes.
    pollTimer->setSingleShot(true);
    connect(pollTimer, &QTimer::timeout, this, &DFUUpdater::checkForDevice);
    pollTimer->start(pollInterval);
}

// An engine run cannot be interrupted: wait for the one under way, so that neither a
// report nor a result can reach this object after it is gone. The jobs still queued
// behind it are dropped with the thread's event loop.
DFUUpdater::~DFUUpdater()
{
    pollTimer->stop();
    engineThread.quit();
    engineThread.wait();
    delete worker;
}

template <typename Job>
void DFUUpdater::queueOnEngine(Job job)
{
    QMetaObject::invokeMethod(worker, std::move(job), Qt::QueuedConnection);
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

bool DFUUpdater::canStart() const
{
    return !updateRequested && instrumentReady && shownFirmware.value(QStringLiteral("accepted")).toBool();
}

void DFUUpdater::receiveProgress(const EngineProgress& report)
{
    setStage(shownStage(report.stage));
    setProgress(report.overall);
    emit progressUpdated(report.description, report.done * 100 / report.total, report.done);
}

void DFUUpdater::checkForDevice()
{
    if (updateRequested)
        return;
    const bool quiet = deviceSeenLastCheck && lastDeviceCount == 1;
    queueOnEngine([worker = worker, quiet] { worker->checkDevices(quiet); });
}

void DFUUpdater::finishDeviceCheck(const DeviceCheckResult& result)
{
    instrumentReady = result.devices == 1;
    runningInstrumentSeen = false;
    if (result.devices > 0) {
        deviceSeenLastCheck = true;
        lastDeviceCount = result.devices;
        switchChecksLeft = 0;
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
        } else if (switchChecksLeft > 0) {
            // The switched instrument leaves the bus and comes back as its boot loader.
            --switchChecksLeft;
        } else if (result.runningInstruments == 1) {
            runningInstrumentSeen = true;
            setDeviceStatus(tr("TessaroStation PRO found, running its firmware"));
        } else if (result.runningInstruments > 1) {
            setDeviceStatus(tr("DFU Device: %1 instruments detected. Connect one at a time.").arg(result.runningInstruments));
        } else {
            qDebug() << "checkForDevice: Not Detected";
            setDeviceStatus(shortDotsNext ? tr("DFU Device: Not Detected..") : tr("DFU Device: Not Detected..."));
            shortDotsNext = !shortDotsNext;
        }
    }
    refreshPhase();
    if (!updateRequested)
        pollTimer->start(pollInterval);
    emit deviceChecked();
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
    chosenFile = filePath;
    heldResult.reset();
    setFirmware(shownCheck(check));
    if (!check.accepted) {
        qDebug() << "updateFirmware: refused:" << check.message;
        refreshPhase();
        return shownFirmware;
    }
    updateRequested = true;
    pollTimer->stop();
    setStage(Other);
    setProgress(0);
    setPageCount(0, 0);
    refreshPhase();
    queueOnEngine([worker = worker, image = std::move(check.bytes), eraseAllMemory] {
        worker->update(image, eraseAllMemory);
    });
    return shownFirmware;
}

QVariantMap DFUUpdater::chooseFirmware(const QString& fileUrl)
{
    if (updateRequested) {
        qWarning() << "chooseFirmware: refused, an update is running";
        return {};
    }
    chosenFile = fileUrl;
    heldResult.reset();
    setFirmware(inspectFirmware(fileUrl));
    refreshPhase();
    return shownFirmware;
}

void DFUUpdater::startUpdate(bool eraseAllMemory)
{
    if (!canStart()) {
        qWarning() << "startUpdate: refused, no accepted file or not exactly one instrument ready";
        return;
    }
    updateFirmware(chosenFile, eraseAllMemory);
}

void DFUUpdater::updateAnotherInstrument()
{
    if (updateRequested)
        return;
    heldResult.reset();
    setPageCount(0, 0);
    refreshPhase();
}

void DFUUpdater::finishRun(DFUWorker::Job job, const EngineRun& run)
{
    switch (job) {
    case DFUWorker::Update:
        finishUpdate(run);
        break;
    case DFUWorker::Erase:
        if (run.status != 0)
            setDeviceStatus(tr("Memory erase failed with error code: %1").arg(run.status));
        else
            setDeviceStatus(tr("Memory erase successful! You can now program the device."));
        break;
    case DFUWorker::Restart:
        if (run.status != 0)
            setDeviceStatus(tr("Device restart failed with error code: %1").arg(run.status));
        else
            setDeviceStatus(tr("Device restart successful!"));
        break;
    case DFUWorker::SwitchToUpdateMode:
        if (run.status != 0) {
            qDebug() << "switchToUpdateMode:" << run.error;
            switchChecksLeft = 0;
            setDeviceStatus(tr("Switching to update mode failed with error code: %1").arg(run.status));
        }
        break;
    }
}

void DFUUpdater::finishUpdate(const EngineRun& run)
{
    const int result = run.status;
    updateRequested = false;
    holdResult(result, run);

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

void DFUUpdater::holdResult(int result, const EngineRun& run)
{
    heldResult = result == 0 ? Complete : Failed;
    failure = result == 0 ? Failure{} : Failure{result, run.error, adviceAfterFailure(run)};
    refreshPhase();
}

void DFUUpdater::setFirmware(const QVariantMap& shown)
{
    shownFirmware = shown;
    emit firmwareChanged();
}

void DFUUpdater::setStage(Stage stage)
{
    if (stage == currentStage)
        return;
    currentStage = stage;
    emit stageChanged();
}

void DFUUpdater::setProgress(double fraction)
{
    if (fraction == currentProgress)
        return;
    currentProgress = fraction;
    emit progressChanged();
}

void DFUUpdater::setPageCount(int pages, int rewritten)
{
    if (pages == comparedPages && rewritten == rewrittenPages)
        return;
    comparedPages = pages;
    rewrittenPages = rewritten;
    emit pagesChanged();
}

// The phase follows from the update, its held result, the last check and the file; the
// readiness can change within one phase (a failed update's instrument comes back).
void DFUUpdater::refreshPhase()
{
    const Phase next = updateRequested ? Updating
                       : heldResult    ? *heldResult
                       : !instrumentReady ? NoInstrument
                       : shownFirmware.value(QStringLiteral("accepted")).toBool() ? FileAccepted
                                                                                  : InstrumentReady;
    const bool startable = canStart();
    if (next == currentPhase && startable == lastCanStart && runningInstrumentSeen == lastRunningInstrument)
        return;
    currentPhase = next;
    lastCanStart = startable;
    lastRunningInstrument = runningInstrumentSeen;
    emit phaseChanged();
}

void DFUUpdater::switchToUpdateMode()
{
    if (updateRequested || !runningInstrumentSeen) {
        qWarning() << "switchToUpdateMode: refused, no instrument is running its firmware";
        return;
    }
    runningInstrumentSeen = false;
    switchChecksLeft = switchChecks;
    setDeviceStatus(tr("Switching to update mode..."));
    refreshPhase();
    queueOnEngine([worker = worker] { worker->switchToUpdateMode(); });
}

void DFUUpdater::eraseAllMemory()
{
    if (updateRequested) {
        qWarning() << "eraseAllMemory: refused, an update is running";
        return;
    }
    setDeviceStatus(tr("Erasing all memory..."));
    queueOnEngine([worker = worker] { worker->erase(); });
}

void DFUUpdater::restartDevice()
{
    if (updateRequested) {
        qWarning() << "restartDevice: refused, an update is running";
        return;
    }
    queueOnEngine([worker = worker] { worker->restart(); });
}

QVariantMap DFUUpdater::inspectFirmware(const QString& fileUrl) const
{
    return shownCheck(checkFirmwareFile(localFilePath(fileUrl)));
}
