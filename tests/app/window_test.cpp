// The real window on the offscreen platform, driven with mouse clicks and key presses,
// with the real controller and engine talking to the emulated instrument.

#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QMap>
#include <QTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <memory>

#include "bench_requests.h"
#include "bench_qtest_main.h"
#include "dfu_updater.h"
#include "firmware_image.h"
#include "usb_bench.h"
#include "window_harness.h"

namespace {

constexpr int update_timeout = 60000;

bool waitUntilEnded(const Window& window)
{
    return QTest::qWaitFor([&] { return window.updateEnded(); }, update_timeout);
}

QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The visible items of the window's page (not of its dialogs), parents before children.
QList<QQuickItem*> visibleItems(const Window& window)
{
    QList<QQuickItem*> items;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        items << item;
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(window.root->contentItem());
    return items;
}

// Every visible text of the window's page lies within the window, and one that is wider
// than its box wraps.
QStringList textsOutsideTheWindow(const Window& window)
{
    QSignalSpy frame(window.root, &QQuickWindow::frameSwapped);
    window.root->update();
    frame.wait(2000);
    QStringList outside;
    for (QQuickItem* item : visibleItems(window)) {
        if (!item->inherits("QQuickText"))
            continue;
        const QRectF box = sceneRect(item);
        const double contentWidth = item->property("contentWidth").toDouble();
        if (box.left() < 0 || box.right() > window.root->width() || box.top() < 0 ||
            box.bottom() > window.root->height() || contentWidth > item->width() + 0.5)
            outside << item->property("text").toString();
    }
    return outside;
}

// How many visible texts of the window's page say exactly this.
qsizetype timesShown(const Window& window, const QString& text)
{
    const QList<QQuickItem*> items = visibleItems(window);
    return std::count_if(items.begin(), items.end(), [&](const QQuickItem* item) {
        return item->inherits("QQuickText") && item->property("text").toString() == text;
    });
}

// A failed update's bar keeps where the update stopped, drawn and named as stopped.
bool barShownStopped(const Window& window)
{
    return window.item("progressBar")->property("stopped").toBool() &&
           window.accessibleName("progressBar") == "Stopped: " + window.progressText();
}

// What the not-answering line said while the update ran, each change once (empty while
// hidden).
struct SilenceWatchOfTheWindow {
    QStringList shown;
    QTimer timer;

    explicit SilenceWatchOfTheWindow(const Window& window)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, &window] {
            if (window.phase() != DFUUpdater::Updating)
                return;
            const QString line = window.shown("unansweredNotice") ? window.text("unansweredNotice") : QString();
            if (shown.isEmpty() || shown.last() != line)
                shown << line;
        });
        timer.start(5);
    }

    // The seconds the line counted, in order.
    QList<int> counted() const
    {
        QList<int> seconds;
        static const QRegularExpression line("^The instrument has not answered for (\\d+) s\\. Do not unplug it\\.$");
        for (const QString& text : shown)
            if (const QRegularExpressionMatch match = line.match(text); match.hasMatch())
                seconds << match.captured(1).toInt();
        return seconds;
    }
};

// The visible buttons and switches that a screen reader would name by nothing.
QStringList unnamedControls(const Window& window)
{
    QStringList unnamed;
    for (QQuickItem* item : visibleItems(window))
        if (item->inherits("QQuickAbstractButton") && window.accessibleName(item).isEmpty())
            unnamed << item->objectName();
    return unnamed;
}

// Where the named popup is drawn in the window.
QRectF popupRect(const Window& window, const char* name)
{
    const auto* content = window.root->findChild<QObject*>(name)->property("contentItem").value<QQuickItem*>();
    return sceneRect(content->parentItem());
}

// The visible text item of the window's page that shows these words.
QQuickItem* shownText(const Window& window, const QString& words)
{
    for (QQuickItem* item : visibleItems(window))
        if (item->inherits("QQuickText") && item->property("text").toString() == words)
            return item;
    return nullptr;
}

// The popups of the window that are open.
QStringList shownPopups(const Window& window)
{
    QStringList shown;
    for (QObject* candidate : window.root->findChildren<QObject*>())
        if (candidate->inherits("QQuickPopup") && candidate->property("visible").toBool())
            shown << candidate->objectName() + " " + candidate->metaObject()->className();
    return shown;
}

// The application's windows on screen: a popup list of another toolkit is one.
int visibleWindows()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return int(std::count_if(windows.begin(), windows.end(), [](const QWindow* each) { return each->isVisible(); }));
}

// The labels that a running update shows, one entry each time the shown stage changes,
// and whether the bar ever went back. Each change of the stage and of the bar is read as
// it comes: a stage that lasts a few milliseconds is shown too.
struct UpdateWatch {
    QStringList stages;
    bool barWentBack = false;
    double lastValue = 0;
    QMap<QString, int> moves;  // of the bar, while each label was shown
    QObject context;  // ends the connections with the watch

    explicit UpdateWatch(const Window& window)
    {
        const auto look = [this, &window] {
            const QString label = window.progressText();
            const QString stage = label.section(QStringLiteral(" · "), 0, 0);
            if (window.phase() == DFUUpdater::Updating && (stages.isEmpty() || stages.last() != stage))
                stages << stage;
            const double value = window.item("progressBar")->property("value").toDouble();
            barWentBack = barWentBack || value < lastValue;
            moves[stage] += value != lastValue;
            lastValue = value;
        };
        QObject::connect(&window.updater, &DFUUpdater::stageChanged, &context, look);
        QObject::connect(&window.updater, &DFUUpdater::progressChanged, &context, look);
    }
};

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    // Written once for the whole run, as instrument() names this file in the devices it describes.
    // A failure to write throws, instead of leaving the tests with a file that is not there.
    void initTestCase() { writeFile(fixtures.filePath("older.bin"), olderFirmwareFlash()); }
    void init() { bench = std::make_unique<emulator::usb_bench>("zero"); }
    void cleanup() { bench.reset(); }

    void startsWithNoFileAndTheDeviceStatus()
    {
        bench->add(instrument().toStdString());
        Window window;
        QVERIFY(window.root);
        QCOMPARE(window.root->title(), QString("TessaroStation PRO Firmware Updater v" TESSARO_VERSION));
        QCOMPARE(window.root->size(), QSize(640, 640));
        QCOMPARE(window.status(), QString("DFU Device: Not Detected"));
        QCOMPARE(window.button(), QString("Locate firmware.bin"));
        QVERIFY(!window.shown("progressLabel"));
        QCOMPARE(window.item("progressBar")->opacity(), 0.0);
        QVERIFY(!window.shown("fileInfo"));
        QVERIFY(!window.shown("chooseAnotherButton"));
        QVERIFY(window.shown("eraseExplanation"));
        // The keyboard starts on the first step.
        QTRY_VERIFY(window.item("updateButton")->hasActiveFocus());
        QTRY_COMPARE_WITH_TIMEOUT(window.status(), QString("DFU Device: Detected"), 5000);
        QCOMPARE(window.phase(), DFUUpdater::InstrumentReady);
        QCOMPARE(window.accessibleName("eraseSwitch"), QString("Erase all memory"));
        QCOMPARE(unnamedControls(window), QStringList());
    }

    // At any scale factor (the suite runs this once more at QT_SCALE_FACTOR=2) the window
    // opens within the screen's free area, and so does its least size; a page taller
    // than the window scrolls down to its last words.
    void windowFitsTheScreen()
    {
        Window window;
        const QRect free = window.root->screen()->availableGeometry();
        QVERIFY(window.root->width() <= free.width() && window.root->height() <= free.height());
        QVERIFY(window.root->minimumWidth() <= free.width() && window.root->minimumHeight() <= free.height());
        QQuickItem* page = window.item("page");
        page->setProperty("contentY", std::max(0.0, page->property("contentHeight").toDouble() - page->height()));
        QQuickItem* last = window.item("eraseExplanation");
        const QRectF shown = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
        QVERIFY2(shown.top() >= 0 && shown.bottom() <= window.root->height(), qPrintable(QString::number(shown.bottom())));

        // Much wider, as maximized on a large screen: the column stays centred, at a
        // width that reads well.
        window.root->resize(1600, window.root->height());
        QQuickItem* column = window.item("pageColumn");
        QTRY_COMPARE(column->width(), 720.0);
        QCOMPARE(column->mapToScene(QPointF(column->width() / 2, 0)).x(), 800.0);
    }

    // The title takes the version from the application, so that a release changes no
    // catalogue.
    void titleFollowsTheApplicationVersion()
    {
        Window window;
        // Set after the window has been loaded, so the title has to follow the change; a title
        // read once at load would still show the old version.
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
        QVERIFY(!window.updater.firmware().chosen);
        QCOMPARE(window.button(), QString("Locate firmware.bin"));
    }

    // The file's name, size and digest, or why it is refused; with an instrument ready,
    // Start only for an image that passes, by click or by key.
    void choosingAFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("reason");
        const QByteArray image = firmwareImage();
        const QString digest = QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex().left(16));
        QTest::newRow("image") << "firmware.bin" << image << true
                               << "firmware.bin · 492000 bytes · SHA-256 " + digest + "…" << "";
        QTest::newRow("spaces, #, % and non-ASCII") << "fw #2 100% Müller.bin" << image << true
                                                    << "fw #2 100% Müller.bin · 492000 bytes · SHA-256 " + digest + "…"
                                                    << "";
        QTest::newRow("empty") << "empty.bin" << QByteArray() << false << "empty.bin is refused. The file is empty."
                               << "";
        QTest::newRow("too large") << "big.bin" << firmwareImage(512000) << false
                                   << "big.bin is refused. The file has 512000 bytes, more than the instrument's "
                                      "application area holds (507904 bytes)." << "";
        QTest::newRow("not an image") << "notes.bin" << QByteArray(1024, 'x') << false
                                      << "notes.bin is refused. This file is not firmware for the TessaroStation PRO"
                                      << "Its initial stack pointer 0x78787878 is not a word-aligned address from "
                                         "0x20000000 to 0x20020000.";
    }

    void choosingAFile()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        QTemporaryDir directory;
        const QString path = writeFile(directory.filePath(name), bytes);
        emulator::emulated_device& loader = bench->add(instrument().toStdString());
        Window window;
        QTRY_COMPARE_WITH_TIMEOUT(window.status(), QString("DFU Device: Detected"), 5000);
        QTest::ignoreMessage(QtDebugMsg, qPrintable("Firmware selected: " + QUrl::fromLocalFile(path).toString()));
        QVERIFY(window.chooseFile(path));
        QTEST(window.text("fileInfo"), "shown");
        QFETCH(QString, reason);
        QCOMPARE(window.shown("fileReason") ? window.text("fileReason") : QString(), reason);
        QCOMPARE(window.button(), QString("Start Firmware Update"));
        QCOMPARE(window.enabled("updateButton"), accepted);
        QCOMPARE(window.phase(), accepted ? DFUUpdater::FileAccepted : DFUUpdater::InstrumentReady);
        QVERIFY(window.shown("chooseAnotherButton"));
        QVERIFY(textsOutsideTheWindow(window).isEmpty());
        if (accepted)
            return;
        QTest::failOnWarning(QRegularExpression("."));
        QVERIFY(window.click("updateButton"));
        window.item("updateButton")->forceActiveFocus();
        window.pressKey(Qt::Key_Space);
        window.pressKey(Qt::Key_Return);
        QVERIFY(!window.updater.updateRunning());
        QCOMPARE(requestsBeyondChecks(loader), QStringList());
    }

    // A refused file is replaced by another without a reset.
    void chooseAnotherFileWithoutReset()
    {
        QTemporaryDir directory;
        bench->add(instrument().toStdString());
        Window window;
        QTRY_COMPARE_WITH_TIMEOUT(window.status(), QString("DFU Device: Detected"), 5000);
        QVERIFY(window.chooseFile(writeFile(directory.filePath("big.bin"), firmwareImage(512000))));
        QVERIFY(!window.enabled("updateButton"));
        // Switched between the two choices, so that the last line can show that a new file does
        // not reset the erase setting.
        QVERIFY(window.click("eraseSwitch"));
        // chooseFile picks chooseAnotherButton when the controller holds a file. A refused file
        // must count as held: otherwise the disabled Start would be clicked and no dialog would
        // open.
        QVERIFY(window.chooseFile(writeFile(directory.filePath("firmware.bin"), firmwareImage())));
        QVERIFY(window.text("fileInfo").startsWith("firmware.bin · 492000 bytes"));
        QVERIFY(window.enabled("updateButton"));
        QCOMPARE(window.item("eraseSwitch")->property("checked").toBool(), true);
    }

    // The switch and its label are one control: a click anywhere on the words or on the
    // track turns it on, a second one off.
    void eraseSwitchTogglesAnywhere_data()
    {
        QTest::addColumn<bool>("onTheWords");
        QTest::addColumn<QPointF>("where");
        QTest::newRow("the words' first letter") << true << QPointF(0.03, 0.5);
        QTest::newRow("the words' middle") << true << QPointF(0.5, 0.5);
        QTest::newRow("the track's middle") << false << QPointF(0.5, 0.5);
        QTest::newRow("the track's right end") << false << QPointF(0.95, 0.5);
    }

    void eraseSwitchTogglesAnywhere()
    {
        QFETCH(bool, onTheWords);
        QFETCH(QPointF, where);
        Window window;
        QQuickItem* toggle = window.item("eraseSwitch");
        QQuickItem* part = onTheWords ? shownText(window, "Erase all memory") : toggle->property("indicator").value<QQuickItem*>();
        QVERIFY(part);
        window.clickItem(part, where);
        QVERIFY(toggle->property("checked").toBool());
        window.clickItem(part, where);
        QVERIFY(!toggle->property("checked").toBool());
    }

    // Closed, the file dialog leaves nothing over the window. It reopens in the folder of
    // the last file, with that folder's files listed and nothing typed before; a click on
    // one and on Open chooses it, and the keyboard's focus waits on Start.
    void fileDialogReopensInTheFolderLastUsed()
    {
        QTemporaryDir directory;
        bench->add(instrument().toStdString());
        writeFile(directory.filePath("other.bin"), firmwareImage(8192));
        Window window;
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::InstrumentReady, 5000);
        QVERIFY(window.chooseFile(writeFile(directory.filePath("firmware.bin"), firmwareImage())));
        QCOMPARE(shownPopups(window), QStringList());
        QCOMPARE(visibleWindows(), 1);

        QVERIFY(window.click("chooseAnotherButton"));
        QTRY_VERIFY(window.fileDialogPopup());
        QTRY_VERIFY(window.fileDialogButton("other.bin"));
        window.clickItem(window.fileDialogButton("other.bin"));
        window.clickItem(window.fileDialogButton("Open"));
        QTRY_VERIFY(!window.fileDialogPopup());
        QVERIFY2(window.text("fileInfo").startsWith("other.bin · 8192 bytes"), qPrintable(window.text("fileInfo")));
        QCOMPARE(shownPopups(window), QStringList());
        QTRY_VERIFY(window.item("updateButton")->hasActiveFocus());
    }

    // What the window says and allows for each kind of instrument and file, and where
    // the user's next step takes it. Start is pressed wherever it is shown: without
    // exactly one openable instrument in update mode and an accepted file it sends
    // nothing.
    void windowStates_data()
    {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("status");
        QTest::addColumn<DFUUpdater::Phase>("phase");
        QTest::addColumn<bool>("startEnabled");
        QTest::addColumn<QString>("next");
        // The line under the status, its instruments in any order.
        QTest::addColumn<QStringList>("guidance");
        const QByteArray image = firmwareImage();
        const QString inUpdateMode = "TessaroStation PRO, serial 3478396B3532, in update mode";
        QTest::newRow("no instrument") << QStringList() << image << "^DFU Device: Not Detected\\.\\.\\.?$"
                                       << DFUUpdater::NoInstrument << false << ""
                                       << QStringList({"Connect the instrument to this computer with its USB cable. An "
                                                       "instrument that is running its firmware is switched to update "
                                                       "mode from here."});
        QTest::newRow("two instruments") << QStringList({instrument("serial=TS0001"), instrument("serial=TS0002")})
                                         << image << "^DFU Device: 2 instruments detected\\. Connect one at a time\\.$"
                                         << DFUUpdater::NoInstrument << false << ""
                                         << QStringList({"TessaroStation PRO, serial TS0001, in update mode",
                                                         "TessaroStation PRO, serial TS0002, in update mode"});
        // The update would match both, and the engine refuses two.
        QTest::newRow("running beside one in update mode")
            << QStringList({instrument(), "runtime,serial=RUN0001"}) << image
            << "^DFU Device: 2 instruments detected\\. Connect one at a time\\.$" << DFUUpdater::NoInstrument << false
            << "" << QStringList({inUpdateMode, "TessaroStation PRO, serial RUN0001, running its firmware"});
        QTest::newRow("unopenable") << QStringList({instrument("unopenable")}) << image
                                    << "^DFU Device: Found but cannot be opened \\(LIBUSB_ERROR_IO\\)\\.\\n"
                                    << DFUUpdater::NoInstrument << false << "" << QStringList();
        QTest::newRow("running instrument")
            << QStringList({"runtime"}) << QByteArray() << "^TessaroStation PRO found, running its firmware$"
            << DFUUpdater::NoInstrument << false << "switch"
            << QStringList({"Serial 3478396B3532. Switch to update mode restarts it in update mode, ready for the "
                            "update."});
        QTest::newRow("file refused") << QStringList({instrument()}) << QByteArray(1024, 'x')
                                      << "^DFU Device: Detected$" << DFUUpdater::InstrumentReady << false << ""
                                      << QStringList({inUpdateMode});
        QTest::newRow("verified complete") << QStringList({instrument()}) << image << "^DFU Device: Detected$"
                                           << DFUUpdater::FileAccepted << true << "complete"
                                           << QStringList({inUpdateMode});
        QTest::newRow("failed part way") << QStringList({instrument("fault=status=10@write#3")}) << image
                                         << "^DFU Device: Detected$" << DFUUpdater::FileAccepted << true << "fail"
                                         << QStringList({inUpdateMode});
    }

    void windowStates()
    {
        QFETCH(QStringList, devices);
        QFETCH(QByteArray, file);
        QFETCH(QString, status);
        QFETCH(DFUUpdater::Phase, phase);
        QFETCH(bool, startEnabled);
        QFETCH(QString, next);
        QFETCH(QStringList, guidance);
        QTemporaryDir directory;
        std::vector<emulator::emulated_device*> added;
        for (const QString& device : devices)
            added.push_back(&bench->add(device.toStdString()));
        Window window;
        if (!file.isEmpty())
            QVERIFY(window.chooseFile(writeFile(directory.filePath("firmware.bin"), file)));
        QTRY_VERIFY2_WITH_TIMEOUT(window.status().contains(QRegularExpression(status)), qPrintable(window.status()), 5000);
        QCOMPARE(window.phase(), phase);
        QCOMPARE(window.shown("deviceGuidance"), !guidance.isEmpty());
        QStringList shownGuidance = window.text("deviceGuidance").split('\n', Qt::SkipEmptyParts);
        shownGuidance.sort();
        guidance.sort();
        QCOMPARE(shownGuidance, guidance);
        QVERIFY(textsOutsideTheWindow(window).isEmpty());
        QCOMPARE(unnamedControls(window), QStringList());

        if (next == "switch") {
            QVERIFY(!window.shown("updateButton"));
            QCOMPARE(window.text("switchButton"), QString("Switch to update mode"));
            QVERIFY(window.click("switchButton"));
            QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::InstrumentReady, 15000);
            QCOMPARE(window.status(), QString("DFU Device: Detected"));
            QVERIFY(!window.shown("switchButton"));
            QCOMPARE(window.button(), QString("Locate firmware.bin"));
            return;
        }
        QVERIFY(!window.shown("switchButton"));
        QCOMPARE(window.enabled("updateButton"), startEnabled);
        if (!startEnabled) {
            window.clickAt("updateButton");
            window.item("updateButton")->forceActiveFocus();
            window.pressKey(Qt::Key_Return);
            QTest::qWait(300);
            QVERIFY(!window.updater.updateRunning());
            for (const emulator::emulated_device* device : added)
                QCOMPARE(requestsBeyondChecks(*device), QStringList());
            return;
        }

        const bool eraseAll = next == "complete";
        if (eraseAll) {
            QVERIFY(window.click("eraseSwitch"));
            QVERIFY(window.click("updateButton"));
            QTRY_VERIFY(window.popupShown("eraseConfirmation"));
            QVERIFY(window.click("eraseConfirmButton"));
        } else {
            QVERIFY(window.click("updateButton"));
        }
        QCOMPARE(window.phase(), DFUUpdater::Updating);
        QVERIFY(waitUntilEnded(window));
        QVERIFY(window.shown("detailsButton"));
        QVERIFY(unnamedControls(window).isEmpty());
        if (next == "complete") {
            QCOMPARE(window.phase(), DFUUpdater::Complete);
            QCOMPARE(window.status(), QString("Update success! Please power cycle your device."));
            QCOMPARE(window.accessibleName("announcer"), window.status());
            QVERIFY(holdsImageAndFlag(added[0]->memory(), file));
            QCOMPARE(window.button(), QString("Update another instrument"));
            QVERIFY(window.click("updateButton"));
            QCOMPARE(window.phase(), DFUUpdater::FileAccepted);
            QCOMPARE(window.button(), QString("Start Firmware Update"));
            QVERIFY(window.text("fileInfo").startsWith("firmware.bin · 492000 bytes"));
            QCOMPARE(window.item("eraseSwitch")->property("checked").toBool(), true);
            QVERIFY(window.enabled("updateButton"));
        } else {
            QCOMPARE(window.phase(), DFUUpdater::Failed);
            QVERIFY(window.shown("failurePanel"));
            QVERIFY2(window.text("failureAdvice").contains("safe to try again"), qPrintable(window.text("failureAdvice")));
            QVERIFY(window.accessibleName("announcer").contains(window.text("failureAdvice")));
            QCOMPARE(window.button(), QString("Try again"));
        }
    }

    // The keyboard alone: Tab reaches Start, Return presses it.
    void tabToStartAndPressReturn()
    {
        QTemporaryDir directory;
        const QByteArray image = firmwareImage(8192);
        emulator::emulated_device& loader = bench->add(instrument().toStdString());
        Window window;
        QVERIFY(window.chooseFile(writeFile(directory.filePath("firmware.bin"), image)));
        // Start is enabled once the file and the instrument are both accepted, and Tab passes over
        // a disabled button, so this wait has to come before tabTo.
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::FileAccepted, 5000);
        QVERIFY(window.tabTo("updateButton"));
        window.pressKey(Qt::Key_Return);
        QCOMPARE(window.phase(), DFUUpdater::Updating);
        QVERIFY(waitUntilEnded(window));
        QCOMPARE(window.phase(), DFUUpdater::Complete);
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
    }

    // Declining the erase question with Return sends the instrument nothing and leaves
    // the window ready to start.
    void decliningTheEraseSendsNothing()
    {
        QTemporaryDir directory;
        emulator::emulated_device& loader = bench->add(instrument().toStdString());
        Window window;
        QVERIFY(window.chooseFile(writeFile(directory.filePath("firmware.bin"), firmwareImage())));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::FileAccepted, 5000);
        QVERIFY(window.click("eraseSwitch"));
        QVERIFY(window.click("updateButton"));
        QTRY_VERIFY(window.popupShown("eraseConfirmation"));
        // Keeping the flash is the default answer, the one Return gives.
        QTRY_VERIFY(window.item("eraseCancelButton")->hasActiveFocus());
        window.pressKey(Qt::Key_Return);
        QTRY_VERIFY(!window.popupShown("eraseConfirmation"));
        QTest::qWait(1500);
        QVERIFY(!window.updater.updateRunning());
        QCOMPARE(window.phase(), DFUUpdater::FileAccepted);
        QCOMPARE(requestsBeyondChecks(loader), QStringList());
        QCOMPARE(flashStart(loader, olderFirmwareFlash().size()), olderFirmwareFlash());
    }

    // Hardware > Install Driver, clicked in the menu bar that Windows shows: an installer
    // that is missing or that the system will not start is named in a message that the
    // user closes; one that starts runs and the window says nothing.
    void installDriverFromTheMenu_data()
    {
        QTest::addColumn<QByteArray>("installer");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        const QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
        QTest::newRow("missing")
            << QByteArray() << false << "Driver installer not found"
            << "TessaroUpdate looks for \"KorvelinDfuDriverInstaller.exe\" in " + folder +
                   ", but it is not there. That program installs the WinUSB driver for the instrument's boot loader "
                   "(USB\\VID_0483&PID_DF11) and for the DFU interface of the running instrument. Place it beside "
                   "TessaroUpdate.exe and choose Hardware > Install Driver again.";
        QTest::newRow("start refused") << QByteArray("#!/bin/sh\n") << false << "Driver installer could not be started"
                                       << "\"KorvelinDfuDriverInstaller.exe\" is in " + folder +
                                              ", but the system refused to start it. Check that the file is complete "
                                              "and that programs may be run from that folder, then choose Hardware > "
                                              "Install Driver again.";
        QTest::newRow("started") << QByteArray("#!/bin/sh\ntouch \"$0.ran\"\n") << true << QString() << QString();
    }

    void installDriverFromTheMenu()
    {
        QFETCH(QByteArray, installer);
        QFETCH(bool, executable);
        QFETCH(QString, title);
        QFETCH(QString, message);
        const QString path = QCoreApplication::applicationDirPath() + "/KorvelinDfuDriverInstaller.exe";
        const auto removeInstaller = qScopeGuard([&] {
            QFile::remove(path);
            QFile::remove(path + ".ran");
        });
        if (!installer.isNull()) {
            writeFile(path, installer);
            if (executable)
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }

        Window window(true);
        if (!title.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, "Failed to launch KorvelinDfuDriverInstaller.exe");
        QVERIFY(window.chooseMenuItem("hardwareMenu", "installDriverItem"));
        if (title.isEmpty()) {
            QTRY_VERIFY(QFile::exists(path + ".ran"));
            QVERIFY(!window.popupShown("installerNotice"));
            return;
        }
        QTRY_VERIFY(window.popupShown("installerNotice"));
        QCOMPARE(window.root->findChild<QObject*>("installerNotice")->property("title").toString(), title);
        QCOMPARE(window.text("installerNoticeText"), message);
        QVERIFY(window.click("installerNoticeButton"));
        QTRY_VERIFY(!window.popupShown("installerNotice"));
    }

    // Another DFU device of its own identifiers, in DFU mode and running an older
    // firmware with its flag: attached beside the instrument, or swapped in for it after
    // the device check that made Start possible. The window's update never writes it.
    void updateWritesOnlyTheInstrument_data()
    {
        QTest::addColumn<bool>("swappedIn");
        QTest::newRow("attached beside the instrument") << false;
        QTest::newRow("swapped in after the check") << true;
    }

    void updateWritesOnlyTheInstrument()
    {
        QFETCH(bool, swappedIn);
        QTemporaryDir directory;
        const QByteArray image = firmwareImage();
        const QString path = writeFile(directory.filePath("firmware.bin"), image);
        emulator::emulated_device& loader = bench->add(instrument().toStdString());
        const std::string strangerDescription = instrument("vid=1209,pid=2002,serial=OTHER1").toStdString();
        emulator::emulated_device* stranger = swappedIn ? nullptr : &bench->add(strangerDescription);

        Window window;
        QVERIFY(window.chooseFile(path));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::FileAccepted, 5000);
        if (swappedIn) {
            // Right after a check, so that the next one comes a second after the click.
            QSignalSpy checked(&window.updater, &DFUUpdater::deviceChecked);
            QVERIFY(checked.wait(3000));
            QCOMPARE(window.phase(), DFUUpdater::FileAccepted);
            loader.unplug();
            stranger = &bench->add(strangerDescription);
        }
        QVERIFY(window.click("updateButton"));
        QVERIFY(waitUntilEnded(window));

        QCOMPARE(requestsBeyondChecks(*stranger), QStringList());
        QCOMPARE(flashStart(*stranger, olderFirmwareFlash().size()), olderFirmwareFlash());
        if (swappedIn) {
            QCOMPARE(window.phase(), DFUUpdater::Failed);
            QCOMPARE(flashStart(loader, olderFirmwareFlash().size()), olderFirmwareFlash());
        } else {
            QCOMPARE(window.phase(), DFUUpdater::Complete);
            QVERIFY(holdsImageAndFlag(loader.memory(), image));
        }
    }

    // File chosen, Start, the stages in order on one bar that never goes back, complete.
    // During the update Start is hidden and disabled: a click where it was, Space and
    // Return on it start no second update; the erase switch is disabled; the window
    // refuses to close.
    void wholeUpdate_data()
    {
        QTest::addColumn<bool>("eraseAll");
        // The request that has to open a line of the instrument's log. The anchor that wholeUpdate
        // puts before it keeps "erase " from matching a mass-erase line.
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
        emulator::emulated_device& loader = bench->add(instrument("timing=realistic").toStdString());

        Window window;
        QVERIFY(window.chooseFile(path));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::FileAccepted, 5000);
        if (eraseAll)
            QVERIFY(window.click("eraseSwitch"));
        QSignalSpy finished(&window.updater, &DFUUpdater::updateFinished);
        UpdateWatch watch(window);
        window.item("updateButton")->forceActiveFocus();
        QVERIFY(window.click("updateButton"));
        if (eraseAll) {
            QTRY_VERIFY(window.popupShown("eraseConfirmation"));
            QVERIFY(window.click("eraseConfirmButton"));
        }
        QCOMPARE(window.status(), QString("Updating firmware..."));
        QVERIFY(!window.buttonVisible());
        QVERIFY(!window.enabled("updateButton"));
        QVERIFY(window.shown("unplugNotice"));
        QVERIFY(window.shown("elapsedLabel"));
        QVERIFY(!window.enabled("eraseSwitch"));

        QTest::failOnWarning(QRegularExpression("refused"));
        QTRY_VERIFY_WITH_TIMEOUT(window.item("progressBar")->property("value").toDouble() > 0, update_timeout);
        window.clickAt("updateButton");
        window.pressKey(Qt::Key_Space);
        window.pressKey(Qt::Key_Return);
        window.clickAt("eraseSwitch");
        QCOMPARE(window.item("eraseSwitch")->property("checked").toBool(), eraseAll);
        QTRY_VERIFY_WITH_TIMEOUT(window.text("elapsedLabel") != "0:00 elapsed", 5000);
        // Counted from the start of this update: a test update takes less than ten minutes.
        QVERIFY2(window.text("elapsedLabel").contains(QRegularExpression("^\\d:[0-5]\\d elapsed$")),
                 qPrintable(window.text("elapsedLabel")));
        // The whole flash's erase takes the first 35 s.
        QVERIFY2(window.progressText().contains(QRegularExpression(
                     eraseAll ? "^Erasing all memory, up to 35 s$" : "^\\w.* · \\d+% of the update$")),
                 qPrintable(window.progressText()));
        QCOMPARE(window.accessibleName("announcer"), window.progressText().section(" · ", 0, 0));

        // Asked to close, the window says why not in a box that leaves the bar and the
        // stage in sight; Return dismisses it, and one left open goes once the update ends.
        window.root->close();
        QVERIFY(window.root->isVisible());
        QTRY_VERIFY(window.popupShown("closeRefusal"));
        const QRectF box = popupRect(window, "closeRefusal");
        for (const char* uncovered : {"progressBar", "progressLabel"})
            QVERIFY2(!box.intersects(sceneRect(window.item(uncovered))), uncovered);
        window.pressKey(Qt::Key_Return);
        QTRY_VERIFY(!window.popupShown("closeRefusal"));
        window.root->close();
        QTRY_VERIFY(window.popupShown("closeRefusal"));

        QVERIFY(waitUntilEnded(window));
        QTRY_VERIFY(!window.popupShown("closeRefusal"));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished[0][0].toInt(), 0);
        QCOMPARE(window.phase(), DFUUpdater::Complete);
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
        const QStringList log = QString::fromStdString(joined(loader.log_lines())).split('\n');
        QVERIFY(!log.filter(QRegularExpression("^" + eraseRequest)).isEmpty());
        // The erase of all memory is one request that the instrument takes up to 35 s for:
        // the window says so, and its bar moves on meanwhile.
        const QString massErase = "Erasing all memory, up to 35 s";
        const QStringList erasing = eraseAll ? QStringList({"Erasing", massErase, "Erasing"}) : QStringList({"Erasing"});
        QCOMPARE(watch.stages.mid(watch.stages.indexOf("Erasing")),
                 erasing + QStringList({"Programming", "Verifying", "Writing the success flag"}));
        if (eraseAll)
            QVERIFY2(watch.moves.value(massErase) >= 30, qPrintable(QString::number(watch.moves.value(massErase))));
        QVERIFY(!watch.barWentBack);

        // The engine's words stay reachable after a success.
        QVERIFY(window.click("detailsButton"));
        QTRY_VERIFY(window.popupShown("detailsDialog"));
        QVERIFY(window.text("detailsText").contains("Flag written successfully"));
        QVERIFY(window.click("closeDetailsButton"));
        QTRY_VERIFY(!window.popupShown("detailsDialog"));
        window.root->close();
        QVERIFY(!window.root->isVisible());
    }

    // Over the same firmware, or one that differs in a few pages, the update rewrites only
    // those: while it runs the window shows how many differ, once complete what was
    // rewritten, and a screen reader hears that with the result. The next instrument
    // starts without a count.
    void changedPagesOnly_data()
    {
        QTest::addColumn<QList<int>>("alteredPages");
        QTest::addColumn<QString>("whileUpdating");
        QTest::addColumn<QString>("completed");
        QTest::addColumn<int>("blocksWritten");
        QTest::newRow("already up to date") << QList<int>() << "0 of 241 pages differ" << "Already up to date." << 1;
        QTest::newRow("three pages differ") << QList<int>({10, 100, 240}) << "3 of 241 pages differ"
                                            << "Verified: 3 of 241 pages were rewritten" << 4;
    }

    void changedPagesOnly()
    {
        QFETCH(QList<int>, alteredPages);
        QFETCH(QString, whileUpdating);
        QFETCH(QString, completed);
        QFETCH(int, blocksWritten);
        QTemporaryDir directory;
        const QByteArray image = firmwareImage();
        QByteArray earlier = flashHolding(image);
        for (const int page : alteredPages)
            earlier[page * page_size + 100] = static_cast<char>(~earlier[page * page_size + 100]);
        const QString path = writeFile(directory.filePath("firmware.bin"), image);
        emulator::emulated_device& loader =
            bench->add(("tessaro,image=" + writeFile(directory.filePath("earlier.bin"), earlier)).toStdString());

        Window window;
        QVERIFY(window.chooseFile(path));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::FileAccepted, 5000);
        QStringList countsWhileUpdating;
        QTimer countWatch;
        connect(&countWatch, &QTimer::timeout, this, [&] {
            const QString count = window.shown("pageCount") ? window.text("pageCount") : QString();
            if (window.phase() == DFUUpdater::Updating && !count.isEmpty() &&
                (countsWhileUpdating.isEmpty() || countsWhileUpdating.last() != count))
                countsWhileUpdating << count;
        });
        countWatch.start(5);
        QVERIFY(window.click("updateButton"));
        // The count joins the running update's texts, all of them inside the window.
        QTRY_VERIFY_WITH_TIMEOUT(window.shown("pageCount"), update_timeout);
        QCOMPARE(window.phase(), DFUUpdater::Updating);
        const QStringList outside = textsOutsideTheWindow(window);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(" | ")));
        QVERIFY(waitUntilEnded(window));
        countWatch.stop();

        QVERIFY2(window.phase() == DFUUpdater::Complete, qPrintable(window.text("failureReason")));
        QCOMPARE(countsWhileUpdating, QStringList({whileUpdating}));
        QCOMPARE(window.status(), QString("Update success! Please power cycle your device."));
        QVERIFY(window.shown("pageCount"));
        QCOMPARE(window.text("pageCount"), completed);
        QCOMPARE(window.accessibleName("announcer"), window.status() + " " + completed);
        QVERIFY(textsOutsideTheWindow(window).isEmpty());
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
        QList<int> expectedErased = alteredPages;
        expectedErased << int(success_flag_offset / page_size);
        std::sort(expectedErased.begin(), expectedErased.end());
        QCOMPARE(erasedPages(loader), expectedErased);
        QCOMPARE(requestsBeyondChecks(loader).filter(QRegularExpression("^write ")).size(), blocksWritten);

        QVERIFY(window.click("updateButton"));
        QCOMPARE(window.phase(), DFUUpdater::FileAccepted);
        QVERIFY(!window.shown("pageCount"));
    }

    // A failed update: the code, advice and the engine's words in a failure panel,
    // every text inside the window, the engine's whole output in Details (copyable);
    // Try again keeps the file and the erase choice and programs the instrument.
    void failedUpdateThenTryAgain()
    {
        QTemporaryDir directory;
        const QByteArray image = firmwareImage();
        const QString path = writeFile(directory.filePath("firmware.bin"), image);
        emulator::emulated_device& loader = bench->add(instrument("fault=status=10@write#3").toStdString());

        Window window;
        QVERIFY(window.chooseFile(path));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::FileAccepted, 5000);
        QVERIFY(window.click("eraseSwitch"));
        QVERIFY(window.click("updateButton"));
        QTRY_VERIFY(window.popupShown("eraseConfirmation"));
        QVERIFY(window.click("eraseConfirmButton"));
        QVERIFY(waitUntilEnded(window));
        QCOMPARE(window.phase(), DFUUpdater::Failed);
        QVERIFY(window.shown("failurePanel"));
        QVERIFY(window.text("failureHeadline").startsWith("Firmware programming failed with error code: "));
        QVERIFY(!window.text("failureReason").isEmpty());
        QVERIFY(!window.text("failureAdvice").isEmpty());
        QCOMPARE(window.button(), QString("Try again"));
        QVERIFY(window.shown("progressLabel"));
        QVERIFY(barShownStopped(window));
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
        QTRY_VERIFY(window.popupShown("eraseConfirmation"));
        QVERIFY(window.click("eraseConfirmButton"));
        QCOMPARE(window.phase(), DFUUpdater::Updating);
        QVERIFY(!window.shown("failurePanel"));
        QVERIFY(!window.item("progressBar")->property("stopped").toBool());
        QVERIFY(waitUntilEnded(window));
        QVERIFY2(window.phase() == DFUUpdater::Complete, qPrintable(window.text("failureReason")));
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
        const QStringList log = QString::fromStdString(joined(loader.log_lines())).split('\n');
        QVERIFY(log.filter(QRegularExpression("^mass-erase ")).size() >= 2);
    }

    // Unplugged part way: while the instrument is gone the advice says to plug it back in
    // and that Try again comes back with it, and the button is disabled; once it is back
    // the advice says to press Try again, which then programs it.
    void unpluggedPartWayThenPluggedBack()
    {
        QTemporaryDir directory;
        const QByteArray image = firmwareImage();
        emulator::emulated_device& loader = bench->add(instrument("fault=drop@write#3").toStdString());
        Window window;
        QVERIFY(window.chooseFile(writeFile(directory.filePath("firmware.bin"), image)));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::FileAccepted, 5000);
        QVERIFY(window.click("updateButton"));
        QVERIFY(waitUntilEnded(window));
        QCOMPARE(window.phase(), DFUUpdater::Failed);
        QTRY_VERIFY_WITH_TIMEOUT(window.status().startsWith("DFU Device: Not Detected"), 5000);
        QCOMPARE(window.text("failureAdvice"),
                 QString("The update stopped part way, and the instrument is not found now. Plug it back in: it comes "
                         "back in update mode, and Try again is enabled once it is back."));
        QVERIFY(window.accessibleName("announcer").contains(window.text("failureAdvice")));
        QCOMPARE(window.button(), QString("Try again"));
        QVERIFY(!window.enabled("updateButton"));
        QVERIFY(window.text("deviceGuidance").startsWith("Connect the instrument to this computer"));
        QVERIFY(barShownStopped(window));
        const QStringList outside = textsOutsideTheWindow(window);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(" | ")));

        loader.plug();
        QTRY_COMPARE_WITH_TIMEOUT(window.status(), QString("DFU Device: Detected"), 5000);
        QVERIFY(window.enabled("updateButton"));
        QCOMPARE(window.text("failureAdvice"),
                 QString("The update stopped part way. The instrument stays in update mode and it is safe to try "
                         "again: check the USB cable and press Try again."));
        QVERIFY(window.accessibleName("announcer").contains(window.text("failureAdvice")));
        QVERIFY(window.click("updateButton"));
        QVERIFY(waitUntilEnded(window));
        QVERIFY2(window.phase() == DFUUpdater::Complete, qPrintable(window.text("failureReason")));
        QVERIFY(holdsImageAndFlag(loader.memory(), image));
    }

    // A part that answers with an error before anything is written, every time: the
    // advice says what happened and what to do, the heading is on the screen once, and
    // Try again shows a new attempt with its time, not the same screen again.
    void partInErrorThenTryAgain()
    {
        QTemporaryDir directory;
        emulator::emulated_device& loader =
            bench->add(instrument("fault=status=10@getstatus,fault=ignore@clrstatus#1+").toStdString());
        Window window;
        QVERIFY(window.chooseFile(writeFile(directory.filePath("firmware.bin"), firmwareImage())));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::FileAccepted, 5000);
        const QRegularExpression attempt("^Attempt (\\d) · \\d\\d:\\d\\d:\\d\\d$");
        for (const int expected : {1, 2}) {
            QTRY_VERIFY_WITH_TIMEOUT(window.enabled("updateButton"), 5000);
            QVERIFY(window.click("updateButton"));
            QCOMPARE(window.phase(), DFUUpdater::Updating);
            QVERIFY(waitUntilEnded(window));
            QCOMPARE(window.phase(), DFUUpdater::Failed);
            const QRegularExpressionMatch shown = attempt.match(window.text("failureAttempt"));
            QVERIFY2(shown.hasMatch(), qPrintable(window.text("failureAttempt")));
            QCOMPARE(shown.captured(1).toInt(), expected);
            QCOMPARE(timesShown(window, window.text("failureHeadline")), 1);
            QTRY_COMPARE_WITH_TIMEOUT(window.status(), QString("DFU Device: Detected"), 5000);
            const QString advice = window.text("failureAdvice");
            QVERIFY2(advice.contains(QRegularExpression("^The instrument (answered with an error|stopped answering), "
                                                        "and nothing was written: it is unchanged\\. Press Try again\\. "
                                                        "If the error comes back, unplug the instrument, plug it in "
                                                        "again and try once more; if it still fails, contact service\\.$")),
                     qPrintable(advice));
            QVERIFY(barShownStopped(window));
            const QStringList outside = textsOutsideTheWindow(window);
            QVERIFY2(outside.isEmpty(), qPrintable(outside.join(" | ")));
        }
        QCOMPARE(requestsBeyondChecks(loader).filter(QRegularExpression("^(erase|mass-erase|write) ")), QStringList());
        QCOMPARE(flashStart(loader, olderFirmwareFlash().size()), olderFirmwareFlash());
    }

    // A part that stops moving the update on beyond the wait it asked for is said so
    // after a few seconds, counting up, under the bar; the line goes once it moves on
    // again. One that never does fails at the engine's bound, and the failure is shown.
    void silentInstrumentIsSaidSo_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("completes");
        QTest::newRow("stays busy after a block") << "fault=busy=100@write#3" << false;
        // Eight replies in a row that ask for a second each, in the middle of the erase.
        QStringList eightSeconds;
        for (int reply = 300; reply < 308; ++reply)
            eightSeconds << QString("fault=busy=1000@getstatus#%1").arg(reply);
        QTest::newRow("busy for eight seconds, then on") << eightSeconds.join(',') << true;
    }

    void silentInstrumentIsSaidSo()
    {
        QFETCH(QString, fault);
        QFETCH(bool, completes);
        QTemporaryDir directory;
        const QByteArray image = firmwareImage();
        emulator::emulated_device& loader = bench->add(instrument(fault).toStdString());
        Window window;
        QVERIFY(window.chooseFile(writeFile(directory.filePath("firmware.bin"), image)));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::FileAccepted, 5000);
        SilenceWatchOfTheWindow watch(window);
        QVERIFY(window.click("updateButton"));
        QTRY_VERIFY_WITH_TIMEOUT(window.shown("unansweredNotice"), update_timeout);
        QCOMPARE(window.phase(), DFUUpdater::Updating);
        QVERIFY(window.shown("progressBar"));
        const QStringList outside = textsOutsideTheWindow(window);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(" | ")));
        QVERIFY(waitUntilEnded(window));
        watch.timer.stop();

        const QList<int> counted = watch.counted();
        QVERIFY2(!counted.isEmpty() && counted.first() >= 5 && counted.first() <= 7, qPrintable(watch.shown.join(" | ")));
        QVERIFY2(std::is_sorted(counted.begin(), counted.end()) && counted.last() > counted.first(),
                 qPrintable(watch.shown.join(" | ")));
        QVERIFY(!window.shown("unansweredNotice"));
        if (completes) {
            // Hidden again while the update still ran.
            QCOMPARE(watch.shown.last(), QString());
            QVERIFY2(window.phase() == DFUUpdater::Complete, qPrintable(window.text("failureReason")));
            QVERIFY(holdsImageAndFlag(loader.memory(), image));
        } else {
            QCOMPARE(window.phase(), DFUUpdater::Failed);
            QVERIFY2(window.text("failureReason").startsWith("Device stopped answering"),
                     qPrintable(window.text("failureReason")));
            QVERIFY(window.shown("failurePanel"));
        }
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
                                      << "firmware.bin is refused. This file is not firmware for the TessaroStation PRO";
    }

    void fileReplacedBeforeStart()
    {
        QFETCH(QByteArray, replacement);
        QFETCH(bool, accepted);
        QFETCH(QString, shown);
        QTemporaryDir directory;
        const QString path = writeFile(directory.filePath("firmware.bin"), firmwareImage());
        // Delays each string request from the first on, which is what makes the device check below
        // slow enough to hold the engine.
        emulator::emulated_device& loader = bench->add(instrument("fault=delay=300@string#1+").toStdString());
        Window window;
        QVERIFY(window.chooseFile(path));
        QVERIFY(window.text("fileInfo").startsWith("firmware.bin · 492000 bytes"));
        QTRY_VERIFY_WITH_TIMEOUT(window.enabled("updateButton"), 5000);

        // Start reads the path again, so this content, and not the one shown so far, is what gets
        // judged.
        writeFile(path, replacement);
        // A slow device check holds the engine thread, so the update's run starts only
        // after the file has been replaced once more.
        window.updater.checkForDevice();
        QVERIFY(window.click("updateButton"));
        // These bytes are no image and would fail the final comparison if they were read: by now
        // the controller must be working from what it took at Start.
        writeFile(path, QByteArray(400000, 'y'));
        QCOMPARE(window.text("fileInfo"), shown);
        QCOMPARE(window.phase() == DFUUpdater::Updating, accepted);
        QCOMPARE(window.updater.updateRunning(), accepted);
        if (!accepted) {
            QCOMPARE(window.button(), QString("Start Firmware Update"));
            QVERIFY(!window.enabled("updateButton"));
            return;
        }
        QVERIFY(waitUntilEnded(window));
        QVERIFY2(window.phase() == DFUUpdater::Complete, qPrintable(window.text("failureReason")));
        QVERIFY(holdsImageAndFlag(loader.memory(), replacement));
    }

    // A failed update never shows itself complete, not even when the flag was written
    // before the run failed; the bar and its label keep where the update stopped. A part
    // that answers a block with an error status, from an older firmware with its flag:
    // the window's reason is the instrument's own status, not the engine's last line,
    // which Details still show. Details never show the engine's warning that a raw image
    // has no DFU suffix.
    void failureIsNeverShownComplete_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");  // empty: the engine's own
        QTest::addColumn<QString>("detail");  // a line Details hold
        // Every write from the 200th on is dropped, so the full update that a changed-only
        // run falls back to fails its read-back too.
        QTest::newRow("read back differs") << "fault=ignore@write#200+" << "" << "Verification failed at 0x";
        // The eighth ABORT of the run is the one that returns the part to idle after the
        // flag was read back (before it: two around the one read of the whole flash, for
        // the backup and the comparison, two around the read of the erased flag page, two
        // around the read-back, one before the flag's).
        QTest::newRow("flag written, then the run fails") << "fault=stall@abort#8" << "" << "Error sending dfu abort request";
        const QString refusedBlock = "Failed to write whole chunk: -1 of 2048 bytes";
        QTest::newRow("errSTALLEDPKT") << "fault=status=15@write#2" << "Device stalled an unexpected request"
                                       << refusedBlock;
        QTest::newRow("errPROG") << "fault=status=6@write#2" << "Program memory function failed" << refusedBlock;
        QTest::newRow("errWRITE") << "fault=status=3@write#2" << "Device is unable to write memory" << refusedBlock;
    }

    void failureIsNeverShownComplete()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QFETCH(QString, detail);
        QTemporaryDir directory;
        const QString path = writeFile(directory.filePath("firmware.bin"), firmwareImage());
        bench->add(instrument(fault).toStdString());
        Window window;
        QVERIFY(window.chooseFile(path));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DFUUpdater::FileAccepted, 5000);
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

        QCOMPARE(window.phase(), DFUUpdater::Failed);
        QVERIFY2(!statuses.contains("Update success! Please power cycle your device."), qPrintable(statuses.join(" | ")));
        const QRegularExpressionMatch report =
            QRegularExpression("^\\w.* · (\\d+)% of the update$").match(window.progressText());
        QVERIFY2(report.hasMatch(), qPrintable(window.progressText()));
        QCOMPARE(report.captured(1).toInt(), int(window.item("progressBar")->property("value").toDouble() * 100));

        QVERIFY(!window.text("failureReason").isEmpty());
        if (!reason.isEmpty())
            QCOMPARE(window.text("failureReason"), reason);
        QVERIFY(window.click("detailsButton"));
        QTRY_VERIFY(window.popupShown("detailsDialog"));
        const QString details = window.text("detailsText");
        QVERIFY2(details.contains(detail), qPrintable(details));
        QVERIFY2(!details.contains("DFU suffix"), qPrintable(details));
    }

private:
    static constexpr int page_size = 2048;

    // The pages the run erased, each once, in ascending order.
    static QList<int> erasedPages(const emulator::emulated_device& device)
    {
        QList<int> pages;
        for (const QString& request : requestsBeyondChecks(device).filter(QRegularExpression("^erase "))) {
            // The command's bytes: 0x41, then the address, least significant byte first.
            const QByteArray command = QByteArray::fromHex(request.section(' ', 6, 6).toLatin1());
            std::uint32_t address = 0;
            for (int index = 4; index >= 1; --index)
                address = address << 8 | static_cast<std::uint8_t>(command.at(index));
            const int page = int((address - 0x08000000u) / page_size);
            if (!pages.contains(page))
                pages << page;
        }
        std::sort(pages.begin(), pages.end());
        return pages;
    }

    // The last line ends in a line break too, so splitting the result gives one empty entry at the
    // end, which the anchored patterns pass over.
    static std::string joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + '\n';
        return text;
    }

    // The first size bytes of the flash, or the whole of it when it is smaller. The bytes are
    // copied, as the vector they come from ends with the function.
    static QByteArray flashStart(const emulator::emulated_device& device, qsizetype size)
    {
        const std::vector<std::uint8_t> flash = device.memory();
        return QByteArray(reinterpret_cast<const char*>(flash.data()), std::min<qsizetype>(size, flash.size()));
    }

    // The instrument's boot loader running an older firmware with its success flag.
    QString instrument(const QString& options = {}) const
    {
        // instrument("serial=TS0001") gives "tessaro,image=PATH,serial=TS0001", with PATH the
        // older.bin that initTestCase wrote; without options there is no trailing comma.
        return "tessaro,image=" + fixtures.filePath("older.bin") + (options.isEmpty() ? "" : "," + options);
    }

    std::unique_ptr<emulator::usb_bench> bench;
    QTemporaryDir fixtures;
};

BENCH_QTEST_MAIN(WindowTest)

#include "window_test.moc"
