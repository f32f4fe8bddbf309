// Takes a picture of each state of the window under X (Xvfb): not detected, an
// instrument running its firmware, two instruments, one that cannot be opened, file
// chosen, the question before a whole-flash erase, updating, close refused, complete,
// already up to date, the backups to restore, failed part way, failed with its details
// open. The texts are in the user's interface language, with the catalogue the
// application would install (LANGUAGE=ja picks Japanese).
// Run by scripts/screenshots.sh.
//   window_screenshots OUTPUT_DIRECTORY

#include <QDir>
#include <QTemporaryDir>

#include "bench_qtest_main.h"
#include "firmware_image.h"
#include "usb_bench.h"
#include "screenshot_support.h"
#include "window_harness.h"

namespace {

// A status line of the controller in the window's language.
QString statusText(const char* source)
{
    return QCoreApplication::translate("DFUUpdater", source);
}

bool takeWindowStates(const QDir& output)
{
    QTemporaryDir directory;
    // The updates' backups go to a data folder of their own, never the user's.
    qputenv("XDG_DATA_HOME", directory.filePath("data").toLocal8Bit());
    const QString image = writeFile(directory.filePath("firmware.bin"), firmwareImage());

    emulator::usb_bench bench("realistic");
    Window window;
    window.root->setPosition(0, 0);
    bool taken = waitFor([&] { return window.status().startsWith(statusText("DFU Device: Not Detected..")); }) &&
                 shoot(output, "not-detected");

    // An instrument running its firmware, then two boot loaders, then one that cannot be
    // opened: Start stays disabled and the status says what to do.
    emulator::emulated_device& running = bench.add("runtime");
    taken = taken && window.chooseFile(image) &&
            waitFor([&] { return window.status() == statusText("TessaroStation PRO found, running its firmware"); }) &&
            shoot(output, "running-instrument");
    running.unplug();

    emulator::emulated_device& first = bench.add("tessaro,serial=A1");
    emulator::emulated_device& second = bench.add("tessaro,serial=B2");
    taken = taken && waitFor([&] { return window.status().contains(QLatin1String("2")); }) && shoot(output, "two-instruments");
    first.unplug();
    second.unplug();

    emulator::emulated_device& locked = bench.add("tessaro,unopenable");
    taken = taken && waitFor([&] { return window.status().contains(QLatin1String("LIBUSB_ERROR_")); }) &&
            shoot(output, "cannot-be-opened");
    locked.unplug();

    // An instrument holding an older release with its flag: every page differs.
    const QString older = writeFile(directory.filePath("older.bin"), olderFirmwareFlash());
    emulator::emulated_device& healthy = bench.add(("tessaro,image=" + older).toStdString());
    taken = taken && waitFor([&] { return window.phase() == DFUUpdater::FileAccepted; }) && shoot(output, "file-chosen");

    // The question before a whole-flash erase, declined.
    taken = taken && window.click("eraseSwitch") && window.click("updateButton") &&
            waitFor([&] { return window.popupShown("eraseConfirmation"); }) && shoot(output, "erase-confirmation") &&
            window.click("eraseCancelButton") && window.click("eraseSwitch");

    taken = taken && window.click("updateButton") &&
            waitFor([&] { return window.item("progressBar")->property("value").toDouble() >= 0.4; }) &&
            shoot(output, "updating");
    window.root->close();
    taken = taken && waitFor([&] { return window.popupShown("closeRefusal"); }) && shoot(output, "close-refused");
    taken = taken && window.click("closeRefusalButton");
    taken = taken && waitFor([&] { return window.phase() == DFUUpdater::Complete; }) && shoot(output, "complete");

    // The same file once more on the same instrument: nothing differs.
    taken = taken && window.click("updateButton") && waitFor([&] { return window.phase() == DFUUpdater::FileAccepted; }) &&
            window.click("updateButton") && waitFor([&] { return window.phase() == DFUUpdater::Complete; }) &&
            shoot(output, "up-to-date");

    // The backup that the first update kept, in the list to restore one from.
    taken = taken && window.click("openRestoreButton") && waitFor([&] { return window.popupShown("restoreDialog"); }) &&
            shoot(output, "restore-list") && window.click("closeRestoreButton") &&
            waitFor([&] { return !window.popupShown("restoreDialog"); });

    // The same file again, on an instrument that reports a write error part way.
    healthy.unplug();
    taken = taken && window.click("updateButton") && waitFor([&] { return window.phase() == DFUUpdater::NoInstrument; });
    bench.add("tessaro,timing=zero,fault=status=10@write#120");
    taken = taken && waitFor([&] { return window.phase() == DFUUpdater::FileAccepted; }) && window.click("updateButton") &&
            waitFor([&] { return window.phase() == DFUUpdater::Failed; }) && shoot(output, "failed") &&
            window.click("detailsButton") &&
            waitFor([&] { return window.popupShown("detailsDialog"); }) && shoot(output, "failed-details");
    return taken;
}

}  // namespace

int main(int argc, char** argv)
{
    prepareBenchProcess(argv);
    return runScreenshots(argc, argv, "window_screenshots", takeWindowStates);
}
