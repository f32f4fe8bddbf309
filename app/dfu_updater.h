#pragma once

#include <QObject>
#include <QString>

class QThread;
class QTimer;
class DFUWorker;

// Drives the engine for the window: polls for the boot loader once a second, runs an
// update on a worker thread and turns the engine's results into status texts.
class DFUUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString deviceStatus READ deviceStatus NOTIFY deviceStatusChanged)

public:
    explicit DFUUpdater(QObject* parent = nullptr);
    ~DFUUpdater() override;

    QString deviceStatus() const;
    void setDeviceStatus(const QString& text);

    Q_INVOKABLE void updateFirmware(QString filePath, bool eraseAllMemory);
    Q_INVOKABLE void restartDevice();
    Q_INVOKABLE void checkForDevice();
    Q_INVOKABLE void eraseAllMemory();

signals:
    void deviceStatusChanged();
    void progressUpdated(QString desc, qulonglong progress, qulonglong bytes);

private:
    void finishUpdate(int result);
    void announceStatus(const QString& text);

    QString status;
    QTimer* pollTimer;
    QThread* updateThread = nullptr;
    DFUWorker* updateWorker = nullptr;
};
