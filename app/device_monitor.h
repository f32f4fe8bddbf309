#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class DFUWorker;
class QTimer;
struct DeviceCheckResult;

// Looks for the instrument for the window: a device check on the engine worker a second
// after the last one's answer, and the status line that the answers give. An update
// pauses the polling; a switch to update mode gives the instrument a grace period of
// checks to come back as its boot loader before the status says it is gone.
class DeviceMonitor : public QObject {
    Q_OBJECT

public:
    DeviceMonitor(DFUWorker* worker, const QString& initialStatus, QObject* parent = nullptr);

    QString status() const { return statusText; }
    void setStatus(const QString& text);
    // Exactly one instrument in update mode that can be opened, at the last answer.
    bool instrumentReady() const { return readyInstruments == 1; }
    // That instrument's serial, empty when it has none.
    QString readySerial() const { return readyInstrument.readySerial; }
    QString readyKey() const { return readyInstrument.readyKey; }
    // The instruments on the bus at the last answer, in either mode (instrumentKey).
    QStringList instrumentsAttached() const { return attachedInstruments; }
    // One instrument running its firmware and none in update mode, at the last answer.
    bool runningInstrumentFound() const { return runningInstrumentSeen; }

    // Queues one device check now, unless the polling is paused.
    void checkNow();
    void pause();
    void resume();
    // The switch's detach is on its way: the running instrument is gone from the status
    // until it comes back in update mode, or the grace period ends.
    void switchStarted(const QString& text);
    void switchFailed(const QString& text);

signals:
    void statusChanged();
    // A check's answer has been taken in.
    void checked();

private:
    void takeAnswer(const DeviceCheckResult& result);

    DFUWorker* const worker;
    QTimer* const pollTimer;
    QString statusText;
    bool paused = false;
    int readyInstruments = 0;
    struct {
        QString readySerial;
        QString readyKey;
    } readyInstrument;
    QStringList attachedInstruments;
    bool runningInstrumentSeen = false;
    int switchChecksLeft = 0;
    bool shortDotsNext = false;
};
