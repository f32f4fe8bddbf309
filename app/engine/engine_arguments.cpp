#include "engine_arguments.h"

#include <QUrl>

namespace {

const QString command_name = QStringLiteral("vornix");
// The instrument as it runs its firmware, then as its boot loader. Every run names both:
// a lone pair would filter only running devices, and a different DFU device plugged in
// after the check could be the one written.
const QString instrument_ids = QStringLiteral("0483:5740,0483:df11");

}  // namespace

QStringList deviceCheckArguments(bool quiet)
{
    QStringList arguments{command_name, "-d", instrument_ids, "-l"};
    if (quiet)
        arguments << "-q";
    return arguments;
}

QStringList updateArguments(const QString& localFilePath, bool eraseAllMemory, const QString& backupPath)
{
    // Without the erase-all choice, only the pages that differ from the file are rewritten.
    const QString target = eraseAllMemory ? QStringLiteral("0x08000000:492000:mass-erase:force:verify")
                                          : QStringLiteral("0x08000000:492000:reverse-erase:verify:changed-only");
    QStringList arguments{command_name, "-a", "0", "-d", instrument_ids, "--dfuse-address", target};
    if (!backupPath.isEmpty())
        arguments << "--backup" << backupPath;
    return arguments << "-D" << localFilePath;
}

QStringList restoreArguments(const QString& backupImagePath, const QString& newBackupPath)
{
    return {command_name, "-d", instrument_ids, "-a", "0", "--restore", "--backup", newBackupPath, "-D", backupImagePath};
}

QStringList eraseArguments()
{
    return {command_name, "-a", "0", "-d", instrument_ids, "--dfuse-address", "0x08000000:mass-erase:force"};
}

QStringList restartArguments()
{
    return {command_name, "-a", "0", "-d", instrument_ids, "--dfuse-address", "0x08000000", "-L"};
}

QStringList detachArguments()
{
    return {command_name, "-d", instrument_ids, "-e"};
}

QString localFilePath(const QString& filePath)
{
    const QUrl url(filePath, QUrl::TolerantMode);
    return url.isLocalFile() ? url.toLocalFile() : filePath;
}
