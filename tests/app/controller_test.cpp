// The controller, the worker, the progress bridge and the launcher, against the
// emulated instrument through the real engine and libusb.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <string>

#include "bench_qtest_main.h"
#include "dfu_updater.h"
#include "dfu_worker.h"
#include "driver_installer_launcher.h"
#include "engine.h"
#include "engine_arguments.h"
#include "engine_progress_bridge.h"
#include "firmware_image.h"
#include "usb_bench.h"

namespace {

std::string engineOutput;

void collectStandardOutput(output_stream stream, const char* text, std::size_t length)
{
    if (stream == output_stream::standard_output)
        engineOutput.append(text, length);
}

// The listing lines of one device check: present without "-q", absent with it.
bool checkListed(DFUUpdater& updater)
{
    engineOutput.clear();
    updater.checkForDevice();
    return engineOutput.find("Found DFU: [0483:df11]") != std::string::npos;
}

QStringList missTexts(DFUUpdater& updater, int checks)
{
    QStringList texts;
    for (int check = 0; check < checks; ++check) {
        QTest::ignoreMessage(QtDebugMsg, "checkForDevice: Not Detected");
        updater.checkForDevice();
        texts << updater.deviceStatus();
    }
    return texts;
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList signatures(const QMetaObject& meta)
{
    QStringList list;
    for (int index = meta.methodOffset(); index < meta.methodCount(); ++index) {
        const QMetaMethod method = meta.method(index);
        const char* kind = method.methodType() == QMetaMethod::Signal ? "signal"
                           : method.methodType() == QMetaMethod::Slot ? "slot"
                                                                     : "method";
        list << QStringLiteral("%1 %2 %3").arg(kind, method.typeName(), method.methodSignature());
    }
    return list;
}

}  // namespace

class ControllerTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        bench = std::make_unique<emulator::usb_bench>("zero");
        set_output_callback(collectStandardOutput);
    }

    void cleanup()
    {
        set_output_callback(nullptr);
        updaterInstance = nullptr;
        bench.reset();
    }

    void metaObjectInterfaces()
    {
        QCOMPARE(signatures(DFUUpdater::staticMetaObject),
                 QStringList({"signal void deviceStatusChanged()",
                              "signal void progressUpdated(QString,qulonglong,qulonglong)",
                              "method void updateFirmware(QString,bool)", "method void restartDevice()",
                              "method void checkForDevice()", "method void eraseAllMemory()"}));
        const QMetaProperty status = DFUUpdater::staticMetaObject.property(
            DFUUpdater::staticMetaObject.indexOfProperty("deviceStatus"));
        QCOMPARE(status.typeName(), "QString");
        QVERIFY(status.isReadable() && status.hasNotifySignal() && !status.isWritable() && !status.isResettable());
        QCOMPARE(signatures(DFUWorker::staticMetaObject),
                 QStringList({"signal void firmwareUpdateCompleted(int)", "slot void run()"}));
        QCOMPARE(signatures(DriverInstallerLauncher::staticMetaObject), QStringList({"method bool launch()"}));
    }

    void argumentLists()
    {
        QCOMPARE(deviceCheckArguments(false), QStringList({"vornix", "-d", "0483:df11", "-l"}));
        QCOMPARE(deviceCheckArguments(true), QStringList({"vornix", "-d", "0483:df11", "-l", "-q"}));
        QCOMPARE(updateArguments("D:/fw/firmware.bin", false),
                 QStringList({"vornix", "-a", "0", "-d", "0483:df11", "--dfuse-address",
                              "0x08000000:492000:reverse-erase:verify", "-D", "D:/fw/firmware.bin"}));
        QCOMPARE(updateArguments("D:/fw/firmware.bin", true),
                 QStringList({"vornix", "-a", "0", "-d", "0483:df11", "--dfuse-address",
                              "0x08000000:492000:mass-erase:force:verify", "-D", "D:/fw/firmware.bin"}));
        QCOMPARE(eraseArguments(), QStringList({"vornix", "-a", "0", "-d", "0483:df11", "--dfuse-address",
                                                "0x08000000:mass-erase:force"}));
        QCOMPARE(restartArguments(), QStringList({"vornix", "-a", "0", "--dfuse-address", "0x08000000", "-L"}));
    }

    void localFilePaths_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("path");
#ifdef Q_OS_WIN
        QTest::newRow("drive URL") << "file:///D:/fw/firmware.bin" << "D:/fw/firmware.bin";
#else
        QTest::newRow("drive URL") << "file:///D:/fw/firmware.bin" << "/D:/fw/firmware.bin";
#endif
        QTest::newRow("unix URL") << "file:///home/ana/fw%20v2/firmware.bin" << "/home/ana/fw v2/firmware.bin";
        QTest::newRow("plain path") << "D:/fw/firmware.bin" << "D:/fw/firmware.bin";
        QTest::newRow("upper-case scheme") << "FILE:///D:/fw/firmware.bin" << "FILE:///D:/fw/firmware.bin";
        QTest::newRow("host part") << "file://server/share/firmware.bin" << "file://server/share/firmware.bin";
    }

    void localFilePaths()
    {
        QFETCH(QString, given);
        QFETCH(QString, path);
        QCOMPARE(localFilePath(given), path);
    }

    void sameStatusNotifiesOnce()
    {
        DFUUpdater updater;
        QSignalSpy changes(&updater, &DFUUpdater::deviceStatusChanged);
        updater.setDeviceStatus("Erasing all memory...");
        updater.setDeviceStatus("Erasing all memory...");
        QCOMPARE(changes.count(), 1);
        QCOMPARE(updater.deviceStatus(), QString("Erasing all memory..."));
    }

    // Absent, appears, stays, disappears, comes back: the texts, the notifications
    // and the "-q" rule (the listing lines show only on a check after a miss).
    void statusOverSeveralChecks()
    {
        DFUUpdater updater;
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Not Detected"));
        QSignalSpy changes(&updater, &DFUUpdater::deviceStatusChanged);

        const QStringList misses = missTexts(updater, 3);
        QCOMPARE(misses[0], misses[2]);
        QCOMPARE(QSet<QString>(misses.begin(), misses.end()),
                 QSet<QString>({"DFU Device: Not Detected...", "DFU Device: Not Detected.."}));
        QCOMPARE(changes.count(), 3);

        emulator::emulated_device& loader = bench->add("tessaro");
        QVERIFY(checkListed(updater));
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Detected"));
        QVERIFY(!checkListed(updater));
        QVERIFY(!checkListed(updater));
        QCOMPARE(changes.count(), 4);

        loader.unplug();
        QVERIFY(missTexts(updater, 1)[0].startsWith("DFU Device: Not Detected.."));
        loader.plug();
        QVERIFY(checkListed(updater));
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Detected"));
        QCOMPARE(changes.count(), 6);
    }

    void firstCheckOneSecondAfterConstruction()
    {
        bench->add("tessaro");
        QElapsedTimer clock;
        clock.start();
        DFUUpdater updater;
        QSignalSpy changes(&updater, &DFUUpdater::deviceStatusChanged);
        QVERIFY(changes.wait(3000));
        QVERIFY(clock.elapsed() >= 900);
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Detected"));
    }

    void deviceThatCannotBeOpenedIsNamedSo()
    {
        bench->add("tessaro,unopenable");
        DFUUpdater updater;
        QTest::ignoreMessage(QtDebugMsg, "checkForDevice: Found but cannot be opened");
        updater.checkForDevice();
        QVERIFY2(updater.deviceStatus().startsWith("DFU Device: Found but cannot be opened."),
                 qPrintable(updater.deviceStatus()));
        QVERIFY(updater.deviceStatus().contains("udev rule"));
    }

    void bridgeReports_data()
    {
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<bool>("nullDescription");
        QTest::addColumn<qulonglong>("done");
        QTest::addColumn<qulonglong>("total");
        QTest::addColumn<QString>("desc");
        QTest::addColumn<qulonglong>("progress");
        QTest::newRow("half") << QByteArray("Download") << false << 2048ull << 4096ull << "Download" << 50ull;
        QTest::newRow("truncated") << QByteArray("Erase page[241]") << false << 1ull << 3ull << "Erase page[241]" << 33ull;
        QTest::newRow("flag") << QByteArray("Success flag written!") << false << 100ull << 100ull
                              << "Success flag written!" << 100ull;
        QTest::newRow("UTF-8") << QByteArray("Schreiben \xc3\xbc") << false << 0ull << 1ull << "Schreiben \u00fc" << 0ull;
        QTest::newRow("null description") << QByteArray() << true << 5ull << 10ull << "" << 50ull;
    }

    void bridgeReports()
    {
        QFETCH(QByteArray, description);
        QFETCH(bool, nullDescription);
        QFETCH(qulonglong, done);
        QFETCH(qulonglong, total);
        DFUUpdater updater;
        updaterInstance = &updater;
        QSignalSpy reports(&updater, &DFUUpdater::progressUpdated);
        engineProgressBridge(nullDescription ? nullptr : description.constData(), done, total);
        QCOMPARE(reports.count(), 0);  // queued: delivered by the event loop
        QVERIFY(reports.wait(1000));
        QTEST(reports[0][0].toString(), "desc");
        QTEST(reports[0][1].toULongLong(), "progress");
        QCOMPARE(reports[0][2].toULongLong(), done);
    }

    void bridgeWithoutControllerPostsNothing()
    {
        DFUUpdater updater;
        QSignalSpy reports(&updater, &DFUUpdater::progressUpdated);
        engineProgressBridge("Download", 1, 2);
        QCoreApplication::processEvents();
        QCOMPARE(reports.count(), 0);
    }

    void controllerGoneClearsTheBridge()
    {
        {
            DFUUpdater updater;
            updaterInstance = &updater;
        }
        QCOMPARE(updaterInstance, nullptr);
        engineProgressBridge("Download", 1, 2);
    }

    // The window refuses to close during an update, but should the controller go
    // anyway, it waits for the engine's run: no progress report or result can reach it
    // afterwards, and the instrument is not left half-written.
    void controllerGoneDuringAnUpdateWaitsForTheEngine()
    {
        QTemporaryDir directory;
        const QByteArray image = firmwareImage();
        const QString path = writeFile(directory.filePath("firmware.bin"), image);
        emulator::emulated_device& loader = bench->add("tessaro");
        auto updater = std::make_unique<DFUUpdater>();
        updaterInstance = updater.get();
        QSignalSpy reports(updater.get(), &DFUUpdater::progressUpdated);
        updater->updateFirmware(path, false);
        QVERIFY(reports.wait(10000));

        updater.reset();
        QCOMPARE(updaterInstance, nullptr);
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
        QCoreApplication::processEvents();
    }

    // A fatal engine error (here: the image cannot be read) no longer ends the process:
    // its status reaches the worker's signal, and the engine's words are kept.
    void workerPassesFailuresOn()
    {
        QTemporaryDir directory;
        const QString missing = directory.filePath("missing.bin");
        DFUWorker worker(missing, updateArguments(missing, false));
        QSignalSpy completed(&worker, &DFUWorker::firmwareUpdateCompleted);
        QTest::ignoreMessage(QtDebugMsg, "Running dfumain_with_file in a separate thread...");
        worker.run();
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed[0][0].toInt(), 66);
        QVERIFY(QString::fromUtf8(engine_last_error()).contains("missing.bin"));
    }

    // A failed update: the status names the result and the engine's words, the polling
    // rests during the run and resumes one second after the result.
    void failedUpdateSetsItsTextThenPollingResumes()
    {
        bench->add("tessaro");
        QTemporaryDir directory;
        DFUUpdater updater;
        updaterInstance = &updater;
        QSignalSpy changes(&updater, &DFUUpdater::deviceStatusChanged);
        QTest::ignoreMessage(QtDebugMsg, "Running dfumain_with_file in a separate thread...");
        updater.updateFirmware(QUrl::fromLocalFile(directory.filePath("missing.bin")).toString(), false);
        QVERIFY(changes.wait(5000));
        QElapsedTimer clock;
        clock.start();
        const QStringList lines = updater.deviceStatus().split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QString("Firmware programming failed with error code: 66"));
        QVERIFY(lines[1].contains("missing.bin"));

        QVERIFY(changes.wait(3000));
        QVERIFY(clock.elapsed() >= 900);
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Detected"));
    }

    // Every progress report comes before the result; no device check runs during the
    // update (the first status change is the result), the next one a second after it.
    void successfulUpdateReportsThenCompletes()
    {
        QTemporaryDir directory;
        const QByteArray image = firmwareImage();
        const QString path = writeFile(directory.filePath("firmware.bin"), image);
        emulator::emulated_device& loader = bench->add("tessaro");
        DFUUpdater updater;
        updaterInstance = &updater;
        QStringList events;
        connect(&updater, &DFUUpdater::progressUpdated, this,
                [&](const QString& desc, qulonglong progress) { events << QStringLiteral("%1 %2").arg(desc).arg(progress); });
        QStringList statuses;
        connect(&updater, &DFUUpdater::deviceStatusChanged, this, [&] {
            events << updater.deviceStatus();
            statuses << updater.deviceStatus();
        });

        updater.updateFirmware(QUrl::fromLocalFile(path).toString(), false);
        QTRY_VERIFY_WITH_TIMEOUT(!statuses.isEmpty(), 60000);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(events.mid(events.size() - 2),
                 QStringList({"Success flag written! 100", "Update success! Please power cycle your device."}));
        QCOMPARE(statuses, QStringList({"Update success! Please power cycle your device."}));
        QVERIFY(holdsImageAndFlag(loader.memory(), image));

        QTRY_COMPARE(events.last(), QString("DFU Device: Detected"));
        QVERIFY(clock.elapsed() >= 900);
    }

    // A retry that fails exactly as the run before still announces its result: the
    // window leaves its updating state on it.
    void sameFailureTwiceIsAnnouncedTwice()
    {
        QTemporaryDir directory;
        const QString missing = QUrl::fromLocalFile(directory.filePath("missing.bin")).toString();
        DFUUpdater updater;
        QSignalSpy changes(&updater, &DFUUpdater::deviceStatusChanged);
        for (int run = 1; run <= 2; ++run) {
            QTest::ignoreMessage(QtDebugMsg, "Running dfumain_with_file in a separate thread...");
            updater.updateFirmware(missing, false);
            QVERIFY(changes.wait(5000));
            QCOMPARE(changes.count(), run);
        }
    }

    void eraseAndRestartOnTheInstrument()
    {
        QTemporaryDir directory;
        emulator::emulated_device& loader =
            bench->add("tessaro,image=" + writeFile(directory.filePath("old.bin"), firmwareImage(4096)).toStdString());
        DFUUpdater updater;
        QSignalSpy changes(&updater, &DFUUpdater::deviceStatusChanged);
        updater.eraseAllMemory();
        QCOMPARE(changes.count(), 2);
        QCOMPARE(updater.deviceStatus(), QString("Memory erase successful! You can now program the device."));
        const std::vector<std::uint8_t> flash = loader.memory();
        QVERIFY(std::all_of(flash.begin(), flash.end(), [](std::uint8_t byte) { return byte == 0xFF; }));

        updater.restartDevice();
        QCOMPARE(updater.deviceStatus(), QString("Device restart successful!"));
        QTRY_VERIFY(!loader.present());
    }

    void eraseWithoutDeviceFails()
    {
        DFUUpdater updater;
        updater.eraseAllMemory();
        QCOMPARE(updater.deviceStatus(), QString("Memory erase failed with error code: 74"));
        updater.restartDevice();
        QCOMPARE(updater.deviceStatus(), QString("Device restart failed with error code: 74"));
    }

    void launcherWithoutInstallerReturnsFalse()
    {
        QVERIFY(!QFile::exists(installerPath()));
        DriverInstallerLauncher launcher;
        QVERIFY(!launcher.launch());
    }

    // A stand-in installer records where it ran and how many arguments it got.
    void launcherStartsTheInstallerDetached()
    {
        QTemporaryDir records;
        QFile installer(installerPath());
        QVERIFY(installer.open(QIODevice::WriteOnly));
        installer.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n%s\\n' \"$PWD\" \"$#\" > '%1'/run.$$\n")
                            .arg(records.path())
                            .toUtf8());
        installer.close();
        installer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto removeInstaller = qScopeGuard([&] { installer.remove(); });

        DriverInstallerLauncher launcher;
        QVERIFY(launcher.launch());
        QVERIFY(launcher.launch());
        QTRY_COMPARE(QDir(records.path()).entryList(QDir::Files).size(), 2);
        for (const QString& name : QDir(records.path()).entryList(QDir::Files))
            QTRY_COMPARE(readText(records.filePath(name)), QCoreApplication::applicationDirPath() + "\n0\n");
    }

private:
    static QString installerPath()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/KorvelinDfuDriverInstaller.exe");
    }

    std::unique_ptr<emulator::usb_bench> bench;
};

BENCH_QTEST_MAIN(ControllerTest)

#include "controller_test.moc"
