/*
 * Drives the controller from one instrument to the next and appends a record row for each finished
 * update. Two chains of signals feed it: a phase change to Updating takes a snapshot of the
 * instrument and the file, which updateFinished turns into a row, and deviceChecked moves the
 * bench a step on. The cycle is Waiting, Updating, Departing and back to Waiting, with Stopped
 * after a failure. Rows are written even when the bench is off, but the tally and the list take
 * only updates the bench started itself.
 */
#include "bench_mode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QUrl>

#include "device_monitor.h"
#include "dfu_updater.h"

namespace {

// These words go into the record untranslated and are compared in updateFinished(); the window
// gets translated texts of its own.
const QString updated_result = QStringLiteral("updated");
const QString up_to_date_result = QStringLiteral("already up to date");
const QString failed_result = QStringLiteral("failed");

QString localPath(const QString& fileUrl)
{
    const QUrl url(fileUrl);
    // A file URL is turned into a path; text that is already a plain path is used as given.
    return url.isLocalFile() ? url.toLocalFile() : fileUrl;
}

}  // namespace

BenchMode::BenchMode(DFUUpdater* controller, const QString& recordPath, QObject* parent)
    : QObject(parent), updater(controller), record(recordPath)
{
    connect(updater, &DFUUpdater::phaseChanged, this, [this] {
        if (updater->phase() == DFUUpdater::Updating)
            updateStarted();
    });
    connect(updater, &DFUUpdater::updateFinished, this, [this](int status) { updateFinished(status); });
    connect(updater, &DFUUpdater::deviceChecked, this, &BenchMode::nextStep);
}

QString BenchMode::defaultRecordPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/service-record.csv");
}

void BenchMode::setOn(bool on)
{
    if (on == isOn())
        return;
    if (!on) {
        setState(Off);
        return;
    }
    if (!updater->firmware().accepted || updater->updateRunning()) {
        qWarning("BenchMode: refused, no accepted file or an update is running");
        return;
    }
    switchAsked = false;
    // A result on show belongs to the instrument still attached: it leaves first.
    const DFUUpdater::Phase phase = updater->phase();
    // The running snapshot still names the last updated instrument, so Departing can wait for that
    // one to go before the controller is reset.
    setState(phase == DFUUpdater::Complete || phase == DFUUpdater::Failed ? Departing : Waiting);
}

void BenchMode::continueBench()
{
    if (current != Stopped)
        return;
    updater->updateAnotherInstrument();
    setState(Departing);
    // Takes the step at once instead of at the next check, in case the failed instrument has
    // already been unplugged.
    nextStep();
}

void BenchMode::saveRecord(const QString& fileUrl)
{
    const QString destination = localPath(fileUrl);
    if (!QFile::exists(record.path()))
        lastSaveMessage = tr("Nothing has been recorded yet.");
    else if (const QString error = record.saveCopy(destination); !error.isEmpty())
        lastSaveMessage = error;
    else
        lastSaveMessage = tr("Record saved as %1").arg(QDir::toNativeSeparators(destination));
    emit recordChanged();
}

void BenchMode::updateStarted()
{
    running.serial = updater->deviceMonitor().readySerial();
    running.instrument = updater->deviceMonitor().readyKey();
    running.firmwareName = updater->firmware().fileName;
    running.firmwareSha256 = updater->firmware().sha256;
    running.clock.start();
    // True only if nextStep() had already set Updating when the controller's phase changed; an
    // update started by hand leaves it false.
    running.startedByBench = current == Updating;
}

void BenchMode::updateFinished(int status)
{
    // Without a page comparison a rewritten count of 0 says nothing, so such a success is recorded
    // as updated with -1 pages. With 240 pages compared and 0 rewritten, the result is already up
    // to date with 0 pages.
    const bool counted = updater->pagesCompared() > 0;
    ServiceRecordRow row;
    row.time = QDateTime::currentDateTime();
    row.serial = running.serial;
    row.result = status != 0 ? failed_result
                 : counted && updater->pagesRewritten() == 0 ? up_to_date_result
                                                             : updated_result;
    row.errorCode = status;
    row.firmwareName = running.firmwareName;
    row.firmwareSha256 = running.firmwareSha256;
    // Of a failed update only the plan is known, not what it got to.
    row.pagesRewritten = status == 0 && counted ? updater->pagesRewritten() : -1;
    row.durationMs = running.clock.elapsed();
    row.programVersion = QCoreApplication::applicationVersion();
    record.append(row);
    emit recordChanged();

    // The row is already recorded. The bench's own list skips updates started by hand and those
    // during which the bench was switched off, and neither may move the state.
    if (!running.startedByBench || current != Updating)
        return;
    QString shownResult;
    if (row.result == failed_result) {
        ++failed;
        //: A result in the bench's list: %1 is the engine's error code.
        shownResult = tr("failed (error code %1)").arg(status);
    } else if (row.result == up_to_date_result) {
        ++upToDate;
        //: A result in the bench's list: the instrument already held this firmware.
        shownResult = tr("already up to date");
    } else {
        ++updated;
        //: A result in the bench's list.
        shownResult = tr("updated");
    }
    shownInstruments.prepend(QVariantMap{
        {QStringLiteral("serial"), row.serial.isEmpty() ? tr("(no serial number)") : row.serial},
        {QStringLiteral("time"), QLocale().toString(row.time.time(), QLocale::ShortFormat)},
        {QStringLiteral("result"), shownResult},
        {QStringLiteral("failed"), status != 0},
        //: In the bench's list: %1 is how many flash pages the update rewrote.
        {QStringLiteral("pages"), row.pagesRewritten < 0 ? QString() : tr("pages rewritten: %1").arg(row.pagesRewritten)},
    });
    emit resultsChanged();
    setState(status != 0 ? Stopped : Departing);
}

// Taken at every device check's answer.
void BenchMode::nextStep()
{
    switch (current) {
    case Departing:
        // The next instrument may be plugged in before the last one leaves.
        if (updater->deviceMonitor().instrumentsAttached().contains(running.instrument))
            return;
        updater->updateAnotherInstrument();
        switchAsked = false;
        setState(Waiting);
        break;
    case Waiting:
        if (updater->phase() == DFUUpdater::FileAccepted && updater->canStart()) {
            // The state changes before startUpdate(), because updateStarted() reads it to tell
            // whose update this is. If no update is running afterwards, the bench goes back to
            // waiting.
            setState(Updating);
            updater->startUpdate(false);
            if (!updater->updateRunning())
                setState(Waiting);
        } else if (updater->runningInstrumentFound() && !switchAsked) {
            // Checks go on while the instrument restarts, and without this flag each one that
            // still sees it would ask again. It clears once a check finds nothing attached.
            switchAsked = true;
            updater->switchToUpdateMode();
        } else if (updater->deviceMonitor().instrumentsAttached().isEmpty()) {
            switchAsked = false;
        }
        break;
    default:
        break;
    }
}

void BenchMode::setState(State next)
{
    if (next == current)
        return;
    current = next;
    emit stateChanged();
}

QString BenchMode::instruction() const
{
    switch (current) {
    case Waiting:
        return tr("Connect the next instrument.");
    case Updating:
        return tr("Updating the instrument...");
    case Departing:
        return tr("Unplug the instrument to go on with the next one.");
    case Stopped:
        return tr("The bench is stopped: see what failed, then press Continue.");
    case Off:
        break;
    }
    return {};
}

QString BenchMode::tally() const
{
    //: The bench's results so far: %1 instruments updated, %2 that already held the firmware, %3 failed.
    return tr("%1 updated · %2 already up to date · %3 failed").arg(updated).arg(upToDate).arg(failed);
}
