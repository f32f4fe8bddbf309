// How long the window's thread is busy: one device check against the emulated
// instrument, and the longest stall of its event loop while an update runs.
//   build/tests/app/app_benchmark [timing]      (timing: realistic (default), rom, zero)

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_qtest_main.h"
#include "firmware_image.h"
#include "usb_bench.h"
#include "window_harness.h"

namespace {

double milliseconds(qint64 nanoseconds)
{
    return static_cast<double>(nanoseconds) / 1e6;
}

void measureDeviceCheck(Window& window)
{
    std::vector<qint64> times;
    for (int check = 0; check < 25; ++check) {
        QElapsedTimer clock;
        clock.start();
        window.updater.checkForDevice();
        times.push_back(clock.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    std::printf("device check on the UI thread: median %.2f ms, min %.2f ms, max %.2f ms (%zu checks)\n",
                milliseconds(times[times.size() / 2]), milliseconds(times.front()), milliseconds(times.back()),
                times.size());
}

// A 1 ms timer on the UI thread: the longest gap between two of its ticks is the
// longest time the window could not react.
void measureUpdate(Window& window, const QString& image)
{
    qint64 longestGap = 0;
    qint64 ticks = 0;
    qint64 gapsOverFrame = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.nsecsElapsed());
        gapsOverFrame += sinceTick.nsecsElapsed() > 16'000'000;
        sinceTick.restart();
        ++ticks;
    });

    QElapsedTimer total;
    total.start();
    window.chooseFile(image);
    window.clickButton();
    sinceTick.start();
    ticker.start(1);
    // Until the controller has its result: polling rests meanwhile, so the next status
    // change is the completion handler's, which waits for the worker's thread.
    bool ended = false;
    QObject::connect(&window.updater, &DFUUpdater::deviceStatusChanged, [&ended] { ended = true; });
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    ticker.stop();
    std::printf("update (%s) in %.1f s: longest UI-thread stall %.2f ms; %lld of %lld ticks of 1 ms came over 16 ms late\n",
                window.state("updateComplete").toBool() ? "complete" : "failed", milliseconds(total.nsecsElapsed()) / 1000,
                milliseconds(longestGap), static_cast<long long>(gapsOverFrame), static_cast<long long>(ticks));
}

}  // namespace

int main(int argc, char** argv)
{
    prepareBenchProcess(argv);
    QApplication application(argc, argv);
    const std::string timing = argc > 1 ? argv[1] : "realistic";
    emulator::usb_bench bench(timing);
    bench.add("tessaro");
    QTemporaryDir directory;
    const QString image = writeFile(directory.filePath("firmware.bin"), firmwareImage());

    std::printf("emulated instrument, %s timing\n", timing.c_str());
    Window window;
    // The first frame (the picture's upload) is the window's start, not the update's.
    QSignalSpy firstFrame(window.root, &QQuickWindow::frameSwapped);
    firstFrame.wait(5000);
    measureDeviceCheck(window);
    measureUpdate(window, image);
    return 0;
}
