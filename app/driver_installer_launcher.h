#pragma once

#include <QObject>

// Starts the USB driver installer that ships beside the executable.
class DriverInstallerLauncher : public QObject {
    Q_OBJECT

public:
    explicit DriverInstallerLauncher(QObject* parent = nullptr);

    // True when the installer was started; it runs on its own, unwatched.
    Q_INVOKABLE bool launch();
};
