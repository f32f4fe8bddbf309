#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class DFUWorker;
class QTimer;
struct DeviceCheckResult;

// Looks for the instrument for the window: a device check on the engine worker a second
// after the last one's answer, the status line that the answers give and a line under it
// that names the instruments found or says how to connect one. An update
// pauses the polling; a switch to update mode gives the instrument a grace period of
// checks to come back as its boot loader before the status says it is gone.
class DeviceMonitor : public QObject {
    Q_OBJECT

public:
    DeviceMonitor(DFUWorker* worker, const QString& initialStatus, QObject* parent = nullptr);

    QString status() const { return statusText; }
    void setStatus(const QString& text);
    // The status line of the last answer, whatever was set since.
    QString answerStatus() const { return answerText; }
    // The instruments of the last answer by name and serial, one a line, or how to
    // connect one when there is none; empty when the status line says it all.
    QString guidance() const { return guidanceText; }
    // Exactly one instrument, in update mode and able to be opened, at the last answer: an
    // update matches every instrument attached, in either mode, and refuses two.
    bool instrumentReady() const { return readyInstruments == 1 && !otherInstrumentSeen; }
    // The one instrument in update mode at the last answer: its serial number (empty when
    // it reports none), its bus path and its instrumentKey.
    QString readySerial() const { return readyInstrument.serial; }
    QString readyPath() const { return readyInstrument.path; }
    QString readyKey() const { return readyInstrument.key; }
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
    void setAnswer(const QString& text, const QString& guidance);

    DFUWorker* const worker;
    QTimer* const pollTimer;
    QString statusText;
    QString answerText;
    QString guidanceText;
    bool paused = false;
    int readyInstruments = 0;
    bool otherInstrumentSeen = false;
    struct {
        QString serial;
        QString path;
        QString key;
    } readyInstrument;
    QStringList attachedInstruments;
    bool runningInstrumentSeen = false;
    int switchChecksLeft = 0;
    bool shortDotsNext = false;
};
