#pragma once

#include <QObject>
#include <QString>

// Starts the USB driver installer that ships beside the executable. It binds WinUSB to
// the boot loader (0483:df11) and to the running instrument's DFU runtime interface
// (0483:5740, interface 1), the two devices the window opens.
class DriverInstallerLauncher : public QObject {
    Q_OBJECT
    // Where the installer is looked for, in the system's own spelling, for the window's
    // message when it is not there.
    Q_PROPERTY(QString installerFolder READ installerFolder CONSTANT)
    // Whether the installer is there now: after a launch that failed, it tells a missing
    // file from a start that the system refused.
    Q_PROPERTY(bool installerPresent READ installerPresent)

public:
    explicit DriverInstallerLauncher(QObject* parent = nullptr);

    // True when the installer was started; it runs on its own, unwatched.
    Q_INVOKABLE bool launch();

    QString installerFolder() const;
    bool installerPresent() const;
};
