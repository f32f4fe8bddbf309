/*
 * Names, describes, lists and prunes flash backups, but leaves writing the image to the engine.
 * The work has two halves around the engine's run: prepare() checks the folder and picks an unused
 * name, and record() then looks whether an image appeared there, writes its JSON metadata and
 * deletes what expired() picks. Listings start from the .json files, so an image without one is
 * neither shown, counted nor deleted. The store keeps no state but its root path and reads the
 * disk afresh each time.
 */
#include "backup_store.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <algorithm>

#include "firmware_check.h"

namespace {

// The texts' context, declared so that lupdate finds them.
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(BackupStore)
};

constexpr int kept_backups = 5;
const QByteArray success_flag("\xEF\xBE\xAD\xDE", 4);  // 0xDEADBEEF, little-endian
const QString image_suffix = QStringLiteral(".bin");
const QString metadata_suffix = QStringLiteral(".json");

QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Letters, digits, '-' and '_' as they are, every other byte of the UTF-8 text as %XX:
// two serials never share a folder, and no name is one that a file system refuses
// (".", "..", a trailing dot, a Windows device name) or a folder of an instrument
// without a serial.
QString safeName(const QString& text)
{
    // For example "SN 1.2" becomes "SN%201%2E2". A '%' is itself written as %25, so an escape
    // cannot be confused with text that already looked like one.
    QString name;
    for (const char byte : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            name += QLatin1Char(byte);
        else
            name += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    // The two prefixes are matched at the start of the name, the device names only as a whole:
    // "con" is taken, "con1" is not.
    static const QRegularExpression taken(
        QStringLiteral("^(no-serial-|unidentified-|(con|prn|aux|nul|com[1-9]|lpt[1-9])$)"),
        QRegularExpression::CaseInsensitiveOption);
    // Escaping the first character is enough to break the match, and the name stays unique because
    // a letter is never escaped above: "con" becomes "%63on".
    if (name.contains(taken))
        name = QStringLiteral("%%1").arg(name.at(0).unicode(), 2, 16, QLatin1Char('0')).toUpper() + name.mid(1);
    return name;
}

void sortNewestFirst(QList<BackupEntry>& entries)
{
    // The path only settles equal times, so that the order does not hang on how the folder was
    // listed.
    std::sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
        return a.time != b.time ? a.time > b.time : a.imagePath > b.imagePath;
    });
}

QJsonObject metadataOf(const BackupEntry& entry)
{
    return {
        {"image", QFileInfo(entry.imagePath).fileName()},
        {"serial", entry.serial.isEmpty() ? QJsonValue() : QJsonValue(entry.serial)},
        {"time", entry.time.toUTC().toString(Qt::ISODateWithMs)},
        {"programVersion", entry.programVersion},
        {"sha256", entry.sha256},
        {"applicationSha256", entry.applicationSha256},
        {"successFlag", entry.flagPresent},
        {"replacedBy", QJsonObject{{"file", entry.replacedBy}, {"sha256", entry.replacedBySha256}}},
    };
}

}  // namespace

QString backupMetadataPath(const QString& imagePath)
{
    // Cuts as many characters as the suffix has without looking at them, so the path must end in
    // .bin: "x.bin" gives "x.json".
    return imagePath.chopped(image_suffix.size()) + metadata_suffix;
}

QString BackupEntry::metadataPath() const
{
    return backupMetadataPath(imagePath);
}

BackupStore::BackupStore()
    : BackupStore(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/backups"))
{
}

BackupStore::BackupStore(const QString& root) : rootPath(root) {}

QString BackupStore::folderName(const QString& serial, const QString& busPath, const QDateTime& time)
{
    if (!serial.isEmpty())
        return safeName(serial);
    const QString stamp = time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    return busPath.isEmpty() ? QStringLiteral("unidentified-") + stamp
                             : QStringLiteral("no-serial-%1-%2").arg(safeName(busPath), stamp);
}

PendingBackup BackupStore::prepare(const QString& serial, const QString& busPath, const QDateTime& time) const
{
    PendingBackup backup;
    backup.serial = serial;
    backup.time = time.toUTC();
    const QString folder = rootPath + QLatin1Char('/') + folderName(serial, busPath, time);
    const QString shownFolder = QDir::toNativeSeparators(folder);
    if (!QDir().mkpath(folder)) {
        backup.problem = Texts::tr("The backup folder %1 cannot be made.").arg(shownFolder);
        return backup;
    }
    // Tries a real write, since a folder that exists may still refuse one. flush() brings out an
    // error that buffering would hide, and the temporary file is deleted when prepare() returns.
    QTemporaryFile probe(folder + QStringLiteral("/.probe-XXXXXX"));
    if (!probe.open() || probe.write("probe") != 5 || !probe.flush()) {
        backup.problem = Texts::tr("The backup folder %1 cannot be written: %2").arg(shownFolder, probe.errorString());
        return backup;
    }
    probe.close();
    // The engine stages the image beside its final name, and the metadata follows.
    const qint64 needed = 2 * flash_image_size;
    const QStorageInfo storage(folder);
    // Two images of 524288 bytes make 1048576. When the volume cannot be queried, the check is
    // skipped rather than the backup refused.
    if (storage.isValid() && storage.bytesAvailable() < needed) {
        backup.problem = Texts::tr("The backup folder %1 has no room for a backup: %2 bytes are free, %3 are needed.")
                             .arg(shownFolder)
                             .arg(storage.bytesAvailable())
                             .arg(needed);
        return backup;
    }
    const QString base = folder + QStringLiteral("/backup-") +
                         backup.time.toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    // Either file of the pair blocks a name, so a metadata file left alone is not attached to a
    // new image. The second backup of one millisecond gets -2, the third -3.
    QString name = base;
    for (int next = 2; QFile::exists(name + image_suffix) || QFile::exists(name + metadata_suffix); ++next)
        name = base + QStringLiteral("-%1").arg(next);
    backup.imagePath = name + image_suffix;
    return backup;
}

// An empty return means no problem, not that a backup exists: it is also the answer for a backup
// that was not ready and for an image that was never written. Older images are removed before
// their metadata, so one that cannot be deleted stays listed and is tried again next time.
QString BackupStore::record(const PendingBackup& backup, const QString& replacedBy,
                            const QString& replacedBySha256) const
{
    QFile image(backup.imagePath);
    if (!backup.ready())
        return {};
    if (!image.exists()) {
        // Nothing changed, so nothing was saved; a folder made for this backup alone goes.
        QDir().rmdir(QFileInfo(backup.imagePath).path());
        return {};
    }
    if (!image.open(QIODevice::ReadOnly))
        return Texts::tr("The backup %1 was taken, but it cannot be read: %2")
            .arg(QDir::toNativeSeparators(backup.imagePath), image.errorString());
    BackupEntry entry = describe(image.readAll());
    image.close();
    entry.imagePath = backup.imagePath;
    entry.serial = backup.serial;
    entry.time = backup.time;
    entry.programVersion = QCoreApplication::applicationVersion();
    entry.replacedBy = replacedBy;
    entry.replacedBySha256 = replacedBySha256;

    // QSaveFile writes to a temporary file and renames it on commit(), so a failed or interrupted
    // write leaves no half description that a listing could pick up.
    QSaveFile metadata(entry.metadataPath());
    const QByteArray text = QJsonDocument(metadataOf(entry)).toJson();
    if (!metadata.open(QIODevice::WriteOnly) || metadata.write(text) != text.size() || !metadata.commit())
        return Texts::tr("The backup %1 was taken, but its description could not be written, so no older backup "
                         "was deleted: %2")
            .arg(QDir::toNativeSeparators(entry.imagePath), metadata.errorString());

    // Only now that the new backup is whole may older ones go.
    for (const BackupEntry& old : expired(entriesIn(QFileInfo(entry.imagePath).path())))
        if (QFile::remove(old.imagePath))
            QFile::remove(old.metadataPath());
    return {};
}

QList<BackupEntry> BackupStore::entries() const
{
    QList<BackupEntry> all;
    const QDir root(rootPath);
    for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        all += entriesIn(root.filePath(folder));
    sortNewestFirst(all);
    return all;
}

QList<BackupEntry> BackupStore::entriesIn(const QString& folder) const
{
    QList<BackupEntry> found;
    const QDir directory(folder);
    for (const QString& name : directory.entryList({QStringLiteral("*") + metadata_suffix}, QDir::Files)) {
        QFile file(directory.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Text that is not a JSON object gives an empty one, whose missing time then makes the
        // entry be skipped below.
        const QJsonObject metadata = QJsonDocument::fromJson(file.readAll()).object();
        BackupEntry entry;
        // The image is found by the metadata file's own name, not by the "image" value inside it.
        entry.imagePath = directory.filePath(name.chopped(metadata_suffix.size()) + image_suffix);
        entry.time = QDateTime::fromString(metadata.value("time").toString(), Qt::ISODateWithMs);
        if (!entry.time.isValid() || !QFile::exists(entry.imagePath))
            continue;
        entry.serial = metadata.value("serial").toString();
        entry.programVersion = metadata.value("programVersion").toString();
        entry.sha256 = metadata.value("sha256").toString();
        entry.applicationSha256 = metadata.value("applicationSha256").toString();
        entry.flagPresent = metadata.value("successFlag").toBool();
        const QJsonObject replacedBy = metadata.value("replacedBy").toObject();
        entry.replacedBy = replacedBy.value("file").toString();
        entry.replacedBySha256 = replacedBy.value("sha256").toString();
        found << entry;
    }
    sortNewestFirst(found);
    return found;
}

QList<BackupEntry> BackupStore::expired(const QList<BackupEntry>& newestFirst)
{
    // The newest backup with the flag is kept at any age: of seven entries where only index 6 has
    // it, index 5 alone is deleted. When none has it, the iterator is end() and everything past
    // the first five goes.
    const auto newestComplete = std::find_if(newestFirst.begin(), newestFirst.end(),
                                             [](const BackupEntry& entry) { return entry.flagPresent; });
    QList<BackupEntry> gone;
    for (qsizetype index = kept_backups; index < newestFirst.size(); ++index)
        if (newestFirst.begin() + index != newestComplete)
            gone << newestFirst.at(index);
    return gone;
}

BackupEntry BackupStore::describe(const QByteArray& image)
{
    BackupEntry entry;
    entry.sha256 = sha256Of(image);
    entry.applicationSha256 = sha256Of(image.left(application_area_size));
    // mid() past the end gives fewer bytes or none, so an image too short to reach the flag counts
    // as without it.
    entry.flagPresent = image.mid(application_area_size, success_flag.size()) == success_flag;
    return entry;
}
