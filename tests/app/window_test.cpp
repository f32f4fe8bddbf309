// The real window on the offscreen platform, driven through its own handlers, with the
// real controller and engine talking to the emulated instrument.

#include <QColor>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "bench_qtest_main.h"
#include "dfu_updater.h"
#include "firmware_image.h"
#include "usb_bench.h"
#include "window_harness.h"

namespace {

constexpr int updateTimeout = 60000;

// Waits until the update has ended one way or the other; true when it completed.
bool updateCompletes(const Window& window)
{
    const auto ended = [&] { return window.state("updateComplete").toBool() || window.state("updateFailed").toBool(); };
    return QTest::qWaitFor(ended, updateTimeout) && window.state("updateComplete").toBool();
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { bench = std::make_unique<emulator::usb_bench>("zero"); }
    void cleanup() { bench.reset(); }

    void startsWithNoFileAndTheDeviceStatus()
    {
        bench->add("tessaro");
        Window window;
        QVERIFY(window.root);
        QCOMPARE(window.root->title(), QString("TessaroStation PRO Firmware Updater v0.1.3"));
        QCOMPARE(window.root->size(), QSize(640, 640));
        QCOMPARE(window.status(), QString("DFU Device: Not Detected"));
        QCOMPARE(window.button(), QString("Locate firmware.bin"));
        QCOMPARE(window.progressOpacity(), 0.0);
        QCOMPARE(window.state("progressBarColor").value<QColor>(), QColor("black"));
        window.updater.checkForDevice();
        QCOMPARE(window.status(), QString("DFU Device: Detected"));
    }

    // Without a desktop dialog service the dialog opens through Qt Widgets.
    void locateOpensTheFileDialog()
    {
        Window window;
        window.clickButton();
        QObject* dialog = window.item("fileDialog");
        QTRY_VERIFY(dialog->property("visible").toBool());
        QMetaObject::invokeMethod(dialog, "close");
        QCOMPARE(window.state("firmwareSelected").toBool(), false);
    }

    void choosingAFileAndTheEraseSwitch()
    {
        Window window;
        QTest::ignoreMessage(QtDebugMsg, "Firmware selected: file:///tmp/firmware.bin");
        window.chooseFile("/tmp/firmware.bin");
        QCOMPARE(window.button(), QString("Start Firmware Update"));
        QTest::ignoreMessage(QtDebugMsg, "Erase all memory:  true");
        window.setEraseSwitch(true);
        QCOMPARE(window.state("eraseAllMemory").toBool(), true);
    }

    void progressReports_data()
    {
        QTest::addColumn<QString>("desc");
        QTest::addColumn<qulonglong>("progress");
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("completes");
        QTest::newRow("half") << "Download" << 50ull << 512ull << "Download: 50% completed (512 bytes)" << false;
        QTest::newRow("flag at 99") << "Success flag written!" << 99ull << 99ull
                                    << "Success flag written!: 99% completed (99 bytes)" << false;
        QTest::newRow("100 without the flag") << "Download" << 100ull << 492000ull
                                              << "Download: 100% completed (492000 bytes)" << false;
        QTest::newRow("flag write failed") << "FAIL Writing success flag: " << 50ull << 50ull
                                           << "FAIL Writing success flag: : 50% completed (50 bytes)" << false;
        QTest::newRow("image write failed")
            << "FAIL Writing firmware, aborting, success flag has not been written! " << 50ull << 50ull
            << "FAIL Writing firmware, aborting, success flag has not been written! : 50% completed (50 bytes)" << false;
        QTest::newRow("success") << "Success flag written!" << 100ull << 100ull
                                 << "Success flag written!: 100% completed (100 bytes)" << true;
    }

    void progressReports()
    {
        QFETCH(QString, desc);
        QFETCH(qulonglong, progress);
        QFETCH(qulonglong, bytes);
        QFETCH(bool, completes);
        Window window;
        window.root->setProperty("isUpdating", true);
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral(" %1: %2% (%3 bytes)").arg(desc).arg(progress).arg(bytes)));
        emit window.updater.progressUpdated(desc, progress, bytes);
        QTEST(window.progressText(), "label");
        QCOMPARE(window.item("progressBar")->property("value").toDouble(), static_cast<double>(progress) / 100.0);
        QCOMPARE(window.state("updateComplete").toBool(), completes);
        QCOMPARE(window.state("isUpdating").toBool(), !completes);
        QCOMPARE(window.buttonVisible(), completes);
        if (completes) {
            QCOMPARE(window.status(), QString("Update complete! Please power cycle your device."));
            QCOMPARE(window.button(), QString("Reset"));
        }
    }

    void missingInstallerWritesAConsoleMessage()
    {
        Window window;
        QTest::ignoreMessage(QtDebugMsg, "Failed to launch KorvelinDfuDriverInstaller.exe");
        QMetaObject::invokeMethod(window.root, "installDriver");
    }

    // File chosen, Start, progress in order, complete, Reset; the closing of the window
    // is refused meanwhile; the flash holds the image and the success flag.
    void wholeUpdate_data()
    {
        QTest::addColumn<bool>("eraseAll");
        QTest::addColumn<QString>("eraseRequest");
        QTest::newRow("page by page") << false << "erase ";
        QTest::newRow("whole flash") << true << "mass-erase ";
    }

    void wholeUpdate()
    {
        QFETCH(bool, eraseAll);
        QFETCH(QString, eraseRequest);
        QTemporaryDir directory;
        const QByteArray image = firmwareImage();
        const QString path = writeFile(directory.filePath("firmware.bin"), image);
        emulator::emulated_device& loader = bench->add("tessaro");

        Window window;
        window.chooseFile(path);
        window.setEraseSwitch(eraseAll);
        QSignalSpy reports(&window.updater, &DFUUpdater::progressUpdated);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Sending firmware file:  file://.*firmware\\.bin$"));
        window.clickButton();
        QCOMPARE(window.status(), QString("Updating firmware..."));
        QVERIFY(!window.buttonVisible());
        QCOMPARE(window.progressOpacity(), 1.0);

        window.root->close();
        QVERIFY(window.root->isVisible());
        QTRY_VERIFY(window.item("closeRefusal")->property("visible").toBool());
        QMetaObject::invokeMethod(window.item("closeRefusal"), "close");

        QVERIFY2(updateCompletes(window), qPrintable(window.status()));
        QCOMPARE(window.status(), QString("Update complete! Please power cycle your device."));
        QCOMPARE(window.button(), QString("Reset"));
        QStringList descriptions;
        for (const QList<QVariant>& report : reports)
            descriptions << report[0].toString();
        // The image's reports, then the flag's announcement, its own write, its report.
        QCOMPARE(descriptions.count("Writing success flag: "), 1);
        QCOMPARE(descriptions.count("Success flag written!"), 1);
        QCOMPARE(descriptions.last(), QString("Success flag written!"));
        QCOMPARE(reports.last()[1].toULongLong(), 100ull);
        QVERIFY(descriptions.indexOf("Download") < descriptions.indexOf("Writing success flag: "));

        QTRY_COMPARE(window.updater.deviceStatus(), QString("Update success! Please power cycle your device."));
        QCOMPARE(window.status(), QString("Update complete! Please power cycle your device."));
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
        const QStringList log = QString::fromStdString(joined(loader.log_lines())).split('\n');
        QVERIFY(!log.filter(QRegularExpression("^" + eraseRequest)).isEmpty());

        window.clickButton();
        QCOMPARE(window.button(), QString("Locate firmware.bin"));
        QCOMPARE(window.state("eraseAllMemory").toBool(), false);
        QCOMPARE(window.item("eraseSwitch")->property("checked").toBool(), false);
        QCOMPARE(window.progressText(), QString("0% completed (0 bytes)"));
        QCOMPARE(window.status(), window.updater.deviceStatus());
        QTRY_COMPARE(window.status(), QString("DFU Device: Detected"));
        window.root->close();
        QVERIFY(!window.root->isVisible());
    }

    // A failed update ends in the failure state with the engine's words and the last
    // report readable; after Reset a retry programs the instrument.
    void failedUpdateThenRetry()
    {
        QTemporaryDir directory;
        const QByteArray image = firmwareImage();
        const QString path = writeFile(directory.filePath("firmware.bin"), image);
        emulator::emulated_device& loader = bench->add("tessaro,fault=drop@write#3");

        Window window;
        window.chooseFile(path);
        window.clickButton();
        QVERIFY(!updateCompletes(window));
        QCOMPARE(window.state("isUpdating").toBool(), false);
        QCOMPARE(window.state("updateComplete").toBool(), false);
        const QStringList lines = window.status().split('\n');
        QVERIFY2(lines.size() == 2 && lines[0].startsWith("Firmware programming failed with error code: ") &&
                     !lines[1].isEmpty(),
                 qPrintable(window.status()));
        QCOMPARE(window.button(), QString("Reset"));
        QVERIFY(window.buttonVisible());
        QCOMPARE(window.progressOpacity(), 1.0);
        const QString lastReport = window.progressText();

        QTest::qWait(1500);  // the device checks resume; the failure stays on screen
        QCOMPARE(window.status(), lines.join('\n'));
        QCOMPARE(window.progressText(), lastReport);

        window.clickButton();
        QCOMPARE(window.state("updateFailed").toBool(), false);
        QCOMPARE(window.button(), QString("Locate firmware.bin"));
        QCOMPARE(window.status(), window.updater.deviceStatus());

        if (!loader.present())
            loader.plug();
        window.chooseFile(path);
        window.clickButton();
        QVERIFY2(updateCompletes(window), qPrintable(window.status()));
        QTRY_VERIFY(holdsImageAndFlag(loader.memory(), image));
    }

private:
    static std::string joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + '\n';
        return text;
    }

    std::unique_ptr<emulator::usb_bench> bench;
};

BENCH_QTEST_MAIN(WindowTest)

#include "window_test.moc"
