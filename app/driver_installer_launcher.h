#pragma once

#include <QObject>

// Starts the USB driver installer that ships beside the executable. It binds WinUSB to
// the boot loader (0483:df11) and to the running instrument's DFU runtime interface
// (0483:5740, interface 1), the two devices the window opens.
class DriverInstallerLauncher : public QObject {
    Q_OBJECT

public:
    explicit DriverInstallerLauncher(QObject* parent = nullptr);

    // True when the installer was started; it runs on its own, unwatched.
    Q_INVOKABLE bool launch();
};
