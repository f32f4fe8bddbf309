#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// One firmware update: the engine run, on the thread the worker was moved to.
class DFUWorker : public QObject {
    Q_OBJECT

public:
    DFUWorker(const QString& filePath, const QStringList& arguments, QObject* parent = nullptr);

signals:
    void firmwareUpdateCompleted(int result);

public slots:
    void run();

private:
    const QString filePath;
    const QStringList arguments;
};
