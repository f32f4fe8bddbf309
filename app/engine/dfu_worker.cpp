#include "dfu_worker.h"

#include <QDebug>

#include "engine_arguments.h"
#include "private_firmware_copy.h"

namespace {

// The status of a copy that cannot be made, as the engine would give it for an output
// file it cannot create (EX_CANTCREAT).
constexpr int copy_not_made_status = 73;

// The controller takes the results on its own thread.
void registerResultTypes()
{
    qRegisterMetaType<EngineRun>();
    qRegisterMetaType<EngineProgress>();
    qRegisterMetaType<DeviceCheckResult>();
}

}  // namespace

DFUWorker::DFUWorker(QObject* parent) : QObject(parent)
{
    registerResultTypes();
}

DFUWorker::DFUWorker(const QByteArray& firmware, bool eraseAll, QObject* parent)
    : QObject(parent), image(firmware), eraseAllMemory(eraseAll)
{
    registerResultTypes();
}

void DFUWorker::run()
{
    qDebug() << "Running dfumain_with_file in a separate thread...";
    const EngineRun updateRun = runWithImage(
        [this](const QString& path) { return updateArguments(path, eraseAllMemory, backupPath); });
    lastRun = updateRun;
    emit runEnded(Update, updateRun);
    emit firmwareUpdateCompleted(updateRun.status);
}

EngineRun DFUWorker::runWithImage(const std::function<QStringList(const QString& imagePath)>& arguments)
{
    EngineRun imageRun;
    {
        // The copy goes before the result is told, so that nothing of it outlives the run.
        const PrivateFirmwareCopy copy(image);
        if (copy.made()) {
            const QString path = copy.path();
            const EngineCallbacks callbacks{
                [this](const EngineProgress& report) { emit progressReported(report); },
                [this](quint64 pages, quint64 rewritten) {
                    emit pagesCounted(static_cast<int>(pages), static_cast<int>(rewritten));
                },
                [this](quint32 grantedMs) { emit waitGranted(grantedMs); }};
            imageRun = runEngine(arguments(path), &path, callbacks);
        } else {
            imageRun.status = copy_not_made_status;
            imageRun.error = copy.error();
            imageRun.cause = copy.error();
            imageRun.failureKind = FailureKind::other;
            imageRun.output = copy.error() + QLatin1Char('\n');
        }
    }
    return imageRun;
}

void DFUWorker::update(const QByteArray& firmware, bool eraseAll, const QString& backup)
{
    image = firmware;
    eraseAllMemory = eraseAll;
    backupPath = backup;
    run();
    image.clear();
    backupPath.clear();
}

void DFUWorker::restore(const QByteArray& backupImage, const QString& newBackupPath)
{
    image = backupImage;
    const EngineRun restoreRun =
        runWithImage([&newBackupPath](const QString& path) { return restoreArguments(path, newBackupPath); });
    image.clear();
    lastRun = restoreRun;
    emit runEnded(Restore, restoreRun);
}

void DFUWorker::checkDevices(bool quiet)
{
    emit devicesChecked(runDeviceCheck(quiet));
}

void DFUWorker::erase()
{
    emit runEnded(Erase, runEngine(eraseArguments()));
}

void DFUWorker::restart()
{
    emit runEnded(Restart, runEngine(restartArguments()));
}

void DFUWorker::switchToUpdateMode()
{
    emit runEnded(SwitchToUpdateMode, runEngine(detachArguments()));
}
