// The controller, the worker and the launcher, against the
// emulated instrument through the real engine and libusb.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
#include "firmware_image.h"
#include "temporary_folder.h"
#include "usb_bench.h"

namespace {

// The engine's standard output as the process writes it (the engine makes it unbuffered),
// caught in a file for the length of one scope.
class StandardOutputCapture {
public:
    // The redirection works on the descriptor, not on the stdio stream, so it also catches what
    // the engine thread prints. It holds for the whole process until the destructor runs.
    StandardOutputCapture()
    {
        // Text still in the stdio buffer belongs to the real output. Without this flush it would
        // land in the file once the descriptor points there.
        std::fflush(stdout);
        // The duplicate keeps the real output reachable after dup2 has replaced the standard
        // descriptor.
        saved = dup(STDOUT_FILENO);
        // The file has a descriptor to hand to dup2 once it is open, so this comes first.
        file.open();
        dup2(file.handle(), STDOUT_FILENO);
    }
    ~StandardOutputCapture()
    {
        // Flushed while the descriptor still points at the file. After the restore, leftover
        // captured text would appear on the real output.
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        // The standard descriptor is a copy of its own by now. Closing the saved one keeps each
        // capture from using up a descriptor.
        close(saved);
    }
    QString text()
    {
        // The file and the redirected standard output share one file offset, because dup2
        // duplicates the open file. Seeking to the start therefore moves the writing position too,
        // and reading to the end puts it back where the next output belongs.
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
    // The spy is connected before the call, so the signal cannot slip past it. A timeout is
    // recorded as a failure of the running test, but QVERIFY leaves just this helper: the caller
    // goes on with its next line.
    QSignalSpy checked(&updater, &DFUUpdater::deviceChecked);
    updater.checkForDevice();
    QVERIFY(checked.wait(10000));
}

// The listing lines of one device check: present without "-q", absent with it.
bool checkListed(DFUUpdater& updater)
{
    // The capture must outlive the check, which prints from another thread; check() returns after
    // the result is in. The text is read before the capture's destructor puts the real output
    // back.
    StandardOutputCapture output;
    check(updater);
    return output.text().contains("Found DFU: [0483:df11]");
}

QStringList missTexts(DFUUpdater& updater, int checks)
{
    QStringList texts;
    for (int round = 0; round < checks; ++round) {
        check(updater);
        texts << updater.deviceStatus();
    }
    return texts;
}

// A file that cannot be opened reads as an empty string, which lets a retrying comparison go on
// until the text is there.
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Returns the first bytes of the emulated flash for comparison with a file's content. A size
// beyond the flash is cut to the flash's length, and the result is a copy, since the vector it is
// read from ends with this function.
QByteArray flashStart(const emulator::emulated_device& device, qsizetype size)
{
    const std::vector<std::uint8_t> flash = device.memory();
    return QByteArray(reinterpret_cast<const char*>(flash.data()), std::min<qsizetype>(size, flash.size()));
}

}  // namespace

class ControllerTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. The file is the flash content that instrument() gives its
    // devices.
    void initTestCase() { writeFile(fixtures.filePath("older.bin"), olderFirmwareFlash()); }
    // A new bench for every run keeps one test's instruments from being found by the next test's
    // checks.
    void init() { bench = std::make_unique<emulator::usb_bench>("zero"); }
    void cleanup() { bench.reset(); }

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
        QCOMPARE(updater.firmware().fileName, QString("firmware.bin"));
        QVERIFY(std::is_sorted(fractions.begin(), fractions.end()));
        QCOMPARE(fractions.last(), 1.0);
        QVERIFY(stages.contains(DFUUpdater::Programming) && stages.contains(DFUUpdater::Verifying));
    }

    // An instrument running its firmware is offered the switch; the switch restarts it
    // in its boot loader, which the next checks find ready. Finding it changes no phase,
    // so the phase is not announced.
    void runningInstrumentSwitchesToUpdateMode()
    {
        bench->add("runtime");
        DFUUpdater updater;
        QSignalSpy phaseChanges(&updater, &DFUUpdater::phaseChanged);
        QSignalSpy runningChanges(&updater, &DFUUpdater::runningInstrumentFoundChanged);
        check(updater);
        QCOMPARE(updater.deviceStatus(), QString("TessaroStation PRO found, running its firmware"));
        QVERIFY(updater.runningInstrumentFound());
        QCOMPARE(updater.phase(), DFUUpdater::NoInstrument);
        QCOMPARE(phaseChanges.count(), 0);
        QCOMPARE(runningChanges.count(), 1);
        updater.switchToUpdateMode();
        QVERIFY(!updater.runningInstrumentFound());
        QCOMPARE(updater.deviceStatus(), QString("Switching to update mode..."));
        QTRY_COMPARE_WITH_TIMEOUT(updater.phase(), DFUUpdater::InstrumentReady, 15000);
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Detected"));
    }

    // Absent, appears, stays, disappears, comes back: the texts, the notifications
    // and the "-q" rule (the listing lines show only on a check after a miss).
    void statusOverSeveralChecks()
    {
        // Nothing is plugged in yet. The text before the first check has no dots, which tells it
        // from a check that found nothing.
        DFUUpdater updater;
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Not Detected"));
        QSignalSpy changes(&updater, &DFUUpdater::deviceStatusChanged);

        // Misses alternate between three dots and two, so each one changes the text and notifies,
        // and a viewer sees that the search goes on. Three misses make three changes.
        const QStringList misses = missTexts(updater, 3);
        QCOMPARE(misses, QStringList({"DFU Device: Not Detected...", "DFU Device: Not Detected..",
                                      "DFU Device: Not Detected..."}));
        QCOMPARE(changes.count(), 3);

        emulator::emulated_device& loader = bench->add("tessaro");
        // The first check that finds the instrument follows a miss and prints the listing. The two
        // after it follow a hit and run with "-q".
        QVERIFY(checkListed(updater));
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Detected"));
        QVERIFY(!checkListed(updater));
        QVERIFY(!checkListed(updater));
        // Three misses and one detection. The two quiet checks found the same state and added
        // nothing.
        QCOMPARE(changes.count(), 4);

        loader.unplug();
        // The dots go on from the last miss, three before and so two now; the detections in
        // between did not reset them.
        QCOMPARE(missTexts(updater, 1)[0], QString("DFU Device: Not Detected.."));
        loader.plug();
        QVERIFY(checkListed(updater));
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Detected"));
        // The four changes from before, one for the miss after unplugging and one for the return.
        QCOMPARE(changes.count(), 6);
    }

    // The boot loader shows two alternate settings, so the engine's count of interfaces
    // is not a count of instruments: a second one is seen also between quiet checks.
    void severalInstrumentsAskForOneAtATime()
    {
        DFUUpdater updater;
        // The serial numbers keep the two instruments apart on the bench.
        emulator::emulated_device& first = bench->add("tessaro,serial=TS0001");
        QVERIFY(checkListed(updater));
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Detected"));
        // Checks again after a hit, so this one is quiet. It still reports a single instrument,
        // although that one offers two alternate settings.
        check(updater);
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Detected"));

        bench->add("tessaro,serial=TS0002");
        // The check before this found one instrument, so this is where a count that relied on the
        // last listing would miss the second.
        check(updater);
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: 2 instruments detected. Connect one at a time."));
        QVERIFY(checkListed(updater));  // no quiet check while the count is unsure
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: 2 instruments detected. Connect one at a time."));

        first.unplug();
        // Once one instrument is left the plain text returns with the next check, without any
        // action by the user.
        check(updater);
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Detected"));
    }

    void firstCheckOneSecondAfterConstruction()
    {
        // Nothing here calls checkForDevice(), so the status can change by the controller's timer
        // alone. The instrument is plugged in first, to be found by the very first check.
        bench->add("tessaro");
        QElapsedTimer clock;
        // Started before the controller exists, so the measured time cannot come out shorter than
        // the controller's own delay. The bound of 900 ms leaves some slack for a timer that fires
        // early, and the 3 s leave time for the check itself.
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
        // Each string request is answered 300 ms late, which keeps the first check busy well
        // beyond the second call.
        emulator::emulated_device& loader = bench->add("tessaro,fault=delay=300@string#1+");
        DFUUpdater updater;
        QSignalSpy checked(&updater, &DFUUpdater::deviceChecked);
        updater.checkForDevice();
        updater.checkForDevice();
        // Neither a result nor a new status is there yet, which shows that both calls returned
        // without waiting for the engine.
        QCOMPARE(checked.count(), 0);
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Not Detected"));
        QVERIFY(checked.wait(20000));
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Detected"));
        // A second check that had been queued instead of dropped would end within this second and
        // raise the count to two.
        QTest::qWait(1000);
        QCOMPARE(checked.count(), 1);
        QVERIFY(loader.present());
    }

    void deviceThatCannotBeOpenedIsNamedSo()
    {
        bench->add("tessaro,unopenable");
        DFUUpdater updater;
        check(updater);
        QCOMPARE(updater.deviceStatus(), QString("DFU Device: Found but cannot be opened (LIBUSB_ERROR_IO).\n"
                                                 "Unplug the instrument, plug it in again and check the cable."));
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
            QCOMPARE(result.updateModeInstruments, 1);
            QCOMPARE(result.runningInstruments, 1);
            QCOMPARE(result.failureKind, FailureKind::none);
        }
        bench->add(instrument("serial=B2"));
        const DeviceCheckResult two = runDeviceCheck(true);
        QCOMPARE(two.updateModeInstruments, 2);
        QCOMPARE(two.runningInstruments, 1);
    }

    // The engine's failure notices ("FAIL ...", at 50 of 100 whatever was done) are no
    // progress: an update whose read-back the part refuses shows none of them.
    void failedUpdateShowsNoFailureNotice()
    {
        QTemporaryDir directory;
        const QString path = writeFile(directory.filePath("firmware.bin"), firmwareImage(8192));
        // Every read from the first on is refused, so the data goes out but cannot be read back
        // for the comparison.
        bench->add(instrument("fault=stall@read#1+"));
        DFUUpdater updater;
        QSignalSpy reports(&updater, &DFUUpdater::progressUpdated);
        QSignalSpy finished(&updater, &DFUUpdater::updateFinished);
        updater.updateFirmware(path, false);
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished[0][0].toInt(), 74);
        // Delivers reports that were posted but not yet handled when the result arrived, so that
        // none escapes the loop below.
        QCoreApplication::processEvents();
        // Without any report the loop would pass having tested nothing.
        QVERIFY(!reports.isEmpty());
        for (const QList<QVariant>& report : reports)
            QVERIFY2(!report[0].toString().startsWith("FAIL"), qPrintable(report[0].toString()));
    }

    // A worker's reports and page count go to its own signals alone: a controller that
    // is not its own hears nothing of its run.
    void workerReportsReachItsOwnSignalsOnly()
    {
        bench->add(instrument());
        DFUUpdater updater;
        QSignalSpy reports(&updater, &DFUUpdater::progressUpdated);
        QSignalSpy pageCounts(&updater, &DFUUpdater::pagesChanged);
        DFUWorker worker(firmwareImage(8192), false);
        QSignalSpy workerReports(&worker, &DFUWorker::progressReported);
        QSignalSpy workerPageCounts(&worker, &DFUWorker::pagesCounted);
        QTest::ignoreMessage(QtDebugMsg, "Running dfumain_with_file in a separate thread...");
        worker.run();
        QCOMPARE(worker.outcome().status, 0);
        QVERIFY(!workerReports.isEmpty());
        QCOMPARE(workerPageCounts.count(), 1);
        QCOMPARE(workerPageCounts[0][0].toInt(), 4);
        QCOMPARE(workerPageCounts[0][1].toInt(), 4);
        QCoreApplication::processEvents();
        QCOMPARE(reports.count(), 0);
        QCOMPARE(pageCounts.count(), 0);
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
        // Held by pointer so that the test can end the controller in the middle of the run.
        auto updater = std::make_unique<DFUUpdater>();
        QSignalSpy reports(updater.get(), &DFUUpdater::progressUpdated);
        updater->updateFirmware(path, false);
        // A first report proves that the engine is at work. Destroying the controller earlier
        // could hit a run that had not begun.
        QVERIFY(reports.wait(10000));

        // Returns once the engine's run has ended. The memory is compared right after it, without
        // any waiting, so a destructor that left early would show as an incomplete image.
        updater.reset();
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
        // Gives anything still posted to the destroyed controller the chance to show itself.
        QCoreApplication::processEvents();
    }

    // The file is checked where the update starts, whoever calls: a file that fails the
    // check starts no engine run, and the reason comes back to be shown.
    void uncheckedFileIsRefusedWithoutAnEngineRun_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // The letter x is 0x78, so four of them read as the stack pointer 0x78787878, far outside
        // RAM.
        QTest::newRow("not an image") << "notes.bin" << QByteArray(4096, 'x') << "initial stack pointer 0x78787878";
        QTest::newRow("empty") << "empty.bin" << QByteArray() << "The file is empty.";
        QTest::newRow("too large") << "big.bin" << firmwareImage(512000) << "512000 bytes";
        // An empty name tells the test to write no file.
        QTest::newRow("missing") << "" << QByteArray() << "cannot be found";
    }

    void uncheckedFileIsRefusedWithoutAnEngineRun()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir directory;
        // For the missing file the path is made up but nothing is written there.
        const QString path = name.isEmpty() ? directory.filePath("missing.bin") : writeFile(directory.filePath(name), bytes);
        emulator::emulated_device& loader = bench->add(instrument());
        DFUUpdater updater;
        QSignalSpy finished(&updater, &DFUUpdater::updateFinished);
        QSignalSpy reports(&updater, &DFUUpdater::progressUpdated);

        // The refusal is the call's return value, so the caller can show it at once; no signal has
        // to be waited for.
        const QVariantMap shown = updater.updateFirmware(QUrl::fromLocalFile(path).toString(), false);
        QCOMPARE(shown["accepted"].toBool(), false);
        QVERIFY2(shown["message"].toString().contains(message), qPrintable(shown["message"].toString()));
        QVERIFY(!updater.updateRunning());
        // Half a second in which a run started by mistake would deliver its result.
        QVERIFY(!finished.wait(500));
        QCOMPARE(reports.count(), 0);
        QVERIFY(updater.engineOutput().isEmpty());
        // Neither a request beyond plugging and string reads nor a changed byte in the flash: the
        // instrument was not touched by an update.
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
        // Set before the controller works and declared after the folder, so the variable is
        // restored before the folder is deleted.
        const TemporaryFolder copiesHere(copies.path());
        const QByteArray image = firmwareImage();
        const QString path = writeFile(directory.filePath("firmware.bin"), image);
        // The slow strings hold the device check on the engine, and the update asked for below has
        // to queue behind it.
        emulator::emulated_device& loader = bench->add(instrument("fault=delay=300@string#1+"));
        DFUUpdater updater;
        QSignalSpy finished(&updater, &DFUUpdater::updateFinished);
        QSignalSpy reports(&updater, &DFUUpdater::progressUpdated);
        updater.checkForDevice();

        const QVariantMap shown = updater.updateFirmware(QUrl::fromLocalFile(path).toString(), false);
        // The file now holds the letter x throughout, and the update has not reached the engine
        // yet. Had the bytes been read when the run began, these would be written or refused.
        writeFile(path, QByteArray(image.size(), 'x'));
        QVERIFY(shown["accepted"].toBool());
        QCOMPARE(shown["sha256"].toString(), QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex()));

        // The first report means the run is under way, so the private copy exists and can be
        // examined until the run ends.
        QVERIFY(reports.wait(20000));
        const QStringList made = QDir(copies.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(made.size(), 1);
        const QFileInfo folder(copies.filePath(made[0]));
        // The mask covers owner, user, group and others. Group and others must have no bits at
        // all, which is mode 0700 for the folder and 0600 for the file below. The user bits repeat
        // the owner's because the test owns both.
        QCOMPARE(folder.permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                                    QFile::WriteUser | QFile::ExeUser);
        const QFileInfo copy(folder.filePath() + "/firmware.bin");
        QCOMPARE(copy.permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        // Hidden files are listed too, so nothing else may lie beside the copy.
        QCOMPARE(QDir(folder.filePath()).entryList(QDir::Files | QDir::Hidden), QStringList({"firmware.bin"}));
        QFile copied(copy.filePath());
        QVERIFY(copied.open(QIODevice::ReadOnly));
        // The copy still holds the bytes from before the overwriting.
        QCOMPARE(copied.readAll(), image);

        QVERIFY(finished.wait(60000));
        QCOMPARE(finished[0][0].toInt(), 0);
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
        // After the result the folder made for the copy is gone as well, not just the file in it.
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
        // The file itself is good, so it is accepted here. The copy is made later, in the run, and
        // its failure arrives as the run's result.
        QVERIFY(updater.updateFirmware(QUrl::fromLocalFile(path).toString(), false)["accepted"].toBool());
        QVERIFY(finished.wait(10000));
        // 73 marks a copy that could not be made, apart from the 74 with which the engine's own
        // failures end in these tests.
        QCOMPARE(finished[0][0].toInt(), 73);
        QVERIFY2(finished[0][1].toString().startsWith("The firmware could not be copied for the engine: "),
                 qPrintable(finished[0][1].toString()));
        QCOMPARE(updater.deviceStatus(), QString("Firmware programming failed with error code: 73"));
        QCOMPARE(updater.engineOutput(), finished[0][1].toString() + "\n");
        // The run stopped before the engine sent the instrument anything.
        QCOMPARE(requestsBeyondChecks(loader), QStringList());
    }

    // A failed update: its result comes as one signal with the engine's words, the
    // status names the code, the polling rests during the run and resumes one second
    // after the result.
    void failedUpdateSetsItsTextThenPollingResumes()
    {
        // The fault comes with the third write, so the update has already begun when it fails.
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
        // Started as soon as the result is in, to measure the pause before polling resumes.
        clock.start();
        QCOMPARE(finished[0][0].toInt(), 74);
        QCOMPARE(finished[0][1].toString(), QString("Failed to write whole chunk: -1 of 2048 bytes"));
        QCOMPARE(updater.deviceStatus(), QString("Firmware programming failed with error code: 74"));
        QVERIFY(updater.engineOutput().contains("Failed to write whole chunk: -1 of 2048 bytes"));
        // The one change is the result. A device check during the run would have added its own
        // text.
        QCOMPARE(changes.count(), 1);

        // The next change comes from the resumed polling, which replaces the failure text with
        // what it finds. A wait below 900 ms would mean that the result had hardly been shown.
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
        // Reports and the result go into one list, so their order can be checked. The handler
        // takes the first two of the signal's three arguments, which Qt allows.
        connect(&updater, &DFUUpdater::progressUpdated, this,
                [&](const QString& desc, qulonglong progress) { events << QStringLiteral("%1 %2").arg(desc).arg(progress); });
        connect(&updater, &DFUUpdater::updateFinished, this,
                [&](int status, const QString& reason) { events << QStringLiteral("finished %1 [%2]").arg(status).arg(reason); });
        QStringList statuses;
        connect(&updater, &DFUUpdater::deviceStatusChanged, this, [&] { statuses << updater.deviceStatus(); });

        updater.updateFirmware(QUrl::fromLocalFile(path).toString(), false);
        // True as soon as the call returns, before any event is processed, so other requests can
        // be refused from that moment.
        QVERIFY(updater.updateRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!updater.updateRunning(), 60000);
        QElapsedTimer clock;
        clock.start();
        // The result is the last entry and the flag's report comes right before it. A report
        // delivered late would stand after "finished" and fail here.
        QCOMPARE(events.mid(events.size() - 2), QStringList({"Success flag written! 100", "finished 0 []"}));
        QCOMPARE(statuses, QStringList({"Update success! Please power cycle your device."}));
        QVERIFY(updater.engineOutput().contains("Flag written successfully"));
        QVERIFY(holdsImageAndFlag(loader.memory(), image));

        // The timer starts anew after the result, so the success text stays for about a second
        // before a check replaces it.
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
        // The temporary folder itself exists, but the two below it have to be made before a file
        // or a copy can go there.
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(copies));
        // Puts the private copy under a path with such letters as well, which the engine then has
        // to open.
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
        // The engine's output is shown on failure, since a path it could not open would be named
        // there.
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
        // Connected after the start without missing anything: reports are queued and need the
        // event loop, which first runs in the wait below.
        QSignalSpy reports(&updater, &DFUUpdater::progressUpdated);
        QVERIFY(reports.wait(10000));

        // Each refusal has to give its own warning. A call that was let through would leave its
        // expected message unanswered and fail the test.
        QTest::ignoreMessage(QtWarningMsg, "updateFirmware: refused, an update is running");
        // Asks for the forced update, which begins with a mass erase. Had it been accepted, the
        // instrument's log would show the erase looked for below.
        updater.updateFirmware(path, true);
        QTest::ignoreMessage(QtWarningMsg, "eraseAllMemory: refused, an update is running");
        updater.eraseAllMemory();
        QTest::ignoreMessage(QtWarningMsg, "restartDevice: refused, an update is running");
        updater.restartDevice();
        // Dropped without a warning; the count of finished checks stays at zero.
        updater.checkForDevice();

        QTRY_VERIFY_WITH_TIMEOUT(!updater.updateRunning(), 60000);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].toInt(), 0);
        QCOMPARE(checked.count(), 0);
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
        const QStringList log = QString::fromStdString(joined(loader.log_lines())).split('\n');
        // Neither the forced update nor eraseAllMemory() reached the instrument, now or queued
        // behind the first run.
        QCOMPARE(log.filter(QRegularExpression("^mass-erase ")).size(), 0);
        // A second run's result, if one had been queued, would have time to arrive and raise the
        // count.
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
        QCOMPARE(refused.failureKind, FailureKind::other);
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
        // With the strings 300 ms late, the check is still on the engine when the update is asked
        // for on the next line but one.
        emulator::emulated_device& loader = bench->add("tessaro,fault=delay=300@string#1+");
        DFUUpdater updater;
        QSignalSpy checked(&updater, &DFUUpdater::deviceChecked);
        QSignalSpy finished(&updater, &DFUUpdater::updateFinished);
        updater.checkForDevice();
        updater.updateFirmware(path, false);
        QVERIFY(finished.wait(60000));
        // The check ran to its end instead of being dropped, and no other followed during the
        // update.
        QCOMPARE(checked.count(), 1);
        // An update that had met the busy engine would have ended with 70.
        QCOMPARE(finished[0][0].toInt(), 0);
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
    }

    void eraseAndRestartOnTheInstrument()
    {
        QTemporaryDir directory;
        // The image puts bytes other than 0xFF into the flash, so that the erase has something to
        // remove.
        emulator::emulated_device& loader =
            bench->add("tessaro,image=" + writeFile(directory.filePath("old.bin"), firmwareImage(4096)).toStdString());
        DFUUpdater updater;
        QSignalSpy changes(&updater, &DFUUpdater::deviceStatusChanged);
        updater.eraseAllMemory();
        // Set inside the call, before the engine has done anything.
        QCOMPARE(updater.deviceStatus(), QString("Erasing all memory..."));
        QTRY_COMPARE_WITH_TIMEOUT(updater.deviceStatus(), QString("Memory erase successful! You can now program the device."), 20000);
        // The start and the success. No device check put its text in between.
        QCOMPARE(changes.count(), 2);
        const std::vector<std::uint8_t> flash = loader.memory();
        // Erased flash reads as 0xFF, and the whole memory is compared, not just the part the
        // image had filled.
        QVERIFY(std::all_of(flash.begin(), flash.end(), [](std::uint8_t byte) { return byte == 0xFF; }));

        updater.restartDevice();
        QTRY_COMPARE(updater.deviceStatus(), QString("Device restart successful!"));
        // The restart takes the boot loader off the bus, and the test waits because that may come
        // after the status.
        QTRY_VERIFY(!loader.present());
    }

    // A stand-in installer records where it ran and how many arguments it got.
    void launcherStartsTheInstallerDetached()
    {
        QTemporaryDir records;
        QFile installer(installerPath());
        QVERIFY(installer.open(QIODevice::WriteOnly));
        // The script writes its working folder and its argument count to a file named after its
        // process id, so two launches leave two files.
        installer.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n%s\\n' \"$PWD\" \"$#\" > '%1'/run.$$\n")
                            .arg(records.path())
                            .toUtf8());
        // Closed before the launch, so the script is complete on disk when the shell reads it.
        installer.close();
        // Without the execute permission the system would refuse to start the file.
        installer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A failed QVERIFY returns from the test early. The guard removes the installer on that
        // way out too.
        const auto removeInstaller = qScopeGuard([&] { installer.remove(); });

        DriverInstallerLauncher launcher;
        QVERIFY(launcher.launch());
        // A second launch must work while the first may still be running, since nothing waits for
        // it.
        QVERIFY(launcher.launch());
        QTRY_COMPARE(QDir(records.path()).entryList(QDir::Files).size(), 2);
        // The shell creates the file before it has written into it, so the text is compared with
        // retries. It must name the program's own folder, whatever folder the test was started
        // from, and zero arguments.
        for (const QString& name : QDir(records.path()).entryList(QDir::Files))
            QTRY_COMPARE(readText(records.filePath(name)), QCoreApplication::applicationDirPath() + "\n0\n");
    }

private:
    // The instrument's boot loader running an older firmware with its success flag.
    std::string instrument(const QString& options = {}) const
    {
        // Further options are added after a comma: instrument("serial=B1") gives "tessaro,image=",
        // the path of older.bin and then ",serial=B1".
        return ("tessaro,image=" + fixtures.filePath("older.bin") + (options.isEmpty() ? "" : "," + options)).toStdString();
    }

    // The path beside the test program where the launcher is expected to look.
    static QString installerPath()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/KorvelinDfuDriverInstaller.exe");
    }

    // Ends every line with a newline, the last one too, so splitting the text again leaves one
    // empty entry at the end.
    static std::string joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + '\n';
        return text;
    }

    // Owns the emulated bus. The device references its add() returns are used within one test,
    // before cleanup() resets it.
    std::unique_ptr<emulator::usb_bench> bench;
    // Lives as long as the test object, so older.bin is there for every test.
    QTemporaryDir fixtures;
};

// Expands to main(), which prepares the process before QApplication exists and then runs the tests
// above.
BENCH_QTEST_MAIN(ControllerTest)

#include "controller_test.moc"
