#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QVariantMap>
#include <functional>

#include "engine_call.h"

class QThread;
class QTimer;
class DFUWorker;
struct DeviceCheckResult;
struct EngineProgress;

// Drives the engine for the window: looks for the boot loader once a second, runs an
// update on a worker thread and turns the engine's results into status texts. No engine
// run ever happens on the controller's own thread, and never two at once: the device
// checks, the erase and the restart queue on one engine thread, and an update starts
// only once that queue is idle and keeps it closed until the update has ended.
class DFUUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString deviceStatus READ deviceStatus NOTIFY deviceStatusChanged)
    Q_PROPERTY(QString engineOutput READ engineOutput NOTIFY engineOutputChanged)

public:
    explicit DFUUpdater(QObject* parent = nullptr);
    ~DFUUpdater() override;

    QString deviceStatus() const;
    void setDeviceStatus(const QString& text);
    // Everything the engine wrote during the last update.
    QString engineOutput() const;
    bool updateRunning() const;
    // One progress report of the engine, on this object's thread.
    void receiveProgress(const EngineProgress& report);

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
    void deviceStatusChanged();
    void progressUpdated(QString desc, qulonglong progress, qulonglong bytes);
    // An update has ended: the engine's status (0 on success) and its own words for a
    // failure (empty on success).
    void updateFinished(int status, QString reason);
    void engineOutputChanged();
    // A device check has ended and its status is set.
    void deviceChecked();

private:
    struct PendingUpdate {
        QByteArray image;
        bool eraseAllMemory = false;
    };

    void enqueueEngineJob(std::function<void()> job);
    void engineJobDone();
    void finishDeviceCheck(const DeviceCheckResult& result);
    void finishErase(const EngineRun& run);
    void finishRestart(const EngineRun& run);
    void startUpdateWhenIdle();
    void finishUpdate(QThread* thread, DFUWorker* worker, int result);

    QString status;
    QString lastEngineOutput;
    QTimer* pollTimer;
    QThreadPool engineQueue;
    int queuedEngineJobs = 0;
    bool checkInFlight = false;
    bool deviceSeenLastCheck = false;
    int lastDeviceCount = 0;
    bool shortDotsNext = false;
    bool updateRequested = false;
    PendingUpdate pendingUpdate;
    QThread* updateThread = nullptr;
    DFUWorker* updateWorker = nullptr;
};
