/*
 * Turns the window's requests into engine runs on a worker thread, and the worker's signals back
 * into the state the window shows. An update or a restore goes through the same steps: the image
 * is read and checked, a backup is prepared, the run is marked as running with polling paused, and
 * only then is the job queued. Progress comes back through receiveProgress and the result through
 * finishRun. What the window may do is derived in one place, refreshState, from the update, the
 * monitor's last answer and the firmware check, so a change to one of these has to be followed by
 * a call to it.
 */
#include "dfu_updater.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

#include "device_check.h"
#include "device_monitor.h"
#include "engine_arguments.h"
#include "firmware_check.h"
#include "silence_watch.h"

namespace {

// The engine's status for a file it cannot create (EX_CANTCREAT), as a backup that
// cannot be written gives it.
constexpr int cannot_create_status = 73;

// Shared by the two ways a backup can stop a run: prepare failing before the engine starts, and
// the engine itself failing to create the image.
QString backupAdvice()
{
    return DFUUpdater::tr("Nothing was written: the instrument is unchanged. Make room in the backup folder or make "
                          "it writable, then press Try again.");
}

// EngineStage::other leaves the switch and reaches the return below it. With no default label, a
// compiler can warn when a new engine stage is not mapped here.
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
// it was. Try again needs the instrument back, alone and in update mode: the advice says
// what brings it there, and changes once it is.
QString adviceAfterFailure(FailureKind kind, bool deviceChanged, bool instrumentReady)
{
    // Tested before the kind, because once flash was touched no advice below may say that nothing
    // was written. A no_device failure in the middle of programming therefore gets the "stopped
    // part way" text, not the one for a missing instrument.
    if (deviceChanged)
        return instrumentReady
                   ? DFUUpdater::tr("The update stopped part way. The instrument stays in update mode and it is safe "
                                    "to try again: check the USB cable and press Try again.")
                   : DFUUpdater::tr("The update stopped part way, and the instrument is not found now. Plug it back "
                                    "in: it comes back in update mode, and Try again is enabled once it is back.");
    switch (kind) {
    case FailureKind::file:
        return DFUUpdater::tr("The firmware file could not be used, and nothing was written: the instrument is "
                              "unchanged. Choose the file again or another one.");
    case FailureKind::device_access_denied:
        return DFUUpdater::tr("This user may not open the instrument, and nothing was written.") + QLatin1Char(' ') +
               driverAdvice();
    case FailureKind::device_busy:
        return DFUUpdater::tr("Another program holds the instrument, and nothing was written: close it and press "
                              "Try again.");
    case FailureKind::no_device:
    case FailureKind::several_devices:
        return instrumentReady
                   ? DFUUpdater::tr("Nothing was written: the instrument is unchanged and safe to unplug. One "
                                    "instrument in update mode is found now: press Try again.")
                   : DFUUpdater::tr("Nothing was written: the instrument is unchanged and safe to unplug. Connect one "
                                    "instrument in update mode, and Try again is enabled once it is found.");
    // Takes every kind not named above; only the first sentence tells a silent instrument from one
    // that reported an error.
    default: {
        const QString what =
            kind == FailureKind::device_stopped_answering
                ? DFUUpdater::tr("The instrument stopped answering, and nothing was written: it is unchanged.")
                : DFUUpdater::tr("The instrument answered with an error, and nothing was written: it is unchanged.");
        return what + QLatin1Char(' ') +
               (instrumentReady
                    ? DFUUpdater::tr("Press Try again. If the error comes back, unplug the instrument, plug it in "
                                     "again and try once more; if it still fails, contact service.")
                    : DFUUpdater::tr("Plug it back in, and Try again is enabled once it is found."));
    }
    }
}

DFUUpdater::DFUUpdater(QObject* parent)
    : QObject(parent),
      worker(new DFUWorker),
      monitor(new DeviceMonitor(worker, tr("DFU Device: Not Detected"), this)),
      silence(new SilenceWatch(this))
{
    // The worker is created without a parent because Qt does not move an object that has one to
    // another thread; the destructor has to delete it instead. The monitor and the silence watch
    // stay on this thread as children.
    worker->moveToThread(&engineThread);
    // These are automatic connections: a signal emitted on the engine thread is queued to the
    // receiver's thread, so the slots here change the members without a lock.
    connect(worker, &DFUWorker::progressReported, this, &DFUUpdater::receiveProgress);
    connect(worker, &DFUWorker::waitGranted, silence, &SilenceWatch::waitGranted);
    connect(silence, &SilenceWatch::secondsChanged, this, &DFUUpdater::unansweredSecondsChanged);
    connect(worker, &DFUWorker::pagesCounted, this, &DFUUpdater::setPageCount);
    connect(worker, &DFUWorker::runEnded, this, &DFUUpdater::finishRun);
    connect(monitor, &DeviceMonitor::statusChanged, this, &DFUUpdater::deviceStatusChanged);
    // The state is refreshed before deviceChecked goes out, so a listener that reads canStart or
    // phase there sees this answer already applied.
    connect(monitor, &DeviceMonitor::checked, this, [this] {
        refreshState();
        emit deviceChecked();
    });
    engineThread.setObjectName(QStringLiteral("engine"));
    engineThread.start();
}

// An engine run cannot be interrupted: wait for the one under way, so that neither a
// report nor a result can reach this object after it is gone. The jobs still queued
// behind it are dropped with the thread's event loop.
DFUUpdater::~DFUUpdater()
{
    // The monitor is a child and is destroyed only after this body, yet it holds the worker
    // deleted below, so its polling is stopped first.
    monitor->pause();
    engineThread.quit();
    // Waits without a timeout: closing during a run blocks until that run returns. The worker may
    // be deleted from this thread only because its own thread has ended by then.
    engineThread.wait();
    delete worker;
}

// The worker is the context object, so the job runs in the engine thread's event loop and this
// call returns at once. A job should capture values rather than this object's members, which can
// change before it runs.
template <typename Job>
void DFUUpdater::queueOnEngine(Job job)
{
    QMetaObject::invokeMethod(worker, std::move(job), Qt::QueuedConnection);
}

QString DFUUpdater::deviceStatus() const
{
    return monitor->status();
}

// Replaces only the shown line; instrumentStatus() still gives the monitor's last answer.
void DFUUpdater::setDeviceStatus(const QString& text)
{
    monitor->setStatus(text);
}

QString DFUUpdater::instrumentStatus() const
{
    return monitor->answerStatus();
}

QString DFUUpdater::deviceGuidance() const
{
    return monitor->guidance();
}

int DFUUpdater::unansweredSeconds() const
{
    return silence->seconds();
}

QString DFUUpdater::attemptText() const
{
    if (attempts == 0)
        return {};
    //: %1 counts the updates started with this file on this instrument, %2 is when the last one started.
    return tr("Attempt %1 · %2").arg(attempts).arg(attemptStartedAt.toString(QStringLiteral("HH:mm:ss")));
}

void DFUUpdater::receiveProgress(const EngineProgress& report)
{
    // Before the stage and the bar, so that the window reads them with the wait.
    const bool massErasing = erasingAll && report.stage == EngineStage::erasing && report.waitMs > 0;
    // Rounds up, so that the shown limit is never shorter than the real one: 12001 ms gives 13
    // seconds, 12000 ms gives 12. A report without a wait, or from another stage, sets it back to
    // 0.
    setMassEraseSeconds(massErasing ? static_cast<int>((report.waitMs + 999) / 1000) : 0);
    // A report within a wait is the engine's clock, not the part moving on.
    if (report.waitMs == 0)
        silence->progressed();
    setStage(shownStage(report.stage));
    setProgress(report.overall);
    // The signal carries a whole percentage with the fraction dropped: 3 of 8 gives 37.
    emit progressUpdated(report.description, report.done * 100 / report.total, report.done);
}

void DFUUpdater::checkForDevice()
{
    monitor->checkNow();
}

// Guards only against a running update and a refused file; that exactly one instrument is ready is
// checked in startUpdate. The attempt count is not reset here, which is what lets Try again count
// upwards.
QVariantMap DFUUpdater::updateFirmware(QString filePath, bool eraseAllMemory)
{
    if (updateRunning()) {
        qWarning() << "updateFirmware: refused, an update is running";
        return {};
    }
    const QString path = localFilePath(filePath);
    qDebug() << "Processed localFilePath:" << path;
    FirmwareCheck check = checkFirmwareFile(path);
    // Kept as the caller gave it, not as the local path, since startUpdate passes it through this
    // method again. It is kept even when the check refuses the file; canStart then stays false
    // because the shown firmware is not accepted.
    chosenFile = filePath;
    update = UpdateState::None;
    setFirmware(ShownFirmware::of(check));
    if (!check.accepted) {
        qDebug() << "updateFirmware: refused:" << check.message << check.reason;
        refreshState();
        return shownFirmware.toMap();
    }
    restoringBackup = false;
    // A failed backup still returns the accepted check: the failure reaches the caller through the
    // phase and updateFinished, not through the return value.
    if (!prepareBackup(check.fileName, check.sha256))
        return shownFirmware.toMap();
    startRun(eraseAllMemory);
    // The checked bytes are moved into the job, so the file on disk can change without affecting
    // what is written. The backup path is copied because finishUpdate clears pendingBackup.
    queueOnEngine([worker = worker, image = std::move(check.bytes), eraseAllMemory, backup = pendingBackup.imagePath] {
        worker->update(image, eraseAllMemory, backup);
    });
    return shownFirmware.toMap();
}

// Called once the backup is ready and before the job is queued, so a run that fails earlier does
// not count as an attempt.
void DFUUpdater::startRun(bool erasesAllMemory)
{
    update = UpdateState::Running;
    ++attempts;
    attemptStartedAt = QTime::currentTime();
    monitor->pause();
    erasingAll = erasesAllMemory;
    setMassEraseSeconds(0);
    silence->start();
    setStage(Other);
    setProgress(0);
    setPageCount(0, 0);
    // Comes last because attemptText is announced by phaseChanged: the count and the start time
    // must be set before that signal goes out.
    refreshState();
}

// The name and digest of what will be written are kept until finishUpdate records them with the
// backup. On false the failure has already been shown and announced, so the caller only has to
// return.
bool DFUUpdater::prepareBackup(const QString& replacedBy, const QString& replacedBySha256)
{
    replacingName = replacedBy;
    replacingSha256 = replacedBySha256;
    lastBackupNotice.clear();
    pendingBackup = backupStore.prepare(monitor->readySerial(), monitor->readyPath(),
                                        QDateTime::currentDateTimeUtc());
    if (pendingBackup.ready())
        return true;
    failBeforeRun(pendingBackup.problem, backupAdvice());
    return false;
}

void DFUUpdater::failBeforeRun(const QString& reason, const QString& advice)
{
    // Polling is not paused at this point, so there is nothing to resume. The failure's advice
    // field is left empty and refreshState fills it from ownAdvice, which also makes it emit the
    // change. The status is set after the refresh because resultText reads the derived phase.
    update = UpdateState::Failed;
    failure = Failure{cannot_create_status, reason, FailureKind::other, false, {}, advice};
    lastEngineOutput = reason + QLatin1Char('\n');
    emit engineOutputChanged();
    refreshState();
    setDeviceStatus(resultText());
    emit updateFinished(failure.code, reason);
}

QVariantList DFUUpdater::backups() const
{
    const QString serial = monitor->readySerial();
    QVariantList own;
    QVariantList others;
    for (const BackupEntry& entry : backupStore.entries()) {
        // An instrument without a serial owns nothing: even a backup whose serial is empty too is
        // listed with the others. Within each group the store's order is kept.
        const bool mine = !serial.isEmpty() && entry.serial == serial;
        (mine ? own : others) << QVariantMap{
            {"imagePath", entry.imagePath},
            {"serial", entry.serial},
            {"ownInstrument", mine},
            {"time", QLocale().toString(entry.time.toLocalTime(), QLocale::ShortFormat)},
            {"digest", entry.applicationSha256.left(12)},
            {"complete", entry.flagPresent},
        };
    }
    return own + others;
}

QString DFUUpdater::instrumentSerial() const
{
    return monitor->readySerial();
}

// False means refused with nothing changed. True means the request was taken up, which includes a
// damaged image or a failed backup; those end as a failed update through failBeforeRun.
bool DFUUpdater::restoreBackup(const QString& imagePath, bool otherInstrumentConfirmed)
{
    if (!canRestore()) {
        qWarning() << "restoreBackup: refused, no instrument ready or an update is running";
        return false;
    }
    // Held in a local variable because the iterator found below points into it until the end of
    // the method.
    const QList<BackupEntry> all = backupStore.entries();
    const auto entry =
        std::find_if(all.begin(), all.end(), [&](const BackupEntry& one) { return one.imagePath == imagePath; });
    // Only a path that the store itself lists is accepted, so the digest to check against is
    // always at hand.
    if (entry == all.end()) {
        qWarning() << "restoreBackup: no such backup:" << imagePath;
        return false;
    }
    const QString serial = monitor->readySerial();
    // Two empty serials do not count as a match, since they cannot show that it is the same
    // instrument; the user's confirmation is needed then as well.
    if ((serial.isEmpty() || entry->serial != serial) && !otherInstrumentConfirmed) {
        qWarning() << "restoreBackup: refused, the backup is of another instrument";
        return false;
    }
    // Set before anything can fail, because resultText uses it to choose between the restore and
    // the update wording.
    restoringBackup = true;
    // Read once and checked against its digest: exactly these bytes are written back.
    QFile file(imagePath);
    // A file that cannot be opened becomes an empty array and goes through the same size and
    // digest test as a damaged one. The size is compared first, so describe sees only images of
    // full length.
    const QByteArray image = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (image.size() != flash_image_size || BackupStore::describe(image).sha256 != entry->sha256) {
        failBeforeRun(tr("The backup %1 is damaged: it is no longer the image that was saved.")
                          .arg(QDir::toNativeSeparators(imagePath)),
                      tr("Nothing was written: the instrument is unchanged. Choose another backup."));
        return true;
    }
    // The instrument's present contents get a backup of their own before the older image replaces
    // them.
    if (!prepareBackup(QFileInfo(imagePath).fileName(), entry->sha256))
        return true;
    startRun(false);
    queueOnEngine([worker = worker, image, backup = pendingBackup.imagePath] { worker->restore(image, backup); });
    return true;
}

// A new choice drops the last result and starts the attempts again from zero. Unlike
// updateFirmware, it keeps only the path and the check, not the bytes.
QVariantMap DFUUpdater::chooseFirmware(const QString& fileUrl)
{
    if (updateRunning()) {
        qWarning() << "chooseFirmware: refused, an update is running";
        return {};
    }
    chosenFile = fileUrl;
    update = UpdateState::None;
    attempts = 0;
    setFirmware(ShownFirmware::of(checkFirmwareFile(localFilePath(fileUrl))));
    refreshState();
    return shownFirmware.toMap();
}

void DFUUpdater::startUpdate(bool eraseAllMemory)
{
    // Reads the state as last derived. The file is then read and checked again in updateFirmware,
    // so one that changed since it was chosen can still be refused there.
    if (!canStart()) {
        qWarning() << "startUpdate: refused, no accepted file or not exactly one instrument ready";
        return;
    }
    updateFirmware(chosenFile, eraseAllMemory);
}

void DFUUpdater::updateAnotherInstrument()
{
    if (updateRunning())
        return;
    // The accepted file stays, so the phase becomes FileAccepted if an instrument is ready and
    // NoInstrument if not.
    update = UpdateState::None;
    attempts = 0;
    setPageCount(0, 0);
    refreshState();
}

void DFUUpdater::finishRun(DFUWorker::Job job, const EngineRun& run)
{
    // Only an update or a restore changes the phase; an erase or a restart just sets the status
    // line.
    switch (job) {
    case DFUWorker::Update:
    case DFUWorker::Restore:
        finishUpdate(run);
        break;
    case DFUWorker::Erase:
        setDeviceStatus(run.status != 0 ? tr("Memory erase failed with error code: %1").arg(run.status)
                                        : tr("Memory erase successful! You can now program the device."));
        break;
    case DFUWorker::Restart:
        setDeviceStatus(run.status != 0 ? tr("Device restart failed with error code: %1").arg(run.status)
                                        : tr("Device restart successful!"));
        break;
    case DFUWorker::SwitchToUpdateMode:
        // Success sets no text here: the line from switchStarted stands until the monitor changes
        // it.
        if (run.status != 0) {
            qDebug() << "switchToUpdateMode:" << run.error;
            monitor->switchFailed(tr("Switching to update mode failed with error code: %1").arg(run.status));
        }
        break;
    }
}

void DFUUpdater::finishUpdate(const EngineRun& run)
{
    const int result = run.status;
    silence->stop();
    // The engine refuses to go on when the backup cannot be written, before any erase.
    const bool backupRefused = result == cannot_create_status && !run.deviceChanged && !pendingBackup.imagePath.isEmpty() &&
                               run.error.contains(pendingBackup.imagePath);
    // Called after a failed run too, and before pendingBackup is cleared; the test for a refused
    // backup above needs its path as well.
    lastBackupNotice = backupStore.record(pendingBackup, replacingName, replacingSha256);
    pendingBackup = {};
    update = result == 0 ? UpdateState::Complete : UpdateState::Failed;
    setMassEraseSeconds(0);
    // Own advice is set only when the backup was refused. Otherwise it stays empty, and
    // refreshState chooses the advice by failure kind and by whether the instrument is ready.
    failure = result == 0 ? Failure{}
                          : Failure{result, run.cause, run.failureKind, run.deviceChanged, {},
                                    backupRefused ? backupAdvice() : QString()};
    // Has to precede resultText below, which reads the derived phase and would otherwise still see
    // Updating and return an empty text.
    refreshState();

    setDeviceStatus(resultText());
    // The progress bar redraws its line with carriage returns; a text view shows each
    // drawing on a line of its own.
    lastEngineOutput = QString(run.output).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    emit engineOutputChanged();
    // Polling resumes once the result is fully set. Later answers can then change the advice and
    // canStart while the phase stays Failed.
    monitor->resume();
    // Sent last: a listener finds the final state and, as the update no longer counts as running,
    // may start the next one from its slot.
    emit updateFinished(result, result != 0 ? run.error : QString());
}

QString DFUUpdater::resultText() const
{
    switch (shown.phase) {
    case Complete:
        return restoringBackup ? tr("Restore complete! Please power cycle your device.")
                               : tr("Update success! Please power cycle your device.");
    case Failed:
        return restoringBackup ? tr("Restoring the backup failed with error code: %1").arg(failure.code)
                               : tr("Firmware programming failed with error code: %1").arg(failure.code);
    default:
        return {};
    }
}

void DFUUpdater::setFirmware(const ShownFirmware& check)
{
    shownFirmware = check;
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
    // An exact comparison is enough, as it only saves a signal when the same value is reported
    // again.
    if (fraction == currentProgress)
        return;
    currentProgress = fraction;
    emit progressChanged();
}

void DFUUpdater::setMassEraseSeconds(int seconds)
{
    if (seconds == massEraseWait)
        return;
    massEraseWait = seconds;
    emit massEraseSecondsChanged();
}

void DFUUpdater::setPageCount(int pages, int rewritten)
{
    // Both counts share one signal, so they are compared and stored as a pair before it goes out.
    if (pages == comparedPages && rewritten == rewrittenPages)
        return;
    comparedPages = pages;
    rewrittenPages = rewritten;
    emit pagesChanged();
}

// The phase follows from the update, the monitor's last answer and the file; the
// readiness can change within one phase (a failed update's instrument comes back).
DFUUpdater::Shown DFUUpdater::derivedState() const
{
    const bool accepted = shownFirmware.accepted;
    const bool ready = monitor->instrumentReady();
    Shown next;
    switch (update) {
    case UpdateState::Running:
        next.phase = Updating;
        break;
    case UpdateState::Complete:
        next.phase = Complete;
        break;
    case UpdateState::Failed:
        next.phase = Failed;
        break;
    case UpdateState::None:
        // Readiness outranks the file: with an accepted file but no ready instrument the phase is
        // NoInstrument, and it becomes FileAccepted when the instrument appears.
        next.phase = !ready ? NoInstrument : accepted ? FileAccepted : InstrumentReady;
        break;
    }
    // Does not depend on the phase, so Try again works from Failed: an accepted file and a ready
    // instrument are enough. Restoring needs no file.
    next.canStart = update != UpdateState::Running && ready && accepted;
    next.runningInstrumentFound = monitor->runningInstrumentFound();
    next.canRestore = update != UpdateState::Running && ready;
    return next;
}

void DFUUpdater::refreshState()
{
    // The old state is kept for comparison, and the new one is stored in full before any signal,
    // so a slot never reads a mix of the two.
    const Shown last = shown;
    shown = derivedState();
    QString advice;
    // Outside a failure the advice stays empty, which clears the old text. Within one it is worked
    // out again at each check: when an instrument that was unplugged part way returns, the text
    // changes from plugging it in to pressing Try again.
    if (update == UpdateState::Failed)
        advice = !failure.ownAdvice.isEmpty()
                     ? failure.ownAdvice
                     : adviceAfterFailure(failure.kind, failure.deviceChanged, monitor->instrumentReady());
    const bool adviceChanged = advice != failure.advice;
    failure.advice = advice;
    if (shown.phase != last.phase)
        emit phaseChanged();
    if (shown.canStart != last.canStart || shown.canRestore != last.canRestore)
        emit canStartChanged();
    if (shown.runningInstrumentFound != last.runningInstrumentFound)
        emit runningInstrumentFoundChanged();
    if (adviceChanged)
        emit failureAdviceChanged();
}

void DFUUpdater::switchToUpdateMode()
{
    if (updateRunning() || !runningInstrumentFound()) {
        qWarning() << "switchToUpdateMode: refused, no instrument is running its firmware";
        return;
    }
    // The monitor is told first and the state refreshed after it, because runningInstrumentFound()
    // reads the derived copy and would not show the monitor's change otherwise.
    monitor->switchStarted(tr("Switching to update mode..."));
    refreshState();
    queueOnEngine([worker = worker] { worker->switchToUpdateMode(); });
}

void DFUUpdater::eraseAllMemory()
{
    if (updateRunning()) {
        qWarning() << "eraseAllMemory: refused, an update is running";
        return;
    }
    setDeviceStatus(tr("Erasing all memory..."));
    // An erase does not count as a running update, so the phase stays as it is; an update started
    // meanwhile waits behind it in the queue.
    queueOnEngine([worker = worker] { worker->erase(); });
}

void DFUUpdater::restartDevice()
{
    if (updateRunning()) {
        qWarning() << "restartDevice: refused, an update is running";
        return;
    }
    queueOnEngine([worker = worker] { worker->restart(); });
}

// Leaves the chosen file and the shown firmware untouched, so it can be called even during an
// update.
QVariantMap DFUUpdater::inspectFirmware(const QString& fileUrl) const
{
    return ShownFirmware::of(checkFirmwareFile(localFilePath(fileUrl))).toMap();
}
