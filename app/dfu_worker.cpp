#include "dfu_worker.h"

#include <QDebug>

DFUWorker::DFUWorker(const QString& path, const QStringList& engineArguments, QObject* parent)
    : QObject(parent), filePath(path), arguments(engineArguments)
{
}

void DFUWorker::run()
{
    qDebug() << "Running dfumain_with_file in a separate thread...";
    lastRun = runEngine(arguments, &filePath);
    emit firmwareUpdateCompleted(lastRun.status);
}
