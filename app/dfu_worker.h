#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "engine_call.h"

// One firmware update: the engine run, on the thread the worker was moved to.
class DFUWorker : public QObject {
    Q_OBJECT

public:
    DFUWorker(const QString& filePath, const QStringList& arguments, QObject* parent = nullptr);

    // The whole run: its error text and output as well as the status. Read it once the
    // worker's thread has ended.
    const EngineRun& outcome() const { return lastRun; }

signals:
    void firmwareUpdateCompleted(int result);

public slots:
    void run();

private:
    const QString filePath;
    const QStringList arguments;
    EngineRun lastRun;
};
