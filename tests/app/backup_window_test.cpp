// Backups and their restore through the real window, with mouse clicks and key
// presses: the real controller and engine talking to an emulated instrument that runs an
// older firmware with its flag and keeps settings above the flag page.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <unistd.h>

#include "backup_store.h"
#include "bench_qtest_main.h"
#include "bench_requests.h"
#include "firmware_image.h"
#include "usb_bench.h"
#include "window_harness.h"

namespace {

constexpr int update_timeout = 60000;
const QString instrument_serial = QStringLiteral("3478396B3532");  // the emulated boot loader's

// A whole flash holding the firmware and its flag, erased above.
QByteArray flashImage(const QByteArray& firmware)
{
    const QByteArray flash = flashHolding(firmware);
    return flash + QByteArray(flash_image_size - flash.size(), '\xFF');
}

// The whole flash of an instrument in use: an older firmware with its flag, and its
// settings in the pages above the flag page.
QByteArray flashInUse()
{
    QByteArray flash = olderFirmwareFlash();
    flash.append(flash_image_size - flash.size(), '\xFF');
    const QByteArray settings = firmwareImage(4096, 0x5E77165);
    flash.replace(0x7C800, settings.size(), settings);
    return flash;
}

QByteArray flashOf(const emulator::emulated_device& device)
{
    const std::vector<std::uint8_t> flash = device.memory();
    return QByteArray(reinterpret_cast<const char*>(flash.data()), static_cast<qsizetype>(flash.size()));
}

QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool waitUntilEnded(const Window& window)
{
    return QTest::qWaitFor([&] { return window.updateEnded(); }, update_timeout);
}

// A folder in which no file can be made, also for root: immutable where the file system
// allows it, else without write permission. False when neither can be had.
bool makeUnwritable(const QString& folder)
{
    if (geteuid() == 0)
        return QProcess::execute("chattr", {"+i", folder}) == 0;
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
}

void makeWritable(const QString& folder)
{
    if (geteuid() == 0)
        QProcess::execute("chattr", {"-i", folder});
    else
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

class BackupWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        writeFile(fixtures.filePath("in-use.bin"), flashInUse());
        writeFile(fixtures.filePath("firmware.bin"), firmwareImage());
    }

    // The user's data folder is a new one for every test.
    void init()
    {
        dataHome = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", dataHome->path().toLocal8Bit());
        bench = std::make_unique<emulator::usb_bench>("zero");
    }

    void cleanup()
    {
        bench.reset();
        dataHome.reset();
    }

    // Before the update changes anything, the whole flash as it was goes to the
    // instrument's folder with its metadata; an update that finds nothing to change
    // keeps no backup. Restoring that backup from the list, after a page-by-page update
    // as after an erase-all one, brings every byte back: firmware, flag and settings.
    void backupBeforeTheUpdateAndRestore_data()
    {
        QTest::addColumn<bool>("eraseAll");
        QTest::newRow("page by page") << false;
        QTest::newRow("erase all") << true;
    }

    void backupBeforeTheUpdateAndRestore()
    {
        QFETCH(bool, eraseAll);
        emulator::emulated_device& loader = bench->add(instrument().toStdString());
        Window window;
        QVERIFY(window.chooseFile(fixtures.filePath("firmware.bin")));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::FileAccepted, 5000);
        QVERIFY(window.shown("openRestoreButton"));
        start(window, eraseAll);
        QVERIFY(!window.shown("openRestoreButton"));
        QVERIFY(waitUntilEnded(window));
        QVERIFY2(window.phase() == DFUUpdater::Complete, qPrintable(window.text("failureReason")));
        QVERIFY(holdsImageAndFlag(loader.memory(), firmwareImage()));
        QVERIFY(!window.shown("backupNotice"));

        const QStringList images = QDir(instrumentFolder()).entryList({"*.bin"});
        QCOMPARE(images.size(), 1);
        const QString imagePath = instrumentFolder() + "/" + images[0];
        const QByteArray backup = readFile(imagePath);
        QCOMPARE(backup.size(), flash_image_size);
        QVERIFY(backup == flashInUse());
        const QJsonObject metadata = QJsonDocument::fromJson(readFile(backupMetadataPath(imagePath))).object();
        QCOMPARE(metadata["serial"].toString(), instrument_serial);
        const QDateTime taken = QDateTime::fromString(metadata["time"].toString(), Qt::ISODateWithMs);
        QVERIFY(metadata["time"].toString().endsWith("Z"));
        QVERIFY(qAbs(taken.secsTo(QDateTime::currentDateTimeUtc())) < 120);
        QCOMPARE(metadata["programVersion"].toString(), QString(TESSARO_VERSION));
        QCOMPARE(metadata["sha256"].toString(), sha256(flashInUse()));
        QCOMPARE(metadata["applicationSha256"].toString(), sha256(flashInUse().left(0x7C000)));
        QCOMPARE(metadata["successFlag"].toBool(), true);
        QCOMPARE(metadata["replacedBy"].toObject()["file"].toString(), QString("firmware.bin"));
        QCOMPARE(metadata["replacedBy"].toObject()["sha256"].toString(), sha256(firmwareImage()));

        QVERIFY(window.click("updateButton"));
        QCOMPARE(window.phase(), DFUUpdater::FileAccepted);
        if (!eraseAll) {
            // Already up to date: nothing changes, so nothing is saved.
            start(window, false);
            QVERIFY(waitUntilEnded(window));
            QCOMPARE(window.phase(), DFUUpdater::Complete);
            QCOMPARE(window.text("pageCount"), QString("already up to date"));
            QCOMPARE(QDir(instrumentFolder()).entryList({"*.bin"}), images);
            QVERIFY(window.click("updateButton"));
        }

        QVERIFY(window.click("openRestoreButton"));
        QTRY_VERIFY(window.popupShown("restoreDialog"));
        QCOMPARE(window.text("backupRow0"),
                 QLocale().toString(taken.toLocalTime(), QLocale::ShortFormat) + " · firmware " +
                     sha256(flashInUse().left(0x7C000)).left(12) + "… · complete");
        QVERIFY(!window.shown("noBackups"));
        QVERIFY(window.click("backupRow0"));
        QVERIFY(window.click("restoreButton"));
        QTRY_VERIFY(!window.popupShown("restoreDialog"));
        QCOMPARE(window.phase(), DFUUpdater::Updating);
        QCOMPARE(window.status(), QString("Restoring the backup..."));
        QVERIFY(waitUntilEnded(window));
        QVERIFY2(window.phase() == DFUUpdater::Complete, qPrintable(window.text("failureReason")));
        QCOMPARE(window.status(), QString("Restore complete! Please power cycle your device."));
        QVERIFY(flashOf(loader) == flashInUse());
        // The restore saved the flash it replaced: the update's firmware.
        QCOMPARE(QDir(instrumentFolder()).entryList({"*.bin"}).size(), 2);
    }

    // A backup folder that takes no file stops the update before the engine runs, with
    // the reason and what to do; nothing reaches the instrument. Made writable, Try again
    // updates it.
    void unwritableBackupFolderStopsTheUpdate()
    {
        emulator::emulated_device& loader = bench->add(instrument().toStdString());
        QVERIFY(QDir().mkpath(instrumentFolder()));
        if (!makeUnwritable(instrumentFolder()))
            QSKIP("This file system cannot make a folder unwritable for this user");
        const auto writableAgain = qScopeGuard([this] { makeWritable(instrumentFolder()); });
        Window window;
        QVERIFY(window.chooseFile(fixtures.filePath("firmware.bin")));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::FileAccepted, 5000);
        QVERIFY(window.click("updateButton"));
        QCOMPARE(window.phase(), DFUUpdater::Failed);
        QVERIFY2(window.text("failureReason").startsWith("The backup folder " + QDir::toNativeSeparators(instrumentFolder()) +
                                                         " cannot be written: "),
                 qPrintable(window.text("failureReason")));
        QCOMPARE(window.text("failureAdvice"), QString("Nothing was written: the instrument is unchanged. Make room in "
                                                       "the backup folder or make it writable, then press Try again."));
        QTest::qWait(1500);
        QCOMPARE(requestsBeyondChecks(loader), QStringList());
        QVERIFY(flashOf(loader) == flashInUse());

        makeWritable(instrumentFolder());
        QVERIFY(window.click("updateButton"));
        QVERIFY(waitUntilEnded(window));
        QVERIFY2(window.phase() == DFUUpdater::Complete, qPrintable(window.text("failureReason")));
        QVERIFY(readFile(instrumentFolder() + "/" + QDir(instrumentFolder()).entryList({"*.bin"}).value(0)) ==
                flashInUse());
    }

    // The list puts the attached instrument's backups first. One of another instrument
    // asks first: Return answers with the default, Cancel, and nothing is sent; Restore
    // anyway writes it.
    void backupOfAnotherInstrumentAsksFirst()
    {
        const QByteArray otherImage = flashImage(firmwareImage(100000, 0xD1FFE4));
        const BackupStore store(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/backups");
        const PendingBackup other = store.prepare("TS0999", "1-4", QDateTime::currentDateTimeUtc().addDays(-1));
        writeFile(other.imagePath, otherImage);
        QCOMPARE(store.record(other, "other.bin", "00"), QString());
        const PendingBackup own = store.prepare(instrument_serial, "1-2", QDateTime::currentDateTimeUtc().addDays(-2));
        writeFile(own.imagePath, flashInUse());
        QCOMPARE(store.record(own, "older.bin", "00"), QString());

        emulator::emulated_device& loader = bench->add(instrument().toStdString());
        Window window;
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::InstrumentReady, 5000);
        QVERIFY(window.click("openRestoreButton"));
        QTRY_VERIFY(window.popupShown("restoreDialog"));
        QVERIFY(!window.text("backupRow0").contains("instrument"));
        QVERIFY2(window.text("backupRow1").endsWith(" · complete · instrument TS0999"), qPrintable(window.text("backupRow1")));
        QVERIFY(window.click("backupRow1"));
        QVERIFY(window.click("restoreButton"));
        QTRY_VERIFY(window.popupShown("otherInstrumentQuestion"));
        QCOMPARE(window.text("otherInstrumentText"),
                 "This backup was taken from instrument TS0999, but the attached instrument is " + instrument_serial +
                     ". Restore it anyway? Its firmware and settings replace the attached instrument's.");
        window.pressKey(Qt::Key_Return);
        QTRY_VERIFY(!window.popupShown("otherInstrumentQuestion"));
        QVERIFY(window.popupShown("restoreDialog"));
        QTest::qWait(1500);
        QVERIFY(!window.updater.updateRunning());
        QCOMPARE(requestsBeyondChecks(loader), QStringList());

        QVERIFY(window.click("restoreButton"));
        QTRY_VERIFY(window.popupShown("otherInstrumentQuestion"));
        QVERIFY(window.click("otherRestoreButton"));
        QTRY_VERIFY(!window.popupShown("restoreDialog"));
        QVERIFY(waitUntilEnded(window));
        QVERIFY2(window.phase() == DFUUpdater::Complete, qPrintable(window.text("failureReason")));
        QVERIFY(flashOf(loader) == otherImage);
    }

    // A restore that fails says so as a restore, and Try again offers the list again
    // rather than an update of the chosen file.
    void failedRestoreOffersTheListAgain()
    {
        const BackupStore store(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/backups");
        const PendingBackup own = store.prepare(instrument_serial, "1-2", QDateTime::currentDateTimeUtc().addDays(-1));
        writeFile(own.imagePath, flashImage(firmwareImage(100000, 0xD1FFE4)));
        QCOMPARE(store.record(own, "older.bin", "00"), QString());

        bench->add((instrument() + ",fault=status=10@write#3").toStdString());
        Window window;
        QVERIFY(window.chooseFile(fixtures.filePath("firmware.bin")));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::FileAccepted, 5000);
        QVERIFY(window.click("openRestoreButton"));
        QTRY_VERIFY(window.popupShown("restoreDialog"));
        QVERIFY(window.click("restoreButton"));
        QVERIFY(waitUntilEnded(window));
        QCOMPARE(window.phase(), DFUUpdater::Failed);
        QVERIFY2(window.text("failureHeadline").startsWith("Restoring the backup failed with error code: "),
                 qPrintable(window.text("failureHeadline")));
        QCOMPARE(window.button(), QString("Try again"));
        QVERIFY(window.click("updateButton"));
        QTRY_VERIFY(window.popupShown("restoreDialog"));
        QVERIFY(!window.updater.updateRunning());
    }

private:
    static void start(Window& window, bool eraseAll)
    {
        if (eraseAll) {
            if (!window.item("eraseSwitch")->property("checked").toBool())
                QVERIFY(window.click("eraseSwitch"));
            QVERIFY(window.click("updateButton"));
            QTRY_VERIFY(window.popupShown("eraseConfirmation"));
            QVERIFY(window.click("eraseConfirmButton"));
        } else {
            QVERIFY(window.click("updateButton"));
        }
        QCOMPARE(window.phase(), DFUUpdater::Updating);
    }

    static QString instrumentFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/backups/" + instrument_serial;
    }

    QString instrument() const { return "tessaro,image=" + fixtures.filePath("in-use.bin"); }

    std::unique_ptr<emulator::usb_bench> bench;
    std::unique_ptr<QTemporaryDir> dataHome;
    QTemporaryDir fixtures;
};

BENCH_QTEST_MAIN(BackupWindowTest)

#include "backup_window_test.moc"
