#pragma once

#include <QString>
#include <QStringList>

// The engine command lines of the controller's actions, argv[0] first.
QStringList deviceCheckArguments(bool quiet);
// With a backup path, the engine saves the whole flash there before its first erase.
QStringList updateArguments(const QString& localFilePath, bool eraseAllMemory, const QString& backupPath = {});
// Writes a backup of the whole flash back, after saving the flash as it is now.
QStringList restoreArguments(const QString& backupImagePath, const QString& newBackupPath);
QStringList eraseArguments();
QStringList restartArguments();
// Asks an instrument running its firmware to restart in its boot loader.
QStringList detachArguments();

// The window hands over a file URL; the engine wants a local path. Any file: URL becomes
// one (a host part makes it a network share); other text is taken as a path already.
QString localFilePath(const QString& filePath);
