#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The whole flash as the engine reads it before it changes anything: the application
// area, the page of the success flag right above it (application_area_size from the
// start) and the settings pages above that.
constexpr qint64 flash_image_size = 512 * 1024;

// One backup: the flash image and what its metadata file says of it.
struct BackupEntry {
    QString imagePath;
    QString serial;  // as the instrument reported it; empty when it reported none
    QDateTime time;  // when it was taken, UTC
    QString programVersion;
    QString sha256;             // of the whole image
    QString applicationSha256;  // of the application area, 0x08000000 to 0x0807BFFF
    bool flagPresent = false;   // the image holds a complete firmware
    QString replacedBy;         // the name of the file written over it
    QString replacedBySha256;

    QString metadataPath() const;
};

// The metadata file beside a backup's image.
QString backupMetadataPath(const QString& imagePath);

// A backup the engine is about to write: where, for which instrument, and why it
// cannot be, when it cannot.
struct PendingBackup {
    QString imagePath;
    QString serial;
    QDateTime time;
    QString problem;  // empty when the folder takes a backup

    bool ready() const { return problem.isEmpty() && !imagePath.isEmpty(); }
};

// The backups of every instrument in the user's data folder, one folder per serial
// number. A backup is complete only once its metadata file is written, and only then
// are older ones of its folder deleted: the last five, and always the newest whose
// image holds the success flag.
class BackupStore {
public:
    // The per-user data folder's "backups".
    BackupStore();
    explicit BackupStore(const QString& root);

    QString root() const { return rootPath; }

    // The folder of an instrument: its serial number, made safe for a file name; an
    // instrument without one, or not identified, gets a folder of its own for every
    // backup, since two such instruments cannot be told apart.
    static QString folderName(const QString& serial, const QString& busPath, const QDateTime& time);

    // Makes the instrument's folder, checks that it takes a file and has room for one
    // image, and names the new backup's file (which does not exist yet).
    PendingBackup prepare(const QString& serial, const QString& busPath, const QDateTime& time) const;

    // After the engine's run: when it wrote the image, writes its metadata, then applies
    // the retention to its folder. No image (the run changed nothing) is no backup. The
    // problem, or empty.
    QString record(const PendingBackup& backup, const QString& replacedBy, const QString& replacedBySha256) const;

    // Every complete backup of every instrument, newest first.
    QList<BackupEntry> entries() const;

    // Of one folder's backups, newest first, those that the retention deletes.
    static QList<BackupEntry> expired(const QList<BackupEntry>& newestFirst);

    // What the metadata says of an image.
    static BackupEntry describe(const QByteArray& image);

private:
    QList<BackupEntry> entriesIn(const QString& folder) const;

    QString rootPath;
};
