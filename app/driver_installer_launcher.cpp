/*
 * Starts the driver installer from the application's own directory, which also becomes its working
 * directory, and returns false when the file is absent or cannot be started.
 */
#include "driver_installer_launcher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

DriverInstallerLauncher::DriverInstallerLauncher(QObject* parent) : QObject(parent) {}

bool DriverInstallerLauncher::launch()
{
    const QString installer = QCoreApplication::applicationDirPath() + QStringLiteral("/KorvelinDfuDriverInstaller.exe");
    if (!QFileInfo::exists(installer))
        return false;
    return QProcess::startDetached(installer, {}, QCoreApplication::applicationDirPath());
}
