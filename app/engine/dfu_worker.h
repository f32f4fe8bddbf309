#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <functional>

#include "device_listing.h"
#include "engine_call.h"

// Every engine run of the window, one at a time on the thread the worker was moved to:
// the jobs are its slots, called queued from the controller's thread, and each result
// comes back as a signal. An update writes the image it is given, through a private
// copy that lasts as long as the run.
class DFUWorker : public QObject {
    Q_OBJECT

public:
    enum Job { Update, Erase, Restart, SwitchToUpdateMode, Restore };
    Q_ENUM(Job)

    explicit DFUWorker(QObject* parent = nullptr);
    // A worker whose run() writes the image.
    DFUWorker(const QByteArray& image, bool eraseAllMemory, QObject* parent = nullptr);

    // The last update's whole run: its error text and output as well as the status.
    const EngineRun& outcome() const { return lastRun; }

signals:
    void progressReported(const EngineProgress& report);
    void pagesCounted(int pages, int rewritten);
    // The engine waits this long on the instrument, which said it is still at work.
    void waitGranted(quint32 milliseconds);
    void devicesChecked(const DeviceCheckResult& result);
    void runEnded(DFUWorker::Job job, const EngineRun& run);
    void firmwareUpdateCompleted(int result);

public slots:
    // The update with the image given last.
    void run();
    // With a backup path, the engine saves the whole flash there before it erases.
    void update(const QByteArray& image, bool eraseAllMemory, const QString& backupPath = {});
    // Writes a backup's image back, after saving the flash as it is to the new backup path.
    void restore(const QByteArray& backupImage, const QString& newBackupPath);
    void checkDevices(bool quiet);
    void erase();
    void restart();
    // Asks an instrument running its firmware to restart in its boot loader.
    void switchToUpdateMode();

private:
    // One engine run that reads the image from a private copy, whose path the arguments get.
    EngineRun runWithImage(const std::function<QStringList(const QString& imagePath)>& arguments);

    QByteArray image;
    bool eraseAllMemory = false;
    QString backupPath;
    EngineRun lastRun;
};
