#include "driver_installer_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

QString installerPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/KorvelinDfuDriverInstaller.exe");
}

}  // namespace

DriverInstallerLauncher::DriverInstallerLauncher(QObject* parent) : QObject(parent) {}

bool DriverInstallerLauncher::launch()
{
    if (!installerPresent())
        return false;
    return QProcess::startDetached(installerPath(), {}, QCoreApplication::applicationDirPath());
}

QString DriverInstallerLauncher::installerFolder() const
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

bool DriverInstallerLauncher::installerPresent() const
{
    return QFileInfo::exists(installerPath());
}
