#include "dfu_worker.h"

#include <QDebug>

#include "engine_arguments.h"
#include "private_firmware_copy.h"

namespace {

// The status of a copy that cannot be made, as the engine would give it for an output
// file it cannot create (EX_CANTCREAT).
constexpr int copyNotMadeStatus = 73;

}  // namespace

DFUWorker::DFUWorker(const QByteArray& firmware, bool eraseAll, DFUUpdater* receiver, QObject* parent)
    : QObject(parent), image(firmware), eraseAllMemory(eraseAll), progressReceiver(receiver)
{
}

void DFUWorker::run()
{
    qDebug() << "Running dfumain_with_file in a separate thread...";
    const PrivateFirmwareCopy copy(image);
    if (copy.made()) {
        const QString path = copy.path();
        lastRun = runEngine(updateArguments(path, eraseAllMemory), &path, progressReceiver);
    } else {
        lastRun.status = copyNotMadeStatus;
        lastRun.error = copy.error();
        lastRun.failureKind = engine_failure_kind::other;
        lastRun.output = copy.error() + QLatin1Char('\n');
    }
    emit firmwareUpdateCompleted(lastRun.status);
}
