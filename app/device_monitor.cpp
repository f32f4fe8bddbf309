/*
 * Asks the engine's worker which instruments are attached, a second after each answer, and turns
 * the answer into a status line, guidance and stored facts. The cycle hangs on a single-shot
 * timer: checkNow() queues a check on the worker, devicesChecked brings the result to
 * takeAnswer(), and that starts the timer again unless pause() has broken the cycle.
 * switchStarted() puts up the caller's text, which takeAnswer() leaves in place for a limited
 * number of checks unless an instrument in update mode, or one that cannot be opened, turns up.
 */
#include "device_monitor.h"

#include <QCoreApplication>
#include <QDebug>
#include <QList>
#include <QLoggingCategory>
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

// A line for every check, once a second: for whoever asks for it
// (QT_LOGGING_RULES="tessaro.device.poll.debug=true"), never in an owner's terminal.
Q_LOGGING_CATEGORY(devicePoll, "tessaro.device.poll", QtInfoMsg)

struct FoundInstrument {
    DeviceMode mode;
    QString serial;
};

// The instruments of a listing, each once, in the listing's order.
QList<FoundInstrument> instrumentsOf(const QList<ListedInterface>& listed)
{
    // One instrument can list several interfaces; the first stands for it with its mode and
    // serial. Interfaces of instruments 1, 1 and 2 give two entries.
    QList<unsigned> seen;
    QList<FoundInstrument> found;
    for (const ListedInterface& one : listed) {
        if (seen.contains(one.instrument))
            continue;
        seen << one.instrument;
        found << FoundInstrument{one.mode, one.serial};
    }
    return found;
}

QString instrumentLine(const FoundInstrument& instrument)
{
    const bool updateMode = instrument.mode == DeviceMode::dfu;
    if (instrument.serial.isEmpty())
        return updateMode ? Texts::tr("TessaroStation PRO, in update mode")
                          : Texts::tr("TessaroStation PRO, running its firmware");
    //: %1 is the instrument's serial number.
    return (updateMode ? Texts::tr("TessaroStation PRO, serial %1, in update mode")
                       : Texts::tr("TessaroStation PRO, serial %1, running its firmware"))
        .arg(instrument.serial);
}

QString instrumentLines(const QList<FoundInstrument>& found)
{
    QStringList lines;
    for (const FoundInstrument& instrument : found)
        lines << instrumentLine(instrument);
    return lines.join(QLatin1Char('\n'));
}

QString switchGuidance(const QList<FoundInstrument>& found)
{
    const QString serial = found.isEmpty() ? QString() : found.first().serial;
    if (serial.isEmpty())
        return Texts::tr("Switch to update mode restarts it in update mode, ready for the update.");
    //: %1 is the instrument's serial number.
    return Texts::tr("Serial %1. Switch to update mode restarts it in update mode, ready for the update.").arg(serial);
}

QString severalInstrumentsStatus(int instruments)
{
    return Texts::tr("DFU Device: %1 instruments detected. Connect one at a time.").arg(instruments);
}

}  // namespace

DeviceMonitor::DeviceMonitor(DFUWorker* engineWorker, const QString& initialStatus, QObject* parent)
    : QObject(parent),
      worker(engineWorker),
      pollTimer(new QTimer(this)),
      statusText(initialStatus),
      answerText(initialStatus)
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
    // Queued, so the check runs on the worker's own thread and this call returns at once. The
    // worker pointer is copied into the lambda, which does not touch this monitor when it runs
    // later.
    QMetaObject::invokeMethod(worker, [worker = worker, quiet] { worker->checkDevices(quiet); }, Qt::QueuedConnection);
}

void DeviceMonitor::pause()
{
    paused = true;
    // A check already queued still answers; takeAnswer() then sees paused and does not start the
    // timer.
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
    guidanceText.clear();
    // With ten left, checks one to ten that find no update mode and no failure to open leave the
    // text in place; the eleventh reports again.
    switchChecksLeft = switch_checks;
    setStatus(text);
}

void DeviceMonitor::switchFailed(const QString& text)
{
    switchChecksLeft = 0;
    setStatus(text);
}

void DeviceMonitor::setAnswer(const QString& text, const QString& guidance)
{
    // statusChanged also stands for the guidance: when only that differs, setStatus() would stay
    // silent, so the signal is emitted here. Both fields are set first, so a receiver reads the
    // new pair.
    const bool changed = text != answerText || guidance != guidanceText;
    answerText = text;
    guidanceText = guidance;
    if (text != statusText)
        setStatus(text);
    else if (changed)
        emit statusChanged();
}

void DeviceMonitor::takeAnswer(const DeviceCheckResult& result)
{
    const QList<FoundInstrument> found = instrumentsOf(result.listed);
    // The facts are stored before any text changes, because setAnswer() can emit a signal whose
    // receivers may read them.
    readyInstruments = result.updateModeInstruments;
    otherInstrumentSeen = result.runningInstruments > 0;
    readyInstrument = {result.readySerial, result.readyPath, result.readyKey};
    attachedInstruments = result.instrumentKeys;
    runningInstrumentSeen = false;
    // One instrument in update mode beside one running its firmware makes two, so the status asks
    // for one at a time although readyInstruments is 1.
    const int instruments = result.updateModeInstruments + result.runningInstruments;
    if (result.updateModeInstruments > 0) {
        switchChecksLeft = 0;
        setAnswer(instruments == 1 ? Texts::tr("DFU Device: Detected") : severalInstrumentsStatus(instruments),
                  instrumentLines(found));
    } else {
        const QString unopenable = unopenableDeviceStatus(result);
        // Comes before the countdown, so a switched instrument that returns but cannot be opened
        // is reported at once.
        if (!unopenable.isEmpty()) {
            qCDebug(devicePoll) << "checkForDevice: Found but cannot be opened:" << result.error;
            setAnswer(unopenable, {});
        } else if (switchChecksLeft > 0) {
            // The switched instrument leaves the bus and comes back as its boot loader.
            --switchChecksLeft;
        } else if (result.runningInstruments == 1) {
            runningInstrumentSeen = true;
            setAnswer(Texts::tr("TessaroStation PRO found, running its firmware"), switchGuidance(found));
        } else if (result.runningInstruments > 1) {
            setAnswer(severalInstrumentsStatus(instruments), instrumentLines(found));
        } else {
            qCDebug(devicePoll) << "checkForDevice: Not Detected";
            // The two texts alternate, so each empty check changes the status and shows that
            // checking goes on.
            setAnswer(shortDotsNext ? Texts::tr("DFU Device: Not Detected..") : Texts::tr("DFU Device: Not Detected..."),
                      Texts::tr("Connect the instrument to this computer with its USB cable. An instrument that is "
                                "running its firmware is switched to update mode from here."));
            shortDotsNext = !shortDotsNext;
        }
    }
    if (!paused)
        pollTimer->start(poll_interval);
    // Sent for every answer, even when no text changed and while paused.
    emit checked();
}
