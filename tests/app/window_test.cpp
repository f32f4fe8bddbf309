// The real window on the offscreen platform, driven with mouse clicks and key presses,
// with the real controller and engine talking to the emulated instrument.

#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>

#include "bench_qtest_main.h"
#include "dfu_updater.h"
#include "firmware_image.h"
#include "usb_bench.h"
#include "window_harness.h"

namespace {

constexpr int updateTimeout = 60000;

bool waitUntilEnded(const Window& window)
{
    return QTest::qWaitFor([&] { return window.updateEnded(); }, updateTimeout);
}

// Every visible text of the window's page (not of its dialogs) lies within the window,
// and one that is wider than its box wraps.
QStringList textsOutsideTheWindow(const Window& window)
{
    // Positioners place their children at the next frame.
    QSignalSpy frame(window.root, &QQuickWindow::frameSwapped);
    window.root->update();
    frame.wait(2000);
    QStringList outside;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        if (item->inherits("QQuickText")) {
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            const double contentWidth = item->property("contentWidth").toDouble();
            if (box.left() < 0 || box.right() > window.root->width() || box.top() < 0 ||
                box.bottom() > window.root->height() || contentWidth > item->width() + 0.5)
                outside << item->property("text").toString();
        }
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(window.root->contentItem());
    return outside;
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { writeFile(fixtures.filePath("older.bin"), olderFirmwareFlash()); }
    void init() { bench = std::make_unique<emulator::usb_bench>("zero"); }
    void cleanup() { bench.reset(); }

    void startsWithNoFileAndTheDeviceStatus()
    {
        bench->add("tessaro");
        Window window;
        QVERIFY(window.root);
        QCOMPARE(window.root->title(), QString("TessaroStation PRO Firmware Updater v" TESSARO_VERSION));
        QCOMPARE(window.root->size(), QSize(640, 640));
        QCOMPARE(window.status(), QString("DFU Device: Not Detected"));
        QCOMPARE(window.button(), QString("Locate firmware.bin"));
        QVERIFY(!window.shown("progressLabel"));
        QVERIFY(!window.shown("fileInfo"));
        QVERIFY(!window.shown("chooseAnotherButton"));
        QCOMPARE(window.state("progressBarColor").value<QColor>(), QColor("black"));
        QTRY_COMPARE_WITH_TIMEOUT(window.status(), QString("DFU Device: Detected"), 5000);
    }

    // The title takes the version from the application, so that a release changes no
    // catalogue.
    void titleFollowsTheApplicationVersion()
    {
        Window window;
        QCoreApplication::setApplicationVersion("9.8.7");
        QCOMPARE(window.root->title(), QString("TessaroStation PRO Firmware Updater v9.8.7"));
    }

    void cancellingTheFileDialogChoosesNothing()
    {
        Window window;
        QVERIFY(window.click("updateButton"));
        QObject* dialog = window.root->findChild<QObject*>("fileDialog");
        QTRY_VERIFY(dialog->property("visible").toBool());
        QMetaObject::invokeMethod(dialog, "close");
        QCOMPARE(window.state("firmwareSelected").toBool(), false);
        QCOMPARE(window.button(), QString("Locate firmware.bin"));
    }

    // The file's name, size and digest, or why it is refused; Start only for an image
    // that passes, by click or by key.
    void choosingAFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shown");
        const QByteArray image = firmwareImage();
        const QString digest = QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex().left(16));
        QTest::newRow("image") << "firmware.bin" << image << true
                               << "firmware.bin · 492000 bytes · SHA-256 " + digest + "…";
        QTest::newRow("spaces, #, % and non-ASCII") << "fw #2 100% Müller.bin" << image << true
                                                    << "fw #2 100% Müller.bin · 492000 bytes · SHA-256 " + digest + "…";
        QTest::newRow("empty") << "empty.bin" << QByteArray() << false << "empty.bin is refused. The file is empty.";
        QTest::newRow("too large") << "big.bin" << firmwareImage(512000) << false
                                   << "big.bin is refused. The file has 512000 bytes, more than the instrument's "
                                      "application area holds (507904 bytes).";
        QTest::newRow("not an image") << "notes.bin" << QByteArray(1024, 'x') << false
                                      << "notes.bin is refused. This file is not a firmware image for the TessaroStation "
                                         "PRO: its initial stack pointer 0x78787878 is not a word-aligned address from "
                                         "0x20000000 to 0x20020000.";
    }

    void choosingAFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QTemporaryDir directory;
        const QString path = writeFile(directory.filePath(name), bytes);
        Window window;
        QTest::ignoreMessage(QtDebugMsg, qPrintable("Firmware selected: " + QUrl::fromLocalFile(path).toString()));
        QVERIFY(window.chooseFile(path));
        QTEST(window.text("fileInfo"), "shown");
        QCOMPARE(window.button(), QString("Start Firmware Update"));
        QCOMPARE(window.item("updateButton")->isEnabled(), accepted);
        QVERIFY(window.shown("chooseAnotherButton"));
        QVERIFY(textsOutsideTheWindow(window).isEmpty());
        if (accepted)
            return;
        QTest::failOnWarning(QRegularExpression("."));
        QVERIFY(window.click("updateButton"));
        window.item("updateButton")->forceActiveFocus();
        window.pressKey(Qt::Key_Space);
        window.pressKey(Qt::Key_Return);
        QCOMPARE(window.state("isUpdating").toBool(), false);
        QVERIFY(!window.updater.updateRunning());
    }

    // A refused file is replaced by another without a reset.
    void chooseAnotherFileWithoutReset()
    {
        QTemporaryDir directory;
        Window window;
        QVERIFY(window.chooseFile(writeFile(directory.filePath("big.bin"), firmwareImage(512000))));
        QVERIFY(!window.item("updateButton")->isEnabled());
        QVERIFY(window.click("eraseSwitch"));
        QVERIFY(window.chooseFile(writeFile(directory.filePath("firmware.bin"), firmwareImage())));
        QVERIFY(window.text("fileInfo").startsWith("firmware.bin · 492000 bytes"));
        QVERIFY(window.item("updateButton")->isEnabled());
        QCOMPARE(window.state("eraseAllMemory").toBool(), true);
    }

    // The label shows each report; the stage follows the reports' descriptions. The
    // reports stand in for the engine's, which cannot yet say each of these.
    void progressReportsAndStages_data()
    {
        QTest::addColumn<QString>("desc");
        QTest::addColumn<qulonglong>("progress");
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("stage");
        QTest::newRow("erase") << "Erase page[241]" << 10ull << 49152ull << "Erase page[241]: 10% completed (49152 bytes)"
                               << "Erasing";
        QTest::newRow("skip") << "Skip  page[003]" << 1ull << 4096ull << "Skip  page[003]: 1% completed (4096 bytes)"
                              << "Erasing";
        QTest::newRow("program") << "Download page[003]" << 50ull << 512ull
                                 << "Download page[003]: 50% completed (512 bytes)" << "Programming";
        QTest::newRow("verify") << "Verifying" << 20ull << 98400ull << "Verifying: 20% completed (98400 bytes)"
                                << "Verifying";
        QTest::newRow("verify, other case") << "VERIFY page[010]" << 20ull << 98400ull
                                            << "VERIFY page[010]: 20% completed (98400 bytes)" << "Verifying";
        QTest::newRow("flag") << "Writing success flag: " << 1ull << 1ull
                              << "Writing success flag: : 1% completed (1 bytes)" << "Writing the success flag";
        QTest::newRow("success report alone does not complete")
            << "Success flag written!" << 100ull << 100ull << "Success flag written!: 100% completed (100 bytes)"
            << "Writing the success flag";
    }

    void progressReportsAndStages()
    {
        QFETCH(QString, desc);
        QFETCH(qulonglong, progress);
        QFETCH(qulonglong, bytes);
        QFETCH(QString, stage);
        QTemporaryDir directory;
        // The instrument's first string comes late and its first erase fails: a device check
        // holds the engine thread while the reports below are made, and the run ends soon.
        bench->add(instrument("fault=delay=300@string#1,fault=stall@erase#1"));
        Window window;
        QVERIFY(window.chooseFile(writeFile(directory.filePath("firmware.bin"), firmwareImage())));
        window.updater.checkForDevice();
        QVERIFY(window.click("updateButton"));
        QVERIFY(window.state("isUpdating").toBool());
        QCOMPARE(window.state("stage").toString(), QString("Starting"));
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral(" %1: %2% (%3 bytes)").arg(desc).arg(progress).arg(bytes)));
        emit window.updater.progressUpdated(desc, progress, bytes);
        QTEST(window.progressText(), "label");
        QCOMPARE(window.item("progressBar")->property("value").toDouble(), static_cast<double>(progress) / 100.0);
        QCOMPARE(window.state("stage").toString(), stage);
        QCOMPARE(window.state("updateComplete").toBool(), false);
        const QStringList outside = textsOutsideTheWindow(window);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(" | ")));
        QVERIFY(waitUntilEnded(window));
    }

    void missingInstallerWritesAConsoleMessage()
    {
        Window window;
        QTest::ignoreMessage(QtDebugMsg, "Failed to launch KorvelinDfuDriverInstaller.exe");
        QMetaObject::invokeMethod(window.root, "installDriver");
    }

    // File chosen, Start, the stages in order, complete, Reset. During the update Start
    // is hidden and disabled: a click where it was, Space and Return on it start no
    // second update; the erase switch is disabled; the window refuses to close.
    void wholeUpdate_data()
    {
        QTest::addColumn<bool>("eraseAll");
        QTest::addColumn<QString>("eraseRequest");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("page by page") << false << "erase " << "firmware.bin";
        QTest::newRow("whole flash, a name QML must encode") << true << "mass-erase " << "fw #2 100% Müller.bin";
    }

    void wholeUpdate()
    {
        QFETCH(bool, eraseAll);
        QFETCH(QString, eraseRequest);
        QFETCH(QString, fileName);
        QTemporaryDir directory;
        const QByteArray image = firmwareImage();
        const QString path = writeFile(directory.filePath(fileName), image);
        emulator::emulated_device& loader = bench->add(instrument("timing=realistic"));

        Window window;
        QVERIFY(window.chooseFile(path));
        if (eraseAll)
            QVERIFY(window.click("eraseSwitch"));
        QCOMPARE(window.state("eraseAllMemory").toBool(), eraseAll);
        QSignalSpy finished(&window.updater, &DFUUpdater::updateFinished);
        QStringList stages;
        QTimer stageWatch;
        connect(&stageWatch, &QTimer::timeout, this, [&] {
            const QString stage = window.state("stage").toString();
            if (stages.isEmpty() || stages.last() != stage)
                stages << stage;
        });
        stageWatch.start(5);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Sending firmware file:  file://"));
        window.item("updateButton")->forceActiveFocus();
        QVERIFY(window.click("updateButton"));
        QCOMPARE(window.status(), QString("Updating firmware..."));
        QVERIFY(!window.buttonVisible());
        QVERIFY(!window.item("updateButton")->isEnabled());
        QVERIFY(window.shown("unplugNotice"));
        QVERIFY(window.shown("stageLabel"));
        QVERIFY(!window.item("eraseSwitch")->isEnabled());

        QTest::failOnWarning(QRegularExpression("refused"));
        QTRY_VERIFY_WITH_TIMEOUT(window.progressText().startsWith("Erase") || window.progressText().startsWith("Download"),
                                 updateTimeout);
        window.clickAt("updateButton");
        window.pressKey(Qt::Key_Space);
        window.pressKey(Qt::Key_Return);
        window.clickAt("eraseSwitch");
        QCOMPARE(window.state("eraseAllMemory").toBool(), eraseAll);
        QTRY_VERIFY_WITH_TIMEOUT(window.state("elapsedSeconds").toInt() >= 1, 5000);
        QVERIFY(window.text("stageLabel").contains(QRegularExpression("^\\w.* · \\d+:[0-5]\\d elapsed$")));

        window.root->close();
        QVERIFY(window.root->isVisible());
        QTRY_VERIFY(window.popupShown("closeRefusal"));
        QVERIFY(window.click("closeRefusalButton"));
        QTRY_VERIFY(!window.popupShown("closeRefusal"));

        QVERIFY(waitUntilEnded(window));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].toInt(), 0);
        QCOMPARE(window.status(), QString("Update complete! Please power cycle your device."));
        QCOMPARE(window.button(), QString("Reset"));
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
        const QStringList log = QString::fromStdString(joined(loader.log_lines())).split('\n');
        QVERIFY(!log.filter(QRegularExpression("^" + eraseRequest)).isEmpty());
        QCOMPARE(stages.mid(stages.indexOf("Erasing")),
                 QStringList({"Erasing", "Programming", "Verifying", "Writing the success flag"}));

        QVERIFY(window.click("updateButton"));
        QCOMPARE(window.button(), QString("Locate firmware.bin"));
        QCOMPARE(window.state("eraseAllMemory").toBool(), false);
        QCOMPARE(window.item("eraseSwitch")->property("checked").toBool(), false);
        QCOMPARE(window.status(), window.updater.deviceStatus());
        QTRY_COMPARE(window.status(), QString("DFU Device: Detected"));
        window.root->close();
        QVERIFY(!window.root->isVisible());
    }

    // A failed update: the code, the engine's words and advice in a failure panel,
    // every text inside the window, the engine's whole output in Details (copyable);
    // Try again keeps the file and the erase choice and programs the instrument.
    void failedUpdateThenTryAgain()
    {
        QTemporaryDir directory;
        const QByteArray image = firmwareImage();
        const QString path = writeFile(directory.filePath("firmware.bin"), image);
        emulator::emulated_device& loader = bench->add(instrument("fault=status=10@write#3"));

        Window window;
        QVERIFY(window.chooseFile(path));
        QVERIFY(window.click("eraseSwitch"));
        QVERIFY(window.click("updateButton"));
        QVERIFY(waitUntilEnded(window));
        QCOMPARE(window.state("updateFailed").toBool(), true);
        QCOMPARE(window.status(), QString("Update failed"));
        QVERIFY(window.shown("failurePanel"));
        QVERIFY(window.text("failureHeadline").startsWith("Firmware programming failed with error code: "));
        QVERIFY(!window.text("failureReason").isEmpty());
        QVERIFY(window.text("failureAdvice").contains("check the USB cable"));
        QCOMPARE(window.button(), QString("Try again"));
        QVERIFY(window.shown("progressLabel"));
        QVERIFY(window.progressText().startsWith("Download page["));
        const QStringList outside = textsOutsideTheWindow(window);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(" | ")));

        QVERIFY(window.click("detailsButton"));
        QTRY_VERIFY(window.popupShown("detailsDialog"));
        const QString details = window.text("detailsText");
        QVERIFY2(details.contains("Performing mass erase") && details.contains(window.text("failureReason")),
                 qPrintable(details));
        QCOMPARE(details, window.updater.engineOutput());
        QVERIFY(window.click("copyDetailsButton"));
        QCOMPARE(QGuiApplication::clipboard()->text(), details);
        QVERIFY(window.click("closeDetailsButton"));
        QTRY_VERIFY(!window.popupShown("detailsDialog"));
        QTRY_COMPARE(window.status(), QString("DFU Device: Detected"));

        QVERIFY(window.click("updateButton"));
        QVERIFY(window.state("isUpdating").toBool());
        QVERIFY(!window.shown("failurePanel"));
        QVERIFY(waitUntilEnded(window));
        QVERIFY2(window.state("updateComplete").toBool(), qPrintable(window.text("failureReason")));
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
        const QStringList log = QString::fromStdString(joined(loader.log_lines())).split('\n');
        QVERIFY(log.filter(QRegularExpression("^mass-erase ")).size() >= 2);
    }

    // The file is read once at Start, and those bytes are checked, shown and written.
    // Replaced after it was chosen, it is shown anew (or refused, with the reason, before
    // anything is erased); replaced again after Start, while a device check still holds
    // the engine, it is not what reaches the instrument.
    void fileReplacedBeforeStart_data()
    {
        QTest::addColumn<QByteArray>("replacement");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shown");
        const QByteArray other = firmwareImage(300000, 0x600DF00D);
        const QString digest = QString::fromLatin1(QCryptographicHash::hash(other, QCryptographicHash::Sha256).toHex().left(16));
        QTest::newRow("another image") << other << true << "firmware.bin · 300000 bytes · SHA-256 " + digest + "…";
        QTest::newRow("not an image") << QByteArray(1024, 'x') << false
                                      << "firmware.bin is refused. This file is not a firmware image for the TessaroStation "
                                         "PRO: its initial stack pointer 0x78787878 is not a word-aligned address from "
                                         "0x20000000 to 0x20020000.";
    }

    void fileReplacedBeforeStart()
    {
        QFETCH(QByteArray, replacement);
        QFETCH(bool, accepted);
        QFETCH(QString, shown);
        QTemporaryDir directory;
        const QString path = writeFile(directory.filePath("firmware.bin"), firmwareImage());
        emulator::emulated_device& loader = bench->add(instrument("fault=delay=300@string#1+"));
        Window window;
        QVERIFY(window.chooseFile(path));
        QVERIFY(window.text("fileInfo").startsWith("firmware.bin · 492000 bytes"));
        QVERIFY(window.item("updateButton")->isEnabled());

        writeFile(path, replacement);
        // A slow device check holds the engine thread, so the update's run starts only
        // after the file has been replaced once more.
        window.updater.checkForDevice();
        QVERIFY(window.click("updateButton"));
        writeFile(path, QByteArray(400000, 'y'));
        QCOMPARE(window.text("fileInfo"), shown);
        QCOMPARE(window.state("isUpdating").toBool(), accepted);
        QCOMPARE(window.updater.updateRunning(), accepted);
        if (!accepted) {
            QCOMPARE(window.button(), QString("Start Firmware Update"));
            QVERIFY(!window.item("updateButton")->isEnabled());
            return;
        }
        QVERIFY(waitUntilEnded(window));
        QVERIFY2(window.state("updateComplete").toBool(), qPrintable(window.text("failureReason")));
        QVERIFY(holdsImageAndFlag(loader.memory(), replacement));
    }

    // After a failure the progress line keeps the engine's last real report: not its
    // failure notice (at 50 of 100 whatever was done), and not a completion that the
    // engine's status then denies.
    void failureKeepsTheLastRealReport_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("lastReport");
        QTest::newRow("read back differs") << "fault=ignore@write#200" << "Verify: ";
        // The seventh ABORT of the run is the one that returns the part to idle after the
        // flag was read back (before it: two of the preparation, two around each read-back).
        QTest::newRow("flag written, then the run fails") << "fault=stall@abort#7" << "Success flag written!: ";
    }

    void failureKeepsTheLastRealReport()
    {
        QFETCH(QString, fault);
        QFETCH(QString, lastReport);
        QTemporaryDir directory;
        const QString path = writeFile(directory.filePath("firmware.bin"), firmwareImage());
        bench->add(instrument(fault));
        Window window;
        QVERIFY(window.chooseFile(path));
        QStringList statuses;
        QTimer statusWatch;
        connect(&statusWatch, &QTimer::timeout, this, [&] {
            if (statuses.isEmpty() || statuses.last() != window.status())
                statuses << window.status();
        });
        statusWatch.start(5);
        QVERIFY(window.click("updateButton"));
        QVERIFY(waitUntilEnded(window));
        statusWatch.stop();

        QVERIFY(window.state("updateFailed").toBool());
        QVERIFY(!window.state("updateComplete").toBool());
        QVERIFY2(!statuses.contains("Update complete! Please power cycle your device."), qPrintable(statuses.join(" | ")));
        QCOMPARE(window.status(), QString("Update failed"));
        const QRegularExpressionMatch report =
            QRegularExpression("^" + QRegularExpression::escape(lastReport) + "(\\d+)% completed \\(\\d+ bytes\\)$")
                .match(window.progressText());
        QVERIFY2(report.hasMatch(), qPrintable(window.progressText()));
        QCOMPARE(window.item("progressBar")->property("value").toDouble(), report.captured(1).toDouble() / 100.0);
    }

    void unopenableInstrumentIsNamed()
    {
        bench->add("tessaro,unopenable");
        Window window;
        QTRY_VERIFY_WITH_TIMEOUT(window.status().startsWith("DFU Device: Found but cannot be opened (LIBUSB_ERROR_IO)."),
                                 5000);
        QVERIFY(textsOutsideTheWindow(window).isEmpty());
    }

private:
    static std::string joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + '\n';
        return text;
    }

    // The instrument's boot loader running an older firmware with its success flag.
    std::string instrument(const QString& options) const
    {
        return ("tessaro,image=" + fixtures.filePath("older.bin") + "," + options).toStdString();
    }

    std::unique_ptr<emulator::usb_bench> bench;
    QTemporaryDir fixtures;
};

BENCH_QTEST_MAIN(WindowTest)

#include "window_test.moc"
