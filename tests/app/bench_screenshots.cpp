// Takes pictures of the bench under X (Xvfb): its tally and list after three
// instruments, stopped at a failure, and the service record those results left. The
// texts are in the user's interface language, with the catalogue the application would
// install. Run by scripts/screenshots.sh.
//   bench_screenshots OUTPUT_DIRECTORY

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQmlContext>
#include <QTemporaryDir>

#include "bench_mode.h"
#include "bench_qtest_main.h"
#include "firmware_image.h"
#include "usb_bench.h"
#include "screenshot_support.h"
#include "window_harness.h"

namespace {

// The record's text as written, drawn by ImageMagick (which takes % and \\ as escapes).
bool drawRecord(const QDir& output, const QString& record)
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return reportPicture(record, 1);
    const QString text = QString::fromUtf8(file.readAll())
                             .remove(QLatin1Char('\r'))
                             .replace(QLatin1String("\\"), QLatin1String("\\\\"))
                             .replace(QLatin1String("%"), QLatin1String("%%"));
    const QString path = output.filePath("bench-record.png");
    return reportPicture(path, QProcess::execute("convert", {"-background", "white", "-fill", "black", "-font", "DejaVu-Sans-Mono",
                                                      "-pointsize", "11", "label:" + text.trimmed(), path}));
}

bool takeBenchStates(const QDir& output)
{
    // A record of this run's results alone.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    QTemporaryDir directory;
    const QString image = writeFile(directory.filePath("firmware.bin"), firmwareImage());
    const std::string older = "tessaro,timing=zero,image=" + writeFile(directory.filePath("older.bin"), olderFirmwareFlash()).toStdString();

    emulator::usb_bench bench("zero");
    Window window;
    window.root->setPosition(0, 0);
    auto* benchMode = qobject_cast<BenchMode*>(window.engine.rootContext()->contextProperty("benchMode").value<QObject*>());
    const auto results = [benchMode] { return benchMode->instruments().size(); };

    emulator::emulated_device* attached = &bench.add(older + ",serial=TS1001");
    bool taken = window.chooseFile(image) && waitFor([&] { return window.phase() == DFUUpdater::FileAccepted; }) &&
                 window.click("benchSwitch");
    for (const char* serial : {"TS1002", "TS1003"}) {
        const qsizetype before = results();
        taken = taken && waitFor([&] { return results() == before + 1; });
        attached->unplug();
        attached = &bench.add(older + ",serial=" + serial);
    }
    taken = taken && waitFor([&] { return results() == 3; }) && shoot(output, "bench-tally");

    attached->unplug();
    bench.add(older + ",serial=TS1004,fault=status=10@write#120");
    taken = taken && waitFor([&] { return benchMode->state() == BenchMode::Stopped; }) && shoot(output, "bench-stopped");
    return taken && drawRecord(output, BenchMode::defaultRecordPath());
}

}  // namespace

int main(int argc, char** argv)
{
    prepareBenchProcess(argv);
    return runScreenshots(argc, argv, "bench_screenshots", takeBenchStates);
}
