#pragma once

#include <QByteArray>
#include <QObject>

#include "engine_call.h"

class DFUUpdater;

// One firmware update: the engine run, on the thread the worker was moved to. It writes
// the image it is given, through a private copy that lasts as long as the run. The
// run's progress goes to progressReceiver when one is given.
class DFUWorker : public QObject {
    Q_OBJECT

public:
    DFUWorker(const QByteArray& image, bool eraseAllMemory, DFUUpdater* progressReceiver = nullptr,
              QObject* parent = nullptr);

    // The whole run: its error text and output as well as the status. Read it once the
    // worker's thread has ended.
    const EngineRun& outcome() const { return lastRun; }

signals:
    void firmwareUpdateCompleted(int result);

public slots:
    void run();

private:
    const QByteArray image;
    const bool eraseAllMemory;
    DFUUpdater* const progressReceiver;
    EngineRun lastRun;
};
