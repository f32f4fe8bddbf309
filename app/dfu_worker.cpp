#include "dfu_worker.h"

#include <QDebug>

#include "engine_call.h"

DFUWorker::DFUWorker(const QString& path, const QStringList& engineArguments, QObject* parent)
    : QObject(parent), filePath(path), arguments(engineArguments)
{
}

void DFUWorker::run()
{
    qDebug() << "Running dfumain_with_file in a separate thread...";
    emit firmwareUpdateCompleted(runEngine(arguments, &filePath));
}
