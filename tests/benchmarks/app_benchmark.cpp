// How long the window's thread is busy, and how long its updates take: per device check
// against the emulated instrument; from Start to the result of three updates (a new
// image, the same image again, the image with three pages changed), each with the
// longest stall of the window's event loop while it runs; and the longest stall while the
// device checks meet an instrument whose strings answer 4 s late. Each stall figure comes
// with the most processor time the thread itself used between two ticks: a long stall
// with little work is a busy machine, not the window.
//   build/tests/benchmarks/app_benchmark [timing] [--slow-strings=SECONDS] [--image-size=BYTES]
// timing: realistic (default), rom, zero; the slow strings are watched for 20 s unless
// told; the image has the instrument's usual 492 000 bytes unless told. It exits with 1
// when a device check or an update did not end, or an update did not leave the image and
// its flag on the instrument, so that CTest's runs (app_benchmark_runs on zero with a
// short slow-strings phase, app_benchmark_realistic_runs with a small image) keep it
// working; the figures are only printed.

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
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

// The waits while a stall meter runs spin the thread's own event loop, which sleeps only
// in its dispatcher: QTest's waits sleep 10 ms between passes, and the meter would count
// those sleeps as the window's stalls.
void runEventLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Whether done() holds by the end of a change of the window's phase within the time.
bool waitForPhase(Window& window, const std::function<bool()>& done, int milliseconds)
{
    QEventLoop loop;
    QObject::connect(&window.updater, &DFUUpdater::phaseChanged, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

bool measureDeviceCheck()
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
        if (!checked.wait(30000)) {
            std::fprintf(stderr, "device check %d did not end within 30 s\n", check + 1);
            return false;
        }
        times.push_back(std::max(callTime, clock.take()));
    }
    std::sort(times.begin(), times.end());
    std::printf("device check, time on the window's thread: median %.3f ms, max %.3f ms (%zu checks; goal under 1 ms)\n",
                milliseconds(times[times.size() / 2]), milliseconds(times.back()), times.size());
    return true;
}

// From a click on Start to the result, once the window is ready to start: true when the
// update completed and the instrument holds the image and its flag.
bool measureUpdate(Window& window, const char* name, const QByteArray& image,
                   const emulator::emulated_device& instrument)
{
    // Start is enabled only once a device check has found the instrument.
    if (!QTest::qWaitFor([&] { return window.updater.canStart(); }, 15000)) {
        std::fprintf(stderr, "%s: the window did not get ready to update (status: %s)\n", name,
                     qPrintable(window.status().section('\n', 0, 0)));
        return false;
    }
    QElapsedTimer total;
    total.start();
    StallMeter meter;
    if (!window.click("updateButton") ||
        !waitForPhase(window, [&] { return window.phase() == DFUUpdater::Updating || window.updateEnded(); }, 5000)) {
        std::fprintf(stderr, "%s: Start Firmware Update did not start the update\n", name);
        return false;
    }
    const bool ended = waitForPhase(window, [&] { return window.updateEnded(); }, 600000);
    const bool complete = ended && window.phase() == DFUUpdater::Complete;
    char what[160];
    std::snprintf(what, sizeof what, "%s: Start to result (%s) %.2f s, %d of %d pages rewritten", name,
                  !ended ? "not ended" : complete ? "complete" : "failed", milliseconds(total.nsecsElapsed()) / 1000,
                  window.updater.pagesRewritten(), window.updater.pagesCompared());
    meter.print(what);
    if (!ended) {
        // The engine's run cannot be interrupted, and the window would wait for it.
        std::fprintf(stderr, "%s: the update did not end within 600 s\n", name);
        std::fflush(nullptr);
        std::_Exit(1);
    }
    if (!complete) {
        std::fprintf(stderr, "%s: the update failed: %s\n", name, qPrintable(window.updater.failureReason()));
        return false;
    }
    if (!holdsImageAndFlag(instrument.memory(), image)) {
        std::fprintf(stderr, "%s: the update completed, but the instrument does not hold the image and its flag\n",
                     name);
        return false;
    }
    return true;
}

// The image with one byte changed in each of three pages spread over it.
QByteArray withChangedPages(QByteArray image)
{
    constexpr qsizetype page = 2048;
    const qsizetype pages = (image.size() + page - 1) / page;
    for (const qsizetype index : {pages / 4, pages / 2, pages - 1})
        image[std::min(index * page + 100, image.size() - 1)] ^= 0x5A;
    return image;
}

// The window's three updates of one instrument: a new image onto its older firmware, the
// same image again, and the image with a few pages changed. Between them the result is
// left with "Update another instrument", as a user would.
bool measureUpdates(Window& window, QTemporaryDir& directory, const QByteArray& image,
                    const emulator::emulated_device& instrument)
{
    const QString path = writeFile(directory.filePath("firmware.bin"), image);
    if (!window.chooseFile(path) || !measureUpdate(window, "new firmware", image, instrument))
        return false;
    if (!window.click("updateButton") || !measureUpdate(window, "same firmware", image, instrument))
        return false;
    const QByteArray changed = withChangedPages(image);
    const QString changedPath = writeFile(directory.filePath("changed.bin"), changed);
    return window.click("updateButton") && window.chooseFile(changedPath) &&
           measureUpdate(window, "a few changed pages", changed, instrument);
}

void measureSlowStrings(Window& window, int seconds)
{
    StallMeter meter;
    runEventLoop(seconds * 1000);
    char what[120];
    std::snprintf(what, sizeof what, "%d s of device checks, strings 4 s late (status: %s)", seconds,
                  qPrintable(window.updater.deviceStatus().section('\n', 0, 0)));
    meter.print(what);
}

struct Options {
    std::string timing = "realistic";
    int slowStringsSeconds = 20;
    std::size_t imageSize = 492000;
};

// The number after the option's name, within the bounds.
std::optional<long> numberAfter(const std::string& argument, const std::string& option, long lowest, long highest)
{
    char* end = nullptr;
    const long number = std::strtol(argument.c_str() + option.size(), &end, 10);
    if (*end != '\0' || end == argument.c_str() + option.size() || number < lowest || number > highest)
        return std::nullopt;
    return number;
}

std::optional<Options> readOptions(int argc, char** argv)
{
    Options options;
    const std::string slowStrings = "--slow-strings=";
    const std::string imageSize = "--image-size=";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind(slowStrings, 0) == 0) {
            const std::optional<long> seconds = numberAfter(argument, slowStrings, 1, 3600);
            if (!seconds)
                return std::nullopt;
            options.slowStringsSeconds = static_cast<int>(*seconds);
        } else if (argument.rfind(imageSize, 0) == 0) {
            const std::optional<long> bytes = numberAfter(argument, imageSize, 4096, 492000);
            if (!bytes)
                return std::nullopt;
            options.imageSize = static_cast<std::size_t>(*bytes);
        } else if (argument.rfind('-', 0) == 0) {
            return std::nullopt;
        } else {
            options.timing = argument;
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    prepareBenchProcess(argv);
    QGuiApplication application(argc, argv);
    const std::optional<Options> options = readOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: app_benchmark [realistic|rom|zero] [--slow-strings=SECONDS] [--image-size=BYTES]\n");
        return 64;
    }
    emulator::usb_bench bench(options->timing);
    emulator::emulated_device& instrument = bench.add("tessaro");
    QTemporaryDir directory;
    const QByteArray image = firmwareImage(options->imageSize);

    std::printf("emulated instrument, %s timing\n", options->timing.c_str());
    if (!measureDeviceCheck())
        return 1;
    Window window;
    // The first frame (the picture's upload) is the window's start, not the update's.
    QSignalSpy firstFrame(window.root, &QQuickWindow::frameSwapped);
    firstFrame.wait(5000);
    if (!measureUpdates(window, directory, image, instrument))
        return 1;
    instrument.unplug();
    bench.add("tessaro,fault=delay=4000@string#1+");
    measureSlowStrings(window, options->slowStringsSeconds);
    window.root->close();
    return 0;
}
