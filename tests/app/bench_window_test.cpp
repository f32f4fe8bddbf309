// The bench for technicians in the real window, driven with mouse clicks, with the real
// controller and engine updating emulated instruments that run an older firmware, one
// after another; and the service record it leaves in the user's data folder.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "bench_mode.h"
#include "bench_qtest_main.h"
#include "bench_requests.h"
#include "firmware_image.h"
#include "usb_bench.h"
#include "window_harness.h"

namespace {

constexpr int update_timeout = 60000;

QString tallyOf(int updated, int upToDate, int failed)
{
    return QString("%1 updated · %2 already up to date · %3 failed").arg(updated).arg(upToDate).arg(failed);
}

// The record's rows as fields, the header first; none of these fields holds a comma.
QList<QStringList> recordRows(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> rows;
    for (const QString& line : QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts))
        rows << line.split(',');
    return rows;
}

}  // namespace

class BenchWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        writeFile(fixtures.filePath("older.bin"), olderFirmwareFlash());
        writeFile(fixtures.filePath("firmware.bin"), image);
    }

    void init()
    {
        dataHome = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", dataHome->path().toLocal8Bit());
        usb = std::make_unique<emulator::usb_bench>("zero");
    }

    void cleanup()
    {
        usb.reset();
        dataHome.reset();
    }

    // Three instruments plugged in one after another, the second running its firmware
    // and plugged in before the first has left, the third without a serial number; then
    // the first again, which already holds the file. Each row of the record has its own
    // instrument's serial.
    void updatesEachInstrumentAsItArrives()
    {
        emulator::emulated_device& first = usb->add(instrument("serial=TS0001").toStdString());
        Window window;
        BenchMode& bench = benchOf(window);
        QVERIFY(switchOnWithTheFile(window));
        QVERIFY(bench.isOn());
        QVERIFY(!window.shown("eraseSwitch"));
        QVERIFY(!window.shown("updateButton"));

        QTRY_COMPARE_WITH_TIMEOUT(window.text("benchTally"), tallyOf(1, 0, 0), update_timeout);
        QVERIFY(holdsImageAndFlag(first.memory(), image));
        QCOMPARE(window.text("benchInstruction"), QString("Unplug the instrument to go on with the next one."));

        // One at a time: the next one waits until the first has left.
        emulator::emulated_device& second =
            usb->add(("runtime,serial=TS0002,loader-image=" + fixtures.filePath("older.bin")).toStdString());
        waitForChecks(window, 3);
        QCOMPARE(requestsBeyondChecks(second), QStringList());
        first.unplug();
        QTRY_COMPARE_WITH_TIMEOUT(window.text("benchTally"), tallyOf(2, 0, 0), update_timeout);
        QVERIFY(holdsImageAndFlag(second.memory(), image));

        second.unplug();
        emulator::emulated_device& third = usb->add(instrument("serial=").toStdString());
        QTRY_COMPARE_WITH_TIMEOUT(window.text("benchTally"), tallyOf(3, 0, 0), update_timeout);
        QVERIFY(holdsImageAndFlag(third.memory(), image));

        third.unplug();
        first.plug();
        QTRY_COMPARE_WITH_TIMEOUT(window.text("benchTally"), tallyOf(3, 1, 0), update_timeout);

        const QStringList listed = shownList(bench);
        QCOMPARE(listed.size(), 4);
        QVERIFY2(listed[0].contains("TS0001 · already up to date · pages rewritten: 0"), qPrintable(listed[0]));
        QVERIFY2(listed[1].contains("(no serial number) · updated · "), qPrintable(listed[1]));
        QVERIFY2(listed[3].contains("TS0001 · updated · "), qPrintable(listed[3]));

        const QList<QStringList> rows = recordRows(BenchMode::defaultRecordPath());
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0], ServiceRecord::columns);
        const QString digest = QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());
        const QStringList serials{"TS0001", "TS0002", "(none)", "TS0001"};
        const QStringList results{"updated", "updated", "updated", "already up to date"};
        for (int index = 0; index < 4; ++index) {
            const QStringList& row = rows[index + 1];
            QCOMPARE(row.size(), ServiceRecord::columns.size());
            QCOMPARE(row[1], serials[index]);
            QCOMPARE(row[2], results[index]);
            QCOMPARE(row[3], QString("0"));
            QCOMPARE(row[4], QString("firmware.bin"));
            QCOMPARE(row[5], digest);
            QCOMPARE(row[8], QString(TESSARO_VERSION));
        }
        QVERIFY(rows[1][6].toInt() > 0);
        QCOMPARE(rows[4][6], QString("0"));

        // Save record... copies it where the technician says.
        const QString copy = dataHome->filePath("copy.csv");
        QVERIFY(window.click("saveRecordButton"));
        QVERIFY(window.fillFileDialog(copy));
        QCOMPARE(window.text("saveMessage"), "Record saved as " + QDir::toNativeSeparators(copy));
        QCOMPARE(recordRows(copy), rows);
    }

    // A failure stops the bench: the next instrument is left alone until Continue.
    void failureStopsTheBenchUntilContinue()
    {
        emulator::emulated_device& failing = usb->add(instrument("serial=TS0001,fault=status=10@write#3").toStdString());
        Window window;
        BenchMode& bench = benchOf(window);
        QVERIFY(switchOnWithTheFile(window));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::Failed, update_timeout);
        QCOMPARE(bench.state(), BenchMode::Stopped);
        QCOMPARE(window.text("benchTally"), tallyOf(0, 0, 1));
        QVERIFY(window.shown("failurePanel"));
        QVERIFY(window.shown("benchContinueButton"));

        failing.unplug();
        emulator::emulated_device& next = usb->add(instrument("serial=TS0002").toStdString());
        waitForChecks(window, 3);
        QCOMPARE(requestsBeyondChecks(next), QStringList());
        QCOMPARE(window.phase(), DFUUpdater::Failed);

        QVERIFY(window.click("benchContinueButton"));
        QTRY_COMPARE_WITH_TIMEOUT(window.text("benchTally"), tallyOf(1, 0, 1), update_timeout);
        QVERIFY(holdsImageAndFlag(next.memory(), image));
        QVERIFY(!window.shown("benchContinueButton"));

        const QList<QStringList> rows = recordRows(BenchMode::defaultRecordPath());
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1][1], QString("TS0001"));
        QCOMPARE(rows[1][2], QString("failed"));
        QVERIFY(rows[1][3] != "0");
        QCOMPARE(rows[1][6], QString());
        QCOMPARE(rows[2][1], QString("TS0002"));
        QCOMPARE(rows[2][2], QString("updated"));
    }

    // Offered once a file is accepted; not with Erase all memory.
    void unavailableWithEraseAll()
    {
        emulator::emulated_device& loader = usb->add(instrument().toStdString());
        Window window;
        BenchMode& bench = benchOf(window);
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::InstrumentReady, 5000);
        QVERIFY(!window.shown("benchSwitch"));
        QVERIFY(window.chooseFile(fixtures.filePath("firmware.bin")));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::FileAccepted, 5000);
        QVERIFY(window.shown("benchSwitch"));
        QVERIFY(!bench.isOn());

        QVERIFY(window.click("eraseSwitch"));
        QVERIFY(!window.enabled("benchSwitch"));
        QVERIFY(window.shown("benchUnavailable"));
        window.clickAt("benchSwitch");
        QVERIFY(!bench.isOn());
        waitForChecks(window, 2);
        QCOMPARE(window.phase(), DFUUpdater::FileAccepted);
        QCOMPARE(requestsBeyondChecks(loader), QStringList());

        QVERIFY(window.click("eraseSwitch"));
        QVERIFY(window.enabled("benchSwitch"));
        QVERIFY(window.click("benchSwitch"));
        QVERIFY(bench.isOn());
        QVERIFY(!window.shown("eraseSwitch"));
        QTRY_COMPARE_WITH_TIMEOUT(window.text("benchTally"), tallyOf(1, 0, 0), update_timeout);
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
    }

    // Every result goes in the record, the bench on or not; one that cannot be written
    // is shown in the window. The bench switched on over a result leaves it alone.
    void recordOfAnUpdateOutsideTheBench()
    {
        usb->add(instrument("serial=TS0009").toStdString());
        Window window;
        QVERIFY(window.chooseFile(fixtures.filePath("firmware.bin")));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::FileAccepted, 5000);
        QVERIFY(window.click("updateButton"));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::Complete, update_timeout);
        const QList<QStringList> rows = recordRows(BenchMode::defaultRecordPath());
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1][1], QString("TS0009"));
        QVERIFY(!window.shown("recordError"));

        // Switched on over a result, the bench waits for that instrument to leave.
        QVERIFY(window.click("benchSwitch"));
        QCOMPARE(benchOf(window).state(), BenchMode::Departing);
        waitForChecks(window, 2);
        QCOMPARE(window.phase(), DFUUpdater::Complete);
        QCOMPARE(recordRows(BenchMode::defaultRecordPath()).size(), 2);
        QVERIFY(window.click("benchSwitch"));
        QVERIFY(!benchOf(window).isOn());

        // A folder where the record should be: the next result cannot be written.
        QVERIFY(QFile::remove(BenchMode::defaultRecordPath()));
        QVERIFY(QDir().mkdir(BenchMode::defaultRecordPath()));
        QVERIFY(window.click("updateButton"));
        QVERIFY(window.click("updateButton"));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::Complete, update_timeout);
        QVERIFY(window.shown("recordError"));
        QVERIFY2(window.text("recordError").startsWith("The service record "), qPrintable(window.text("recordError")));
    }

private:
    // Chooses the file in the window's dialog and switches the bench on.
    bool switchOnWithTheFile(Window& window) const
    {
        return window.chooseFile(fixtures.filePath("firmware.bin")) &&
               QTest::qWaitFor([&] { return window.phase() == DFUUpdater::FileAccepted; }, 5000) &&
               window.click("benchSwitch");
    }

    static BenchMode& benchOf(const Window& window)
    {
        return *qobject_cast<BenchMode*>(window.engine.rootContext()->contextProperty("benchMode").value<QObject*>());
    }

    static QStringList shownList(const BenchMode& bench)
    {
        QStringList lines;
        for (const QVariant& entry : bench.instruments()) {
            const QVariantMap shown = entry.toMap();
            lines << QStringList{shown["time"].toString(), shown["serial"].toString(), shown["result"].toString(),
                                 shown["pages"].toString()}
                         .join(" · ");
        }
        return lines;
    }

    static void waitForChecks(Window& window, int checks)
    {
        QSignalSpy checked(&window.updater, &DFUUpdater::deviceChecked);
        for (int index = 0; index < checks; ++index)
            QVERIFY(checked.wait(3000));
    }

    // The instrument's boot loader running an older firmware with its success flag.
    QString instrument(const QString& options = {}) const
    {
        return "tessaro,image=" + fixtures.filePath("older.bin") + (options.isEmpty() ? "" : "," + options);
    }

    const QByteArray image = firmwareImage();
    QTemporaryDir fixtures;
    std::unique_ptr<QTemporaryDir> dataHome;
    std::unique_ptr<emulator::usb_bench> usb;
};

BENCH_QTEST_MAIN(BenchWindowTest)

#include "bench_window_test.moc"
