// The controller, the worker, the progress bridge and the launcher, against the
// emulated instrument through the real engine and libusb.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <string>
#include <QTemporaryFile>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "bench_requests.h"
#include "bench_qtest_main.h"
#include "dfu_updater.h"
#include "dfu_worker.h"
#include "driver_installer_launcher.h"
#include "engine.h"
#include "engine_arguments.h"
#include "engine_call.h"
#include "device_check.h"
#include "engine_progress_bridge.h"
#include "firmware_image.h"
#include "usb_bench.h"

namespace {

// The engine's standard output as the process writes it (the engine makes it unbuffered),
// caught in a file for the length of one scope.
class StandardOutputCapture {
public:
    StandardOutputCapture()
    {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        file.open();
        dup2(file.handle(), STDOUT_FILENO);
    }
    ~StandardOutputCapture()
    {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    QString text()
    {
        std::fflush(stdout);
        file.seek(0);
        return QString::fromUtf8(file.readAll());
    }

private:
    QTemporaryFile file;
    int saved = -1;
};

// One device check, waited for: the controller runs it on its engine thread.
void check(DFUUpdater& updater)
{
    QSignalSpy checked(&updater, &DFUUpdater::deviceChecked);
    updater.checkForDevice();
    QVERIFY(checked.wait(10000));
}

// The listing lines of one device check: present without "-q", absent with it.
bool checkListed(DFUUpdater& updater)
{
    StandardOutputCapture output;
    check(updater);
    return output.text().contains("Found DFU: [0483:df11]");
}

QStringList missTexts(DFUUpdater& updater, int checks)
{
    QStringList texts;
    for (int round = 0; round < checks; ++round) {
        QTest::ignoreMessage(QtDebugMsg, "checkForDevice: Not Detected");
        check(updater);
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

QByteArray flashStart(const emulator::emulated_device& device, qsizetype size)
{
    const std::vector<std::uint8_t> flash = device.memory();
    return QByteArray(reinterpret_cast<const char*>(flash.data()), std::min<qsizetype>(size, flash.size()));
}

// Where the controller makes its private copies, for the length of one scope.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const QString& path) : saved(qgetenv("TMPDIR")) { qputenv("TMPDIR", path.toLocal8Bit()); }
    ~TemporaryFolder() { saved.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", saved); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

private:
    QByteArray saved;
};

QByteArray littleEndianWords(std::uint32_t first, std::uint32_t second, qsizetype size)
{
    QByteArray bytes = firmwareImage(static_cast<std::size_t>(size));
    const std::uint32_t words[] = {first, second};
    std::memcpy(bytes.data(), words, sizeof words);
    return bytes;
}

}  // namespace

class ControllerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { writeFile(fixtures.filePath("older.bin"), olderFirmwareFlash()); }
    void init() { bench = std::make_unique<emulator::usb_bench>("zero"); }
    void cleanup() { bench.reset(); }

    void metaObjectInterfaces()
    {
        QCOMPARE(signatures(DFUUpdater::staticMetaObject),
                 QStringList({"signal void deviceStatusChanged()",
                              "signal void progressUpdated(QString,qulonglong,qulonglong)",
                              "signal void updateFinished(int,QString)", "signal void engineOutputChanged()",
                              "signal void deviceChecked()", "signal void phaseChanged()",
                              "signal void stageChanged()", "signal void progressChanged()",
                              "signal void firmwareChanged()", "signal void pagesChanged()",
                              "method QVariantMap updateFirmware(QString,bool)",
                              "method QVariantMap chooseFirmware(QString)", "method void startUpdate(bool)",
                              "method void updateAnotherInstrument()", "method void switchToUpdateMode()",
                              "method void restartDevice()", "method void checkForDevice()",
                              "method void eraseAllMemory()", "method QVariantMap inspectFirmware(QString)"}));
        for (const char* name : {"phase", "stage", "progress", "canStart", "runningInstrumentFound", "firmware",
                                 "pagesCompared", "pagesRewritten"}) {
            const QMetaProperty property =
                DFUUpdater::staticMetaObject.property(DFUUpdater::staticMetaObject.indexOfProperty(name));
            QVERIFY2(property.isReadable() && property.hasNotifySignal() && !property.isWritable(), name);
        }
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
        QCOMPARE(deviceCheckArguments(false), QStringList({"vornix", "-d", "0483:5740,0483:df11", "-l"}));
        QCOMPARE(deviceCheckArguments(true), QStringList({"vornix", "-d", "0483:5740,0483:df11", "-l", "-q"}));
        QCOMPARE(updateArguments("D:/fw/firmware.bin", false),
                 QStringList({"vornix", "-a", "0", "-d", "0483:5740,0483:df11", "--dfuse-address",
                              "0x08000000:492000:reverse-erase:verify:changed-only", "-D", "D:/fw/firmware.bin"}));
        QCOMPARE(updateArguments("D:/fw/firmware.bin", true),
                 QStringList({"vornix", "-a", "0", "-d", "0483:5740,0483:df11", "--dfuse-address",
                              "0x08000000:492000:mass-erase:force:verify", "-D", "D:/fw/firmware.bin"}));
        QCOMPARE(eraseArguments(), QStringList({"vornix", "-a", "0", "-d", "0483:5740,0483:df11", "--dfuse-address",
                                                "0x08000000:mass-erase:force"}));
        QCOMPARE(restartArguments(),
                 QStringList({"vornix", "-a", "0", "-d", "0483:5740,0483:df11", "--dfuse-address", "0x08000000", "-L"}));
        QCOMPARE(detachArguments(), QStringList({"vornix", "-d", "0483:5740,0483:df11", "-e"}));
    }

    // The phases of one instrument's update: found, file chosen, updating, complete, and
    // the next instrument with the same file. The bar is the whole update's: it never
    // goes back, whatever the stage, and ends full.
    void phasesOfAnUpdate()
    {
        QTemporaryDir directory;
        const QByteArray image = firmwareImage();
        const QString file = QUrl::fromLocalFile(writeFile(directory.filePath("firmware.bin"), image)).toString();
        emulator::emulated_device& loader = bench->add(instrument());
        DFUUpdater updater;
        QList<DFUUpdater::Phase> phases{updater.phase()};
        connect(&updater, &DFUUpdater::phaseChanged, this, [&] {
            if (phases.last() != updater.phase())
                phases << updater.phase();
        });
        QList<double> fractions;
        QSet<DFUUpdater::Stage> stages;
        connect(&updater, &DFUUpdater::progressChanged, this, [&] { fractions << updater.progress(); });
        connect(&updater, &DFUUpdater::stageChanged, this, [&] { stages << updater.stage(); });

        QVERIFY(!updater.canStart());
        check(updater);
        QVERIFY(!updater.canStart());
        QVERIFY(updater.chooseFirmware(file)["accepted"].toBool());
        QVERIFY(updater.canStart());
        QSignalSpy finished(&updater, &DFUUpdater::updateFinished);
        updater.startUpdate(false);
        QVERIFY(!updater.canStart());
        QVERIFY(finished.wait(60000));
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
        // The older firmware differs in every page the image touches.
        QCOMPARE(updater.pagesCompared(), 241);
        QCOMPARE(updater.pagesRewritten(), 241);
        updater.updateAnotherInstrument();
        QCOMPARE(updater.pagesCompared(), 0);
        QCOMPARE(updater.pagesRewritten(), 0);
        QCOMPARE(phases, QList<DFUUpdater::Phase>({DFUUpdater::NoInstrument, DFUUpdater::InstrumentReady,
                                                   DFUUpdater::FileAccepted, DFUUpdater::Updating,
                                                   DFUUpdater::Complete, DFUUpdater::FileAccepted}));
        QCOMPARE(updater.firmware()["fileName"].toString(), QString("firmware.bin"));
        QVERIFY(std::is_sorted(fractions.begin(), fractions.end()));
        QCOMPARE(fractions.last(), 1.0);
        QVERIFY(stages.contains(DFUUpdater::Programming) && stages.contains(DFUUpdater::Verifying));
    }

    // The advice after a failed update follows what the run did to the instrument and
    // why it failed.
    void adviceAfterAFailure_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("deviceChanged");
        QTest::addColumn<QString>("advice");
        QTest::newRow("no instrument") << int(engine_failure_kind::no_device) << false
                                       << "Nothing was written: the instrument is unchanged and safe to unplug.";
        QTest::newRow("several instruments") << int(engine_failure_kind::several_devices) << false
                                             << "Nothing was written: the instrument is unchanged and safe to unplug.";
        QTest::newRow("stopped part way") << int(engine_failure_kind::other) << true
                                          << "The instrument stays in update mode and it is safe to try again";
        QTest::newRow("lost part way") << int(engine_failure_kind::no_device) << true
                                       << "The instrument stays in update mode and it is safe to try again";
        QTest::newRow("access") << int(engine_failure_kind::device_access_denied) << false
                                << "This user may not open the instrument, and nothing was written.";
        QTest::newRow("busy") << int(engine_failure_kind::device_busy) << false
                              << "Another program holds the instrument, and nothing was written";
        QTest::newRow("file") << int(engine_failure_kind::file) << false << "The firmware file could not be used";
    }

    void adviceAfterAFailure()
    {
        QFETCH(int, kind);
        QFETCH(bool, deviceChanged);
        QFETCH(QString, advice);
        EngineRun run;
        run.status = 74;
        run.failureKind = static_cast<engine_failure_kind>(kind);
        run.deviceChanged = deviceChanged;
        QVERIFY2(adviceAfterFailure(run).contains(advice), qPrintable(adviceAfterFailure(run)));
    }

    // An instrument running its firmware is offered the switch; the switch restarts it
    // in its boot loader, which the next checks find ready.
    void runningInstrumentSwitchesToUpdateMode()
    {
        bench->add("runtime");
        DFUUpdater updater;
        check(updater);
        QCOMPARE(updater.deviceStatus(), QString("TessaroStation PRO found, running its firmware"));
        QVERIFY(updater.runningInstrumentFound());
        QCOMPARE(updater.phase(), DFUUpdater::NoInstrument);
        updater.switchToUpdateMode();
        QVERIFY(!updater.runningInstrumentFound());
        QCOMPARE(updater.deviceStatus(), QString("Switching to update mode..."));
        QTRY_COMPARE_WITH_TIMEOUT(updater.phase(), DFUUpdater::InstrumentReady, 15000);
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Detected"));
    }

    // What the window hands over is its file URL as QML turns it into text.
    void localFilePaths_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("path");
#ifdef Q_OS_WIN
        QTest::newRow("drive URL") << "file:///D:/fw/firmware.bin" << "D:/fw/firmware.bin";
        QTest::newRow("network share") << "file://server/share/fw/firmware.bin" << "//server/share/fw/firmware.bin";
        QTest::newRow("upper-case scheme") << "FILE:///D:/fw/firmware.bin" << "D:/fw/firmware.bin";
#else
        QTest::newRow("drive URL") << "file:///D:/fw/firmware.bin" << "/D:/fw/firmware.bin";
        QTest::newRow("network share") << "file://server/share/fw/firmware.bin" << "//server/share/fw/firmware.bin";
        QTest::newRow("upper-case scheme") << "FILE:///D:/fw/firmware.bin" << "/D:/fw/firmware.bin";
#endif
        QTest::newRow("plain path") << "D:/fw/firmware.bin" << "D:/fw/firmware.bin";
        QTest::newRow("plain path with #") << "/home/ana/fw #2.bin" << "/home/ana/fw #2.bin";
        for (const QString& name : {QString("fw v2/firmware.bin"), QString("fw #2/firmware.bin"),
                                    QString("100% done/firmware.bin"), QString("Müller/ファーム.bin"),
                                    QString("a %20 b/c#d%e f.bin")}) {
            const QString local = "/home/ana/" + name;
            const QUrl url = QUrl::fromLocalFile(local);
            QTest::newRow(qPrintable("as shown: " + name)) << url.toString() << local;
            QTest::newRow(qPrintable("encoded: " + name)) << QString::fromLatin1(url.toEncoded()) << local;
        }
    }

    void localFilePaths()
    {
        QFETCH(QString, given);
        QFETCH(QString, path);
        QCOMPARE(localFilePath(given), path);
    }

    // The image check: size against the application area, then the vector table.
    void firmwareFileChecks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::newRow("usual image") << firmwareImage() << true << "";
        QTest::newRow("fills the area") << firmwareImage(507904) << true << "";
        QTest::newRow("smallest") << littleEndianWords(0x20000000, 0x08000001, 8) << true << "";
        QTest::newRow("stack at the end of RAM, handler at the area's end")
            << littleEndianWords(0x20020000, 0x0807BFFF, 4096) << true << "";
        QTest::newRow("empty") << QByteArray() << false << "The file is empty.";
        QTest::newRow("one byte too large") << firmwareImage(507905) << false
                                            << "The file has 507905 bytes, more than the instrument's application "
                                               "area holds (507904 bytes).";
        QTest::newRow("512 000 bytes") << firmwareImage(512000) << false << "512000 bytes";
        QTest::newRow("too short") << QByteArray("\x00\x00\x02\x20", 4) << false << "too short";
        QTest::newRow("random bytes") << QByteArray(4096, '\x5a') << false << "initial stack pointer 0x5A5A5A5A";
        QTest::newRow("stack unaligned") << littleEndianWords(0x2001FFFE, 0x08000101, 64) << false
                                         << "initial stack pointer 0x2001FFFE";
        QTest::newRow("stack above RAM") << littleEndianWords(0x20020004, 0x08000101, 64) << false
                                         << "initial stack pointer 0x20020004";
        QTest::newRow("stack below RAM") << littleEndianWords(0x1FFFFFFC, 0x08000101, 64) << false
                                         << "initial stack pointer 0x1FFFFFFC";
        QTest::newRow("handler even") << littleEndianWords(0x20020000, 0x08000100, 64) << false
                                      << "reset handler 0x08000100";
        QTest::newRow("handler in the flag page") << littleEndianWords(0x20020000, 0x0807C001, 64) << false
                                                  << "reset handler 0x0807C001";
        QTest::newRow("handler below the area") << littleEndianWords(0x20020000, 0x07FFFFFF, 64) << false
                                                << "reset handler 0x07FFFFFF";
    }

    void firmwareFileChecks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        QTemporaryDir directory;
        const QString path = writeFile(directory.filePath("fw #1 ü.bin"), bytes);
        DFUUpdater updater;
        const QVariantMap check = updater.inspectFirmware(QUrl::fromLocalFile(path).toString());
        QCOMPARE(check["accepted"].toBool(), accepted);
        QVERIFY2(message.isEmpty() ? check["message"].toString().isEmpty() : check["message"].toString().contains(message),
                 qPrintable(check["message"].toString()));
        QCOMPARE(check["fileName"].toString(), QString("fw #1 ü.bin"));
        QCOMPARE(check["size"].toLongLong(), bytes.size());
        if (accepted)
            QCOMPARE(check["sha256"].toString(),
                     QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    }

    void missingFileIsRefused()
    {
        DFUUpdater updater;
        const QVariantMap check = updater.inspectFirmware("file:///nowhere/firmware.bin");
        QVERIFY(!check["accepted"].toBool());
        QVERIFY(check["message"].toString().contains("/nowhere/firmware.bin"));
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
        QCOMPARE(misses, QStringList({"DFU Device: Not Detected...", "DFU Device: Not Detected..",
                                      "DFU Device: Not Detected..."}));
        QCOMPARE(changes.count(), 3);

        emulator::emulated_device& loader = bench->add("tessaro");
        QVERIFY(checkListed(updater));
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Detected"));
        QVERIFY(!checkListed(updater));
        QVERIFY(!checkListed(updater));
        QCOMPARE(changes.count(), 4);

        loader.unplug();
        QCOMPARE(missTexts(updater, 1)[0], QString("DFU Device: Not Detected.."));
        loader.plug();
        QVERIFY(checkListed(updater));
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Detected"));
        QCOMPARE(changes.count(), 6);
    }

    // The boot loader shows two alternate settings, so the engine's count of interfaces
    // is not a count of instruments: a second one is seen also between quiet checks.
    void severalInstrumentsAskForOneAtATime()
    {
        DFUUpdater updater;
        emulator::emulated_device& first = bench->add("tessaro,serial=TS0001");
        QVERIFY(checkListed(updater));
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Detected"));
        check(updater);
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Detected"));

        bench->add("tessaro,serial=TS0002");
        check(updater);
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: 2 instruments detected. Connect one at a time."));
        QVERIFY(checkListed(updater));  // no quiet check while the count is unsure
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: 2 instruments detected. Connect one at a time."));

        first.unplug();
        check(updater);
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Detected"));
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

    // The check runs on the engine thread: the call returns before the engine has
    // answered, and a tick that comes while one check runs adds none.
    void checkRunsOffTheCallersThreadOneAtATime()
    {
        emulator::emulated_device& loader = bench->add("tessaro,fault=delay=300@string#1+");
        DFUUpdater updater;
        QSignalSpy checked(&updater, &DFUUpdater::deviceChecked);
        updater.checkForDevice();
        updater.checkForDevice();
        QCOMPARE(checked.count(), 0);
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Not Detected"));
        QVERIFY(checked.wait(20000));
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Detected"));
        QTest::qWait(1000);
        QCOMPARE(checked.count(), 1);
        QVERIFY(loader.present());
    }

    void deviceThatCannotBeOpenedIsNamedSo()
    {
        bench->add("tessaro,unopenable");
        DFUUpdater updater;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^checkForDevice: Found but cannot be opened:"));
        check(updater);
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Found but cannot be opened (LIBUSB_ERROR_IO).\n"
                                                 "Unplug the instrument, plug it in again and check the cable."));
    }

    // The bench runs as root and cannot refuse access or be busy: the texts for those
    // causes, from the engine's kind and libusb's name for the cause (its message when
    // no libusb call caused it).
    void unopenableCausesGiveTheirAdvice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("libusbName");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("status");
        const QString message = "Cannot open DFU device 0483:df11 found on devnum 5 (%1)";
        QTest::newRow("access denied") << int(engine_failure_kind::device_access_denied) << "LIBUSB_ERROR_ACCESS"
                                       << message.arg("LIBUSB_ERROR_ACCESS")
                                       << "DFU Device: Found but access was denied (LIBUSB_ERROR_ACCESS).\nThe udev rule "
                                          "/usr/lib/udev/rules.d/70-tessarostation-dfu.rules gives the user logged in "
                                          "at the machine access: check that it is installed, then plug the instrument "
                                          "in again.";
        QTest::newRow("busy") << int(engine_failure_kind::device_busy) << "LIBUSB_ERROR_BUSY"
                              << message.arg("LIBUSB_ERROR_BUSY")
                              << "DFU Device: Found but busy (LIBUSB_ERROR_BUSY).\nAnother program holds the "
                                 "instrument: close it and the update can go on.";
        QTest::newRow("message without a libusb name") << int(engine_failure_kind::device_unopenable) << "" << "lost"
                                                       << "DFU Device: Found but cannot be opened (lost).\nUnplug the "
                                                          "instrument, plug it in again and check the cable.";
        QTest::newRow("other failure") << int(engine_failure_kind::other) << ""
                                       << "No DFU capable USB device available"
                                       << "";
        QTest::newRow("none") << int(engine_failure_kind::none) << "" << "" << "";
    }

    void unopenableCausesGiveTheirAdvice()
    {
        QFETCH(int, kind);
        QFETCH(QString, libusbName);
        QFETCH(QString, error);
        DeviceCheckResult result;
        result.failureKind = static_cast<engine_failure_kind>(kind);
        result.libusbName = libusbName;
        result.error = error;
        QTEST(unopenableDeviceStatus(result), "status");
    }

    // A running instrument and one in its boot loader, told apart by the listing's
    // typed records, with or without the listing's lines. (How many alternate settings
    // are listed depends on the alternate setting an earlier update chose.)
    void deviceCheckCountsRunningAndUpdateModeInstruments()
    {
        bench->add("runtime,serial=R1");
        bench->add(instrument("serial=B1"));
        for (const bool quiet : {false, true}) {
            const DeviceCheckResult result = runDeviceCheck(quiet);
            QCOMPARE(result.devices, 1);
            QCOMPARE(result.runningInstruments, 1);
            QCOMPARE(result.failureKind, engine_failure_kind::none);
        }
        bench->add(instrument("serial=B2"));
        const DeviceCheckResult two = runDeviceCheck(true);
        QCOMPARE(two.devices, 2);
        QCOMPARE(two.runningInstruments, 1);
    }

    void bridgeReports_data()
    {
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<qulonglong>("done");
        QTest::addColumn<qulonglong>("total");
        QTest::addColumn<QString>("desc");
        QTest::newRow("half") << QByteArray("Download") << 2048ull << 4096ull << "Download";
        QTest::newRow("flag") << QByteArray("Success flag written!") << 100ull << 100ull << "Success flag written!";
        QTest::newRow("UTF-8") << QByteArray("Schreiben \xc3\xbc") << 0ull << 1ull << "Schreiben \u00fc";
    }

    void bridgeReports()
    {
        QFETCH(QByteArray, description);
        QFETCH(qulonglong, done);
        QFETCH(qulonglong, total);
        DFUUpdater updater;
        QSignalSpy reports(&updater, &DFUUpdater::progressUpdated);
        engineProgressBridge(&updater, {description.constData(), done, total, engine_stage::programming, 0.5});
        QCOMPARE(reports.count(), 0);  // queued: delivered by the event loop
        QVERIFY(reports.wait(1000));
        QTEST(reports[0][0].toString(), "desc");
        QCOMPARE(reports[0][2].toULongLong(), done);
    }

    // The page count is queued like a report and reaches the controller's properties.
    void bridgePageCount()
    {
        DFUUpdater updater;
        QSignalSpy changed(&updater, &DFUUpdater::pagesChanged);
        enginePageCountBridge(&updater, {241, 12});
        QCOMPARE(changed.count(), 0);
        QVERIFY(changed.wait(1000));
        QCOMPARE(updater.pagesCompared(), 241);
        QCOMPARE(updater.pagesRewritten(), 12);
    }

    // The engine's failure notices ("FAIL ...", at 50 of 100 whatever was done) are no
    // progress: an update whose read-back the part refuses shows none of them.
    void failedUpdateShowsNoFailureNotice()
    {
        QTemporaryDir directory;
        const QString path = writeFile(directory.filePath("firmware.bin"), firmwareImage(8192));
        bench->add(instrument("fault=stall@read#1+"));
        DFUUpdater updater;
        QSignalSpy reports(&updater, &DFUUpdater::progressUpdated);
        QSignalSpy finished(&updater, &DFUUpdater::updateFinished);
        updater.updateFirmware(path, false);
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished[0][0].toInt(), 74);
        QCoreApplication::processEvents();
        QVERIFY(!reports.isEmpty());
        for (const QList<QVariant>& report : reports)
            QVERIFY2(!report[0].toString().startsWith("FAIL"), qPrintable(report[0].toString()));
    }

    // An update run without a receiver posts to no controller, not even one that exists.
    void runWithoutReceiverPostsNothing()
    {
        bench->add(instrument());
        DFUUpdater updater;
        QSignalSpy reports(&updater, &DFUUpdater::progressUpdated);
        QSignalSpy pageCounts(&updater, &DFUUpdater::pagesChanged);
        DFUWorker worker(firmwareImage(8192), false);
        QTest::ignoreMessage(QtDebugMsg, "Running dfumain_with_file in a separate thread...");
        worker.run();
        QCOMPARE(worker.outcome().status, 0);
        QCoreApplication::processEvents();
        QCOMPARE(reports.count(), 0);
        QCOMPARE(pageCounts.count(), 0);
    }

    // Each report reaches the controller it was posted to, and one posted to a controller
    // that then goes is dropped with it.
    void reportsReachTheirOwnControllerOnly()
    {
        const engine_progress report{"Download", 1, 2, engine_stage::programming, 0.5};
        DFUUpdater other;
        DFUUpdater current;
        QSignalSpy otherReports(&other, &DFUUpdater::progressUpdated);
        QSignalSpy reports(&current, &DFUUpdater::progressUpdated);
        engineProgressBridge(&current, report);
        QVERIFY(reports.wait(1000));
        {
            DFUUpdater gone;
            engineProgressBridge(&gone, report);
        }
        QCoreApplication::processEvents();
        QCOMPARE(reports.count(), 1);
        QCOMPARE(otherReports.count(), 0);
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
        QSignalSpy reports(updater.get(), &DFUUpdater::progressUpdated);
        updater->updateFirmware(path, false);
        QVERIFY(reports.wait(10000));

        updater.reset();
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
        QCoreApplication::processEvents();
    }

    // A fatal engine error (here: no instrument) does not end the process: its status
    // reaches the worker's signal, and the engine's words are kept.
    void workerPassesFailuresOn()
    {
        DFUWorker worker(firmwareImage(), false);
        QSignalSpy completed(&worker, &DFUWorker::firmwareUpdateCompleted);
        QTest::ignoreMessage(QtDebugMsg, "Running dfumain_with_file in a separate thread...");
        worker.run();
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed[0][0].toInt(), 74);
        QCOMPARE(worker.outcome().status, 74);
        QCOMPARE(worker.outcome().error, QString("No DFU capable USB device available"));
        QVERIFY(worker.outcome().output.contains("No DFU capable USB device available"));
    }

    // The file is checked where the update starts, whoever calls: a file that fails the
    // check starts no engine run, and the reason comes back to be shown.
    void uncheckedFileIsRefusedWithoutAnEngineRun_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("not an image") << "notes.bin" << QByteArray(4096, 'x') << "initial stack pointer 0x78787878";
        QTest::newRow("empty") << "empty.bin" << QByteArray() << "The file is empty.";
        QTest::newRow("too large") << "big.bin" << firmwareImage(512000) << "512000 bytes";
        QTest::newRow("missing") << "" << QByteArray() << "cannot be found";
    }

    void uncheckedFileIsRefusedWithoutAnEngineRun()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir directory;
        const QString path = name.isEmpty() ? directory.filePath("missing.bin") : writeFile(directory.filePath(name), bytes);
        emulator::emulated_device& loader = bench->add(instrument());
        DFUUpdater updater;
        QSignalSpy finished(&updater, &DFUUpdater::updateFinished);
        QSignalSpy reports(&updater, &DFUUpdater::progressUpdated);

        const QVariantMap shown = updater.updateFirmware(QUrl::fromLocalFile(path).toString(), false);
        QCOMPARE(shown["accepted"].toBool(), false);
        QVERIFY2(shown["message"].toString().contains(message), qPrintable(shown["message"].toString()));
        QVERIFY(!updater.updateRunning());
        QVERIFY(!finished.wait(500));
        QCOMPARE(reports.count(), 0);
        QVERIFY(updater.engineOutput().isEmpty());
        QCOMPARE(requestsBeyondChecks(loader), QStringList());
        QCOMPARE(flashStart(loader, olderFirmwareFlash().size()), olderFirmwareFlash());
    }

    // The engine writes the bytes read and checked when the update was asked for, from a
    // copy only this user can reach, gone after the run: a file changed meanwhile (here
    // while a device check holds the engine) is not what reaches the instrument.
    void updateWritesAPrivateCopyOfTheCheckedBytes()
    {
        QTemporaryDir directory;
        QTemporaryDir copies;
        const TemporaryFolder copiesHere(copies.path());
        const QByteArray image = firmwareImage();
        const QString path = writeFile(directory.filePath("firmware.bin"), image);
        emulator::emulated_device& loader = bench->add(instrument("fault=delay=300@string#1+"));
        DFUUpdater updater;
        QSignalSpy finished(&updater, &DFUUpdater::updateFinished);
        QSignalSpy reports(&updater, &DFUUpdater::progressUpdated);
        updater.checkForDevice();

        const QVariantMap shown = updater.updateFirmware(QUrl::fromLocalFile(path).toString(), false);
        writeFile(path, QByteArray(image.size(), 'x'));
        QVERIFY(shown["accepted"].toBool());
        QCOMPARE(shown["sha256"].toString(), QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex()));

        QVERIFY(reports.wait(20000));
        const QStringList made = QDir(copies.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(made.size(), 1);
        const QFileInfo folder(copies.filePath(made[0]));
        QCOMPARE(folder.permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                                    QFile::WriteUser | QFile::ExeUser);
        const QFileInfo copy(folder.filePath() + "/firmware.bin");
        QCOMPARE(copy.permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(QDir(folder.filePath()).entryList(QDir::Files | QDir::Hidden), QStringList({"firmware.bin"}));
        QFile copied(copy.filePath());
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), image);

        QVERIFY(finished.wait(60000));
        QCOMPARE(finished[0][0].toInt(), 0);
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
        QCOMPARE(QDir(copies.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // Without a private copy there is no update: the user's file is never the fallback.
    void copyThatCannotBeMadeFailsTheUpdate()
    {
        QTemporaryDir directory;
        const QString path = writeFile(directory.filePath("firmware.bin"), firmwareImage());
        // A file where the folder should be: no one, root included, makes a folder in it.
        const TemporaryFolder nowhere(writeFile(directory.filePath("not a folder"), "x"));
        emulator::emulated_device& loader = bench->add(instrument());
        DFUUpdater updater;
        QSignalSpy finished(&updater, &DFUUpdater::updateFinished);
        QTest::ignoreMessage(QtDebugMsg, "Running dfumain_with_file in a separate thread...");
        QVERIFY(updater.updateFirmware(QUrl::fromLocalFile(path).toString(), false)["accepted"].toBool());
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished[0][0].toInt(), 73);
        QVERIFY2(finished[0][1].toString().startsWith("The firmware could not be copied for the engine: "),
                 qPrintable(finished[0][1].toString()));
        QCOMPARE(updater.deviceStatus(), QString("Firmware programming failed with error code: 73"));
        QCOMPARE(updater.engineOutput(), finished[0][1].toString() + "\n");
        QCOMPARE(requestsBeyondChecks(loader), QStringList());
    }

    // A failed update: its result comes as one signal with the engine's words, the
    // status names the code, the polling rests during the run and resumes one second
    // after the result.
    void failedUpdateSetsItsTextThenPollingResumes()
    {
        bench->add(instrument("fault=status=10@write#3"));
        QTemporaryDir directory;
        const QString path = writeFile(directory.filePath("firmware.bin"), firmwareImage());
        DFUUpdater updater;
        QSignalSpy finished(&updater, &DFUUpdater::updateFinished);
        QSignalSpy changes(&updater, &DFUUpdater::deviceStatusChanged);
        QTest::ignoreMessage(QtDebugMsg, "Running dfumain_with_file in a separate thread...");
        updater.updateFirmware(QUrl::fromLocalFile(path).toString(), false);
        QVERIFY(finished.wait(20000));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(finished[0][0].toInt(), 74);
        QCOMPARE(finished[0][1].toString(), QString("Failed to write whole chunk: -1 of 2048 bytes"));
        QCOMPARE(updater.deviceStatus(), QString("Firmware programming failed with error code: 74"));
        QVERIFY(updater.engineOutput().contains("Failed to write whole chunk: -1 of 2048 bytes"));
        QCOMPARE(changes.count(), 1);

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
        QStringList events;
        connect(&updater, &DFUUpdater::progressUpdated, this,
                [&](const QString& desc, qulonglong progress) { events << QStringLiteral("%1 %2").arg(desc).arg(progress); });
        connect(&updater, &DFUUpdater::updateFinished, this,
                [&](int status, const QString& reason) { events << QStringLiteral("finished %1 [%2]").arg(status).arg(reason); });
        QStringList statuses;
        connect(&updater, &DFUUpdater::deviceStatusChanged, this, [&] { statuses << updater.deviceStatus(); });

        updater.updateFirmware(QUrl::fromLocalFile(path).toString(), false);
        QVERIFY(updater.updateRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!updater.updateRunning(), 60000);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(events.mid(events.size() - 2), QStringList({"Success flag written! 100", "finished 0 []"}));
        QCOMPARE(statuses, QStringList({"Update success! Please power cycle your device."}));
        QVERIFY(updater.engineOutput().contains("Flag written successfully"));
        QVERIFY(holdsImageAndFlag(loader.memory(), image));

        QTRY_COMPARE(statuses.last(), QString("DFU Device: Detected"));
        QVERIFY(clock.elapsed() >= 900);
    }

    // Names outside Latin-1 reach the instrument whole: the chosen file's, read by the
    // controller, and the private copy's folder, whose path the engine opens.
    void updateFromNamesOutsideLatin1()
    {
        QTemporaryDir directory;
        const QString folder = directory.filePath("прошивка_固件");
        const QString copies = directory.filePath("временные_临时");
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(copies));
        const TemporaryFolder copiesHere(copies);
        const QByteArray image = firmwareImage();
        const QString path = writeFile(folder + "/прошивка_固件.bin", image);
        emulator::emulated_device& loader = bench->add(instrument());
        DFUUpdater updater;
        QSignalSpy finished(&updater, &DFUUpdater::updateFinished);

        const QVariantMap shown = updater.updateFirmware(QUrl::fromLocalFile(path).toString(), false);
        QVERIFY2(shown["accepted"].toBool(), qPrintable(shown["message"].toString()));
        QCOMPARE(shown["fileName"].toString(), QString("прошивка_固件.bin"));
        QVERIFY(finished.wait(60000));
        QVERIFY2(finished[0][0].toInt() == 0, qPrintable(updater.engineOutput()));
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
    }

    // A second update, an erase, a restart or a check asked for during an update is
    // refused: the first update runs to its end, once, and the program lives on.
    void secondUpdateDuringAnUpdateIsRefused()
    {
        QTemporaryDir directory;
        const QByteArray image = firmwareImage();
        const QString path = writeFile(directory.filePath("firmware.bin"), image);
        emulator::emulated_device& loader = bench->add("tessaro");
        DFUUpdater updater;
        QSignalSpy finished(&updater, &DFUUpdater::updateFinished);
        QSignalSpy checked(&updater, &DFUUpdater::deviceChecked);
        updater.updateFirmware(path, false);
        QSignalSpy reports(&updater, &DFUUpdater::progressUpdated);
        QVERIFY(reports.wait(10000));

        QTest::ignoreMessage(QtWarningMsg, "updateFirmware: refused, an update is running");
        updater.updateFirmware(path, true);
        QTest::ignoreMessage(QtWarningMsg, "eraseAllMemory: refused, an update is running");
        updater.eraseAllMemory();
        QTest::ignoreMessage(QtWarningMsg, "restartDevice: refused, an update is running");
        updater.restartDevice();
        updater.checkForDevice();

        QTRY_VERIFY_WITH_TIMEOUT(!updater.updateRunning(), 60000);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].toInt(), 0);
        QCOMPARE(checked.count(), 0);
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
        const QStringList log = QString::fromStdString(joined(loader.log_lines())).split('\n');
        QCOMPARE(log.filter(QRegularExpression("^mass-erase ")).size(), 0);
        QTest::qWait(200);
        QCOMPARE(finished.count(), 1);
    }

    // A call that the engine refuses while another call's run waits for its device must
    // not take that run's output away: the run still captures what it writes once the
    // device comes. Each side tries again until the waiting run is the one let in.
    void refusedCallLeavesTheRunningCallItsOutput()
    {
        emulator::emulated_device& loader = bench->add("tessaro,alts=1");
        loader.unplug();
        EngineRun waiting;
        std::thread runner([&waiting] {
            do
                waiting = runEngine({"vornix", "-w", "-d", "0483:df11", "-s", "0x08000000"});
            while (waiting.status == 70);
        });
        EngineRun refused;
        do
            refused = runEngine(deviceCheckArguments(false));
        while (refused.status != 70);
        loader.plug();
        runner.join();

        QCOMPARE(refused.error, QString("Another vornix run is in progress in this process; try again when it has ended"));
        QCOMPARE(refused.failureKind, engine_failure_kind::other);
        QCOMPARE(refused.output, QString());
        QCOMPARE(waiting.status, 0);
        QVERIFY2(waiting.output.startsWith("Waiting for device, exit with ctrl-C\n") &&
                     waiting.output.endsWith("DfuSe command mode\n"),
                 qPrintable(waiting.output));
        QCOMPARE(waiting.error, QString());
    }

    // An update asked for while a device check is on the engine waits for it instead of
    // meeting the engine's refusal.
    void updateWaitsForTheCheckInFlight()
    {
        QTemporaryDir directory;
        const QByteArray image = firmwareImage(8192);
        const QString path = writeFile(directory.filePath("firmware.bin"), image);
        emulator::emulated_device& loader = bench->add("tessaro,fault=delay=300@string#1+");
        DFUUpdater updater;
        QSignalSpy checked(&updater, &DFUUpdater::deviceChecked);
        QSignalSpy finished(&updater, &DFUUpdater::updateFinished);
        updater.checkForDevice();
        updater.updateFirmware(path, false);
        QVERIFY(finished.wait(60000));
        QCOMPARE(checked.count(), 1);
        QCOMPARE(finished[0][0].toInt(), 0);
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
    }

    // A retry that fails exactly as the run before (no instrument) still announces its
    // result.
    void sameFailureTwiceIsAnnouncedTwice()
    {
        QTemporaryDir directory;
        const QString file = QUrl::fromLocalFile(writeFile(directory.filePath("firmware.bin"), firmwareImage())).toString();
        DFUUpdater updater;
        QSignalSpy finished(&updater, &DFUUpdater::updateFinished);
        for (int run = 1; run <= 2; ++run) {
            QTest::ignoreMessage(QtDebugMsg, "Running dfumain_with_file in a separate thread...");
            updater.updateFirmware(file, false);
            QVERIFY(finished.wait(5000));
            QCOMPARE(finished.count(), run);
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
        QCOMPARE(updater.deviceStatus(), QString("Erasing all memory..."));
        QTRY_COMPARE_WITH_TIMEOUT(updater.deviceStatus(), QString("Memory erase successful! You can now program the device."), 20000);
        QCOMPARE(changes.count(), 2);
        const std::vector<std::uint8_t> flash = loader.memory();
        QVERIFY(std::all_of(flash.begin(), flash.end(), [](std::uint8_t byte) { return byte == 0xFF; }));

        updater.restartDevice();
        QTRY_COMPARE(updater.deviceStatus(), QString("Device restart successful!"));
        QTRY_VERIFY(!loader.present());
    }

    void eraseWithoutDeviceFails()
    {
        DFUUpdater updater;
        updater.eraseAllMemory();
        QTRY_COMPARE(updater.deviceStatus(), QString("Memory erase failed with error code: 74"));
        updater.restartDevice();
        QTRY_COMPARE(updater.deviceStatus(), QString("Device restart failed with error code: 74"));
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
    // The instrument's boot loader running an older firmware with its success flag.
    std::string instrument(const QString& options = {}) const
    {
        return ("tessaro,image=" + fixtures.filePath("older.bin") + (options.isEmpty() ? "" : "," + options)).toStdString();
    }

    static QString installerPath()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/KorvelinDfuDriverInstaller.exe");
    }

    static std::string joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + '\n';
        return text;
    }

    std::unique_ptr<emulator::usb_bench> bench;
    QTemporaryDir fixtures;
};

BENCH_QTEST_MAIN(ControllerTest)

#include "controller_test.moc"
