// How long the window's thread is busy: per device check against the emulated
// instrument, the longest stall of its event loop while an update runs, and the longest
// stall while the device checks meet an instrument whose strings answer 4 s late. Each
// stall figure comes with the most processor time the thread itself used between two
// ticks: a long stall with little work is a busy machine, not the window.
//   build/tests/app/app_benchmark [timing]      (timing: realistic (default), rom, zero)

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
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

// The time the thread's event loop spends awake, between waking and going back to wait.
class BusyClock {
public:
    BusyClock()
    {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &context, [this] { awake.start(); });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &context, [this] {
            if (awake.isValid())
                busy += awake.nsecsElapsed();
            awake.invalidate();
        });
    }
    qint64 take()
    {
        const qint64 total = busy;
        busy = 0;
        return total;
    }

private:
    QObject context;  // ends the connections with the clock
    QElapsedTimer awake;
    qint64 busy = 0;
};

// The processor time the calling thread has used.
qint64 threadCpuTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A 1 ms timer on the window's thread: the longest gap between two of its ticks is the
// longest time the window could not react. The thread's own processor time within a gap
// tells work on the thread from a machine too busy to run it.
class StallMeter {
public:
    StallMeter()
    {
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [this] {
            const qint64 gap = sinceTick.nsecsElapsed();
            const qint64 cpu = threadCpuTime();
            if (gap > longest) {
                longest = gap;
                longestEnded = sinceStart.nsecsElapsed();
            }
            mostWork = std::max(mostWork, cpu - cpuAtTick);
            overFrame += gap > 16'000'000;
            ++ticks;
            sinceTick.restart();
            cpuAtTick = cpu;
        });
        sinceTick.start();
        sinceStart.start();
        cpuAtTick = threadCpuTime();
        ticker.start(1);
    }
    void print(const char* what) const
    {
        std::printf("%s: longest stall of the window's thread %.2f ms (ended at %.2f s); %lld of %lld ticks of 1 ms came "
                    "over 16 ms late; most work of the thread between two ticks %.2f ms\n",
                    what, milliseconds(longest), milliseconds(longestEnded) / 1000, static_cast<long long>(overFrame),
                    static_cast<long long>(ticks), milliseconds(mostWork));
    }

private:
    QTimer ticker;
    QElapsedTimer sinceTick;
    QElapsedTimer sinceStart;
    qint64 cpuAtTick = 0;
    qint64 longest = 0;
    qint64 longestEnded = 0;
    qint64 mostWork = 0;
    qint64 ticks = 0;
    qint64 overFrame = 0;
};

void measureDeviceCheck()
{
    DFUUpdater updater;
    BusyClock clock;
    QSignalSpy checked(&updater, &DFUUpdater::deviceChecked);
    std::vector<qint64> times;
    for (int check = 0; check < 25; ++check) {
        clock.take();
        QElapsedTimer call;
        call.start();
        updater.checkForDevice();
        const qint64 callTime = call.nsecsElapsed();
        checked.wait(30000);
        times.push_back(std::max(callTime, clock.take()));
    }
    std::sort(times.begin(), times.end());
    std::printf("device check, time on the window's thread: median %.3f ms, max %.3f ms (%zu checks; goal under 1 ms)\n",
                milliseconds(times[times.size() / 2]), milliseconds(times.back()), times.size());
}

void measureUpdate(Window& window, const QString& image)
{
    QElapsedTimer total;
    total.start();
    window.chooseFile(image);
    StallMeter meter;
    window.click("updateButton");
    const bool ended = QTest::qWaitFor([&] { return window.updateEnded(); }, 600000);
    char what[120];
    std::snprintf(what, sizeof what, "update (%s) in %.1f s",
                  !ended ? "not ended" : window.phase() == DFUUpdater::Complete ? "complete" : "failed",
                  milliseconds(total.nsecsElapsed()) / 1000);
    meter.print(what);
}

void measureSlowStrings(Window& window, int seconds)
{
    StallMeter meter;
    QTest::qWait(seconds * 1000);
    char what[120];
    std::snprintf(what, sizeof what, "%d s of device checks, strings 4 s late (status: %s)", seconds,
                  qPrintable(window.updater.deviceStatus().section('\n', 0, 0)));
    meter.print(what);
}

}  // namespace

int main(int argc, char** argv)
{
    prepareBenchProcess(argv);
    QApplication application(argc, argv);
    const std::string timing = argc > 1 ? argv[1] : "realistic";
    emulator::usb_bench bench(timing);
    emulator::emulated_device& instrument = bench.add("tessaro");
    QTemporaryDir directory;
    const QString image = writeFile(directory.filePath("firmware.bin"), firmwareImage());

    std::printf("emulated instrument, %s timing\n", timing.c_str());
    measureDeviceCheck();
    {
        Window window;
        // The first frame (the picture's upload) is the window's start, not the update's.
        QSignalSpy firstFrame(window.root, &QQuickWindow::frameSwapped);
        firstFrame.wait(5000);
        measureUpdate(window, image);
        instrument.unplug();
        bench.add("tessaro,fault=delay=4000@string#1+");
        measureSlowStrings(window, 20);
        window.root->close();
    }
    return 0;
}
