#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariantList>

#include "service_record.h"

class DFUUpdater;

// The technicians' bench: with it on, every instrument that arrives is updated with the
// accepted file, one at a time, each after the last has left; a failure stops it until
// the technician continues. It also keeps the service record, a row for every result,
// with the bench on or not.
class BenchMode : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool on READ isOn NOTIFY stateChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString instruction READ instruction NOTIFY stateChanged)
    Q_PROPERTY(QString tally READ tally NOTIFY resultsChanged)
    Q_PROPERTY(QVariantList instruments READ instruments NOTIFY resultsChanged)
    Q_PROPERTY(QString recordError READ recordError NOTIFY recordChanged)
    Q_PROPERTY(QString saveMessage READ saveMessage NOTIFY recordChanged)

public:
    // Off; waiting for the next instrument; updating one; waiting for the updated one to
    // leave; stopped at a failure until Continue.
    enum State { Off, Waiting, Updating, Departing, Stopped };
    Q_ENUM(State)

    // The record's file: service-record.csv in the user's data folder unless given.
    explicit BenchMode(DFUUpdater* updater, const QString& recordPath = defaultRecordPath(),
                       QObject* parent = nullptr);

    static QString defaultRecordPath();

    bool isOn() const { return current != Off; }
    State state() const { return current; }
    QString instruction() const;
    // "7 updated · 2 already up to date · 1 failed", of the bench's results.
    QString tally() const;
    // The bench's instruments, newest first: serial, time, result, pages.
    QVariantList instruments() const { return shownInstruments; }
    QString recordError() const { return record.error(); }
    QString saveMessage() const { return lastSaveMessage; }
    const ServiceRecord& serviceRecord() const { return record; }

    // On only with an accepted file and no update running; off at any time (a running
    // update ends as usual).
    Q_INVOKABLE void setOn(bool on);
    // After a failure: the bench goes on once the failed instrument has left.
    Q_INVOKABLE void continueBench();
    // Copies the record to the file the dialog names.
    Q_INVOKABLE void saveRecord(const QString& fileUrl);

signals:
    void stateChanged();
    void resultsChanged();
    void recordChanged();

private:
    // What the record needs of an update, taken when it starts.
    struct RunningUpdate {
        QString serial;
        QString instrument;  // instrumentKey, to see it leave
        QString firmwareName;
        QString firmwareSha256;
        QElapsedTimer clock;
        bool startedByBench = false;
    };

    void updateStarted();
    void updateFinished(int status);
    void nextStep();
    void setState(State next);

    DFUUpdater* const updater;
    ServiceRecord record;
    State current = Off;
    RunningUpdate running;
    bool switchAsked = false;
    int updated = 0;
    int upToDate = 0;
    int failed = 0;
    QVariantList shownInstruments;
    QString lastSaveMessage;
};
