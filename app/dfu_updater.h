#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <QTime>
#include <QVariantList>
#include <QVariantMap>

#include "backup_store.h"
#include "dfu_worker.h"
#include "shown_firmware.h"

class DeviceMonitor;
class SilenceWatch;

// The window's face: the chosen file, the phase of the window, the running update's
// stage and progress, and a failed update's reason and advice. Every engine run is a
// job of one worker on the controller's engine thread, queued there, so no run ever
// happens on the controller's own thread and never two at once; the device polling is
// the DeviceMonitor's.
class DFUUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString deviceStatus READ deviceStatus NOTIFY deviceStatusChanged)
    Q_PROPERTY(QString instrumentStatus READ instrumentStatus NOTIFY deviceStatusChanged)
    Q_PROPERTY(QString deviceGuidance READ deviceGuidance NOTIFY deviceStatusChanged)
    Q_PROPERTY(QString engineOutput READ engineOutput NOTIFY engineOutputChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(int massEraseSeconds READ massEraseSeconds NOTIFY massEraseSecondsChanged)
    Q_PROPERTY(bool canStart READ canStart NOTIFY canStartChanged)
    Q_PROPERTY(bool runningInstrumentFound READ runningInstrumentFound NOTIFY runningInstrumentFoundChanged)
    Q_PROPERTY(ShownFirmware firmware READ firmware NOTIFY firmwareChanged)
    Q_PROPERTY(int failureCode READ failureCode NOTIFY phaseChanged)
    Q_PROPERTY(QString failureReason READ failureReason NOTIFY phaseChanged)
    Q_PROPERTY(QString failureAdvice READ failureAdvice NOTIFY failureAdviceChanged)
    Q_PROPERTY(QString attemptText READ attemptText NOTIFY phaseChanged)
    Q_PROPERTY(int unansweredSeconds READ unansweredSeconds NOTIFY unansweredSecondsChanged)
    Q_PROPERTY(QString resultText READ resultText NOTIFY phaseChanged)
    Q_PROPERTY(int pagesCompared READ pagesCompared NOTIFY pagesChanged)
    Q_PROPERTY(int pagesRewritten READ pagesRewritten NOTIFY pagesChanged)
    Q_PROPERTY(bool canRestore READ canRestore NOTIFY canStartChanged)
    Q_PROPERTY(bool restoring READ restoring NOTIFY phaseChanged)
    Q_PROPERTY(QString backupNotice READ backupNotice NOTIFY phaseChanged)

public:
    // Where the window is: no usable instrument (none, several, one that cannot be
    // opened or one running its firmware), one in update mode, that and an accepted
    // file, an update running, and its result until the user moves on.
    enum Phase { NoInstrument, InstrumentReady, FileAccepted, Updating, Complete, Failed };
    Q_ENUM(Phase)
    // The engine's stage of the running update.
    enum Stage { Erasing, Programming, Verifying, WritingFlag, Reading, Comparing, Other };
    Q_ENUM(Stage)

    explicit DFUUpdater(QObject* parent = nullptr);
    ~DFUUpdater() override;

    QString deviceStatus() const;
    void setDeviceStatus(const QString& text);
    // The status line of the last device check, which a result set since does not
    // replace: what the window shows beside a failure's own heading.
    QString instrumentStatus() const;
    // Under the status line: the instruments found by name and serial, or how to connect
    // one; empty when the status line says it all.
    QString deviceGuidance() const;
    // Everything the engine wrote during the last update.
    QString engineOutput() const { return lastEngineOutput; }
    bool updateRunning() const { return update == UpdateState::Running; }
    Phase phase() const { return shown.phase; }
    Stage stage() const { return currentStage; }
    // The whole update done so far, 0 to 1.
    double progress() const { return currentProgress; }
    // While the running update's erase of all memory waits on the instrument: the
    // longest that erase may take, as the instrument said, in whole seconds; 0 otherwise.
    int massEraseSeconds() const { return massEraseWait; }
    // Exactly one instrument in update mode that can be opened, an accepted file, and
    // no update running.
    bool canStart() const { return shown.canStart; }
    // One instrument running its firmware and none in update mode.
    bool runningInstrumentFound() const { return shown.runningInstrumentFound; }
    // The chosen file as the window shows it; not chosen before a file is.
    ShownFirmware firmware() const { return shownFirmware; }
    int failureCode() const { return failure.code; }
    // Why the update failed: the instrument's own status when it answered with an error,
    // otherwise the engine's first error.
    QString failureReason() const { return failure.reason; }
    // What the user can do after the failed update, from the kind of the failure and
    // whether the instrument is there to try again.
    QString failureAdvice() const { return failure.advice; }
    // Which attempt with this file on this instrument the last update was, and when it
    // started ("Attempt 2 · 14:03:27"); empty before the first.
    QString attemptText() const;
    // Whole seconds the running update's instrument has been silent beyond what it asked
    // for; 0 while it answers.
    int unansweredSeconds() const;
    // The heading of a finished update's result: its success, or its failure's code;
    // empty in the other phases.
    QString resultText() const;
    // Of the pages the running or last update's image touches, how many it compared and
    // how many it rewrites; both 0 until the engine has said (an erase-all update never
    // does).
    int pagesCompared() const { return comparedPages; }
    int pagesRewritten() const { return rewrittenPages; }
    // One instrument in update mode and no update running: its backups can be restored.
    bool canRestore() const { return shown.canRestore; }
    // The running or last run restores a backup rather than writing a file.
    bool restoring() const { return restoringBackup; }
    // What went wrong with the last run's backup after the run, or empty.
    QString backupNotice() const { return lastBackupNotice; }
    // What the last device check found on the bus.
    const DeviceMonitor& deviceMonitor() const { return *monitor; }

    // What the window calls.
    // Checks the file and keeps it as the one the next update writes.
    Q_INVOKABLE QVariantMap chooseFirmware(const QString& fileUrl);
    // updateFirmware with the kept file.
    Q_INVOKABLE void startUpdate(bool eraseAllMemory);
    // Leaves a finished update's result for the next instrument; the file stays.
    Q_INVOKABLE void updateAnotherInstrument();
    // Asks the running instrument to restart in its boot loader.
    Q_INVOKABLE void switchToUpdateMode();
    // Every backup, the ready instrument's first, newest first: imagePath, serial,
    // ownInstrument, time (local, as text), digest (of the application area, short),
    // complete.
    Q_INVOKABLE QVariantList backups() const;
    // The ready instrument's serial number; empty when it reports none.
    Q_INVOKABLE QString instrumentSerial() const;
    // Writes the backup back to the ready instrument, after a backup of it as it is. One
    // of another instrument (or for one without a serial) only once the user confirmed.
    Q_INVOKABLE bool restoreBackup(const QString& imagePath, bool otherInstrumentConfirmed);

    // Not used by the window: the controller's first interface (the update of a file its
    // caller names, the device check, the erase, the restart, and the progress signal),
    // and the check of a file that is not kept.
    // Reads the file once and checks those bytes; when they pass, starts an update that
    // writes exactly them. Returns the check as inspectFirmware does, of the bytes read
    // now (what the window shows from then on); nothing while an update runs.
    Q_INVOKABLE QVariantMap updateFirmware(QString filePath, bool eraseAllMemory);
    Q_INVOKABLE void restartDevice();
    Q_INVOKABLE void checkForDevice();
    Q_INVOKABLE void eraseAllMemory();
    // The chosen file as the window shows it: accepted, message, fileName, size, sha256.
    Q_INVOKABLE QVariantMap inspectFirmware(const QString& fileUrl) const;

signals:
    // The window's.
    void deviceStatusChanged();
    void engineOutputChanged();
    void phaseChanged();
    void canStartChanged();
    void runningInstrumentFoundChanged();
    void stageChanged();
    void progressChanged();
    void massEraseSecondsChanged();
    void firmwareChanged();
    void pagesChanged();
    void failureAdviceChanged();
    void unansweredSecondsChanged();

    // Not used by the window: the first interface's progress signal, and the ends that
    // a caller driving the controller itself waits for.
    void progressUpdated(QString desc, qulonglong progress, qulonglong bytes);
    // An update has ended: the engine's status (0 on success) and its own words for a
    // failure (empty on success).
    void updateFinished(int status, QString reason);
    // A device check has ended and its status is set.
    void deviceChecked();

private:
    // The window's update: none since the last result was left, one running, or the
    // result it is showing.
    enum class UpdateState { None, Running, Complete, Failed };
    // What the window's state properties read, all of it derived at once.
    struct Shown {
        Phase phase = NoInstrument;
        bool canStart = false;
        bool runningInstrumentFound = false;
        bool canRestore = false;
    };
    struct Failure {
        int code = 0;
        QString reason;
        FailureKind kind = FailureKind::none;
        bool deviceChanged = false;
        QString advice;  // as the instrument's presence last had it
        QString ownAdvice;  // a failure with advice of its own, whatever the instrument's presence
    };

    // Runs the job on the engine thread, after the jobs queued before it.
    template <typename Job>
    void queueOnEngine(Job job);
    void receiveProgress(const EngineProgress& report);
    void finishRun(DFUWorker::Job job, const EngineRun& run);
    void finishUpdate(const EngineRun& run);
    // An update or a restore that ends before the engine runs, with nothing sent.
    void failBeforeRun(const QString& reason, const QString& advice);
    // The run's backup folder for the ready instrument, or the failure that stops it.
    bool prepareBackup(const QString& replacedBy, const QString& replacedBySha256);
    // erasesAllMemory: the run begins with an erase of all memory, whose wait the window shows.
    void startRun(bool erasesAllMemory);
    void setFirmware(const ShownFirmware& check);
    void setStage(Stage stage);
    void setProgress(double fraction);
    void setMassEraseSeconds(int seconds);
    void setPageCount(int pages, int rewritten);
    Shown derivedState() const;
    void refreshState();

    QThread engineThread;
    DFUWorker* const worker;
    DeviceMonitor* const monitor;
    SilenceWatch* const silence;
    QString lastEngineOutput;
    UpdateState update = UpdateState::None;
    QString chosenFile;
    ShownFirmware shownFirmware;
    Shown shown;
    Stage currentStage = Other;
    double currentProgress = 0;
    bool erasingAll = false;  // the running update erases all memory first
    int massEraseWait = 0;
    int comparedPages = 0;
    int rewrittenPages = 0;
    Failure failure;
    int attempts = 0;
    QTime attemptStartedAt;
    BackupStore backupStore;
    PendingBackup pendingBackup;
    QString replacingName;
    QString replacingSha256;
    bool restoringBackup = false;
    QString lastBackupNotice;
};

// What the user can do after a failed update, from the kind of its failure, whether the
// run had changed the instrument, and whether one instrument is ready for Try again now.
QString adviceAfterFailure(FailureKind kind, bool deviceChanged, bool instrumentReady);
