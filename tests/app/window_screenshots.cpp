// Takes a picture of each state of the window under X (Xvfb): no file, file chosen,
// updating, complete, failed. Run by scripts/screenshots.sh.
//   window_screenshots OUTPUT_DIRECTORY

#include <QDir>
#include <QElapsedTimer>
#include <functional>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "bench_qtest_main.h"
#include "firmware_image.h"
#include "usb_bench.h"
#include "window_harness.h"

namespace {

bool waitFor(const std::function<bool()>& condition, int timeout = 120000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeout)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// ImageMagick's import reads the X screen, which shows only the window.
bool shoot(const QDir& output, const QString& name)
{
    QTest::qWait(400);
    const QString path = output.filePath(name + ".png");
    const int status = QProcess::execute("import", {"-window", "root", path});
    std::printf("%s: %s\n", qPrintable(path), status == 0 ? "taken" : "failed");
    return status == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    prepareBenchProcess(argv);
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_screenshots OUTPUT_DIRECTORY\n");
        return 64;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir directory;
    const QString image = writeFile(directory.filePath("firmware.bin"), firmwareImage());

    emulator::usb_bench bench("realistic");
    emulator::emulated_device& healthy = bench.add("tessaro");
    Window window;
    window.root->setPosition(0, 0);

    bool taken = waitFor([&] { return window.status() == "DFU Device: Detected"; }) && shoot(output, "no-file");
    window.chooseFile(image);
    taken = taken && shoot(output, "file-chosen");
    window.clickButton();
    taken = taken && waitFor([&] { return window.progressText().startsWith("Download"); }) &&
            waitFor([&] { return window.item("progressBar")->property("value").toDouble() >= 0.4; }) &&
            shoot(output, "updating");
    taken = taken && waitFor([&] { return window.state("updateComplete").toBool(); }) && shoot(output, "complete");

    // The same instrument again, now losing its connection half way.
    waitFor([&] { return window.updater.deviceStatus() != "Update success! Please power cycle your device."; });
    healthy.unplug();
    bench.add("tessaro,timing=zero,fault=drop@write#120");
    window.clickButton();
    window.chooseFile(image);
    window.clickButton();
    taken = taken && waitFor([&] { return window.state("updateFailed").toBool(); }) && shoot(output, "failed");
    return taken ? 0 : 1;
}
