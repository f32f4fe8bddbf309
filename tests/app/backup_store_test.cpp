// The backup store alone, in a temporary folder: which backups the retention keeps,
// the folder names, and that nothing old goes before a new backup is complete.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "backup_store.h"
#include "firmware_check.h"

namespace {

const QDateTime first_backup_time(QDate(2027, 1, 2), QTime(9, 0), Qt::UTC);

// A whole flash: a firmware with or without its success flag, settings above the flag
// page; the seed makes each one different.
QByteArray flashImage(bool flag, char seed)
{
    QByteArray flash(flash_image_size, '\xFF');
    for (int index = 0; index < 4096; ++index)
        flash[index] = static_cast<char>(seed + index);
    if (flag)
        flash.replace(application_area_size, 4, QByteArray("\xEF\xBE\xAD\xDE", 4));
    flash.replace(application_area_size + 2048, 6, QByteArray("config"));
    return flash;
}

void writeImage(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// One backup a second, oldest first: C with the success flag, i without.
void takeBackups(const BackupStore& store, const QString& serial, const QString& taken)
{
    for (int index = 0; index < taken.size(); ++index) {
        const PendingBackup backup = store.prepare(serial, "1-2", first_backup_time.addSecs(index));
        QVERIFY2(backup.ready(), qPrintable(backup.problem));
        writeImage(backup.imagePath, flashImage(taken[index] == 'C', char(index)));
        QCOMPARE(store.record(backup, "firmware.bin", "ab"), QString());
    }
}

}  // namespace

class BackupStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationVersion("1.2.3"); }

    // Backups taken one after another, oldest first: C with the success flag, i without.
    // Left are the last five and the newest complete one, as the indices of their taking.
    void retention_data()
    {
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QList<int>>("kept");
        QTest::newRow("fewer than five") << "CiC" << QList<int>{0, 1, 2};
        QTest::newRow("five") << "CCCCC" << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("six: the oldest goes") << "CCCCCC" << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("the only complete one, older than five incomplete ones") << "Ciiiiii"
                                                                                << QList<int>{0, 2, 3, 4, 5, 6};
        QTest::newRow("of two complete ones the newer stays") << "CCiiiiii" << QList<int>{1, 3, 4, 5, 6, 7};
        QTest::newRow("a complete one among the last five") << "CiiCiiii" << QList<int>{3, 4, 5, 6, 7};
        QTest::newRow("none complete") << "iiiiiii" << QList<int>{2, 3, 4, 5, 6};
    }

    void retention()
    {
        QFETCH(QString, taken);
        QTemporaryDir root;
        const BackupStore store(root.path());
        // Another instrument's backup is never counted with these.
        const PendingBackup other = store.prepare("TS0002", "1-3", first_backup_time);
        writeImage(other.imagePath, flashImage(false, 99));
        QCOMPARE(store.record(other, "firmware.bin", "00"), QString());

        takeBackups(store, "TS0001", taken);

        QList<int> kept;
        bool otherKept = false;
        for (const BackupEntry& entry : store.entries()) {
            QVERIFY(QFile::exists(entry.metadataPath()));
            if (entry.serial == "TS0002")
                otherKept = true;
            else
                kept.prepend(int(first_backup_time.secsTo(entry.time)));
        }
        QTEST(kept, "kept");
        QVERIFY(otherKept);
        QCOMPARE(QDir(root.filePath("TS0001")).entryList({"*.bin"}).size(), kept.size());
    }

    // One folder per serial, and two instruments never share one: other serials, or one
    // without a serial, never meet in a folder, and no name is one a file system refuses.
    void folderNames_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("busPath");
        QTest::addColumn<QString>("folder");
        QTest::newRow("the instrument's serial") << "3478396B3532" << "1-2" << "3478396B3532";
        QTest::newRow("characters a file name cannot hold") << "A/B:C*D é" << "1-2" << "A%2FB%3AC%2AD%20%C3%A9";
        QTest::newRow("a percent sign") << "A%2F" << "1-2" << "A%252F";
        QTest::newRow("dots") << ".." << "1-2" << "%2E%2E";
        QTest::newRow("a Windows device name") << "con" << "1-2" << "%63on";
        QTest::newRow("like the folder of an instrument without a serial") << "no-serial-1" << "1-2" << "%6Eo-serial-1";
        QTest::newRow("no serial") << "" << "1-2.3" << "no-serial-1-2%2E3-20270102T090000Z";
        QTest::newRow("not identified") << "" << "" << "unidentified-20270102T090000Z";
    }

    void folderNames()
    {
        QFETCH(QString, serial);
        QFETCH(QString, busPath);
        QTEST(BackupStore::folderName(serial, busPath, first_backup_time), "folder");
    }

    // The metadata file: serial, time, version, both digests, the flag, what replaced it.
    void metadata()
    {
        QTemporaryDir root;
        const BackupStore store(root.path());
        const PendingBackup backup = store.prepare("TS0001", "1-2", first_backup_time);
        const QByteArray image = flashImage(true, 7);
        writeImage(backup.imagePath, image);
        QCOMPARE(store.record(backup, "release.bin", "cafe"), QString());

        QFile file(backupMetadataPath(backup.imagePath));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject metadata = QJsonDocument::fromJson(file.readAll()).object();
        const auto sha256 = [](const QByteArray& bytes) {
            return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        };
        QCOMPARE(metadata["image"].toString(), QFileInfo(backup.imagePath).fileName());
        QCOMPARE(metadata["serial"].toString(), QString("TS0001"));
        QCOMPARE(metadata["time"].toString(), QString("2027-01-02T09:00:00.000Z"));
        QCOMPARE(metadata["programVersion"].toString(), QString("1.2.3"));
        QCOMPARE(metadata["sha256"].toString(), sha256(image));
        QCOMPARE(metadata["applicationSha256"].toString(), sha256(image.left(0x7C000)));
        QCOMPARE(metadata["successFlag"].toBool(), true);
        QCOMPARE(metadata["replacedBy"].toObject()["file"].toString(), QString("release.bin"));
        QCOMPARE(metadata["replacedBy"].toObject()["sha256"].toString(), QString("cafe"));
        QCOMPARE(BackupStore::describe(flashImage(false, 7)).flagPresent, false);
    }

    // An instrument without a serial keeps all of its backups: each in a folder of its own.
    void withoutASerialNothingIsDeleted()
    {
        QTemporaryDir root;
        const BackupStore store(root.path());
        takeBackups(store, "", "iiiiiii");
        QCOMPARE(store.entries().size(), 7);
        QCOMPARE(QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 7);
    }

    // A run that made no image (the instrument was up to date) leaves no entry, and a
    // backup whose metadata cannot be written deletes nothing older.
    void nothingGoesBeforeTheNewBackupIsComplete()
    {
        QTemporaryDir root;
        const BackupStore store(root.path());
        takeBackups(store, "TS0001", "CCCCC");
        const PendingBackup unchanged = store.prepare("TS0001", "1-2", first_backup_time.addSecs(10));
        QCOMPARE(store.record(unchanged, "firmware.bin", "ab"), QString());
        QCOMPARE(store.entries().size(), 5);

        const PendingBackup blocked = store.prepare("TS0001", "1-2", first_backup_time.addSecs(11));
        writeImage(blocked.imagePath, flashImage(false, 11));
        // A folder where the metadata file goes: it cannot be written.
        QVERIFY(QDir().mkpath(backupMetadataPath(blocked.imagePath)));
        QVERIFY(store.record(blocked, "firmware.bin", "ab").contains("no older backup was deleted"));
        QCOMPARE(store.entries().size(), 5);
        QVERIFY(QFile::exists(blocked.imagePath));
    }

    // A data folder that cannot take a folder is named before any run.
    void aFolderThatCannotBeMade()
    {
        QTemporaryDir root;
        writeImage(root.filePath("backups"), "not a folder");
        const BackupStore store(root.filePath("backups"));
        const PendingBackup backup = store.prepare("TS0001", "1-2", first_backup_time);
        QVERIFY(!backup.ready());
        QCOMPARE(backup.problem, "The backup folder " + QDir::toNativeSeparators(root.filePath("backups/TS0001")) +
                                     " cannot be made.");
    }
};

QTEST_GUILESS_MAIN(BackupStoreTest)

#include "backup_store_test.moc"
