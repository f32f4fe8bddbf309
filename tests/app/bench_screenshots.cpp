// Takes pictures of the bench under X (Xvfb): its tally and list after three
// instruments, stopped at a failure, and the service record those results left. The
// texts are in the user's interface language, with the catalogue the application would
// install. Run by scripts/screenshots.sh.
//   bench_screenshots OUTPUT_DIRECTORY

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QTranslator>
#include <cstdio>
#include <functional>

#include "bench_mode.h"
#include "bench_qtest_main.h"
#include "firmware_image.h"
#include "translation.h"
#include "usb_bench.h"
#include "window_harness.h"

namespace {

bool waitFor(const std::function<bool()>& condition, int timeout = 120000)
{
    return QTest::qWaitFor(condition, timeout);
}

bool report(const QString& path, int status)
{
    std::printf("%s: %s\n", qPrintable(path), status == 0 ? "taken" : "failed");
    return status == 0;
}

// ImageMagick's import reads the X screen, which shows only the window.
bool shoot(const QDir& output, const QString& name)
{
    QTest::qWait(400);
    const QString path = output.filePath(name + ".png");
    return report(path, QProcess::execute("import", {"-window", "root", path}));
}

// The record's text as written, drawn by ImageMagick (which takes % and \\ as escapes).
bool drawRecord(const QDir& output, const QString& record)
{
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return report(record, 1);
    const QString text = QString::fromUtf8(file.readAll())
                             .remove(QLatin1Char('\r'))
                             .replace(QLatin1String("\\"), QLatin1String("\\\\"))
                             .replace(QLatin1String("%"), QLatin1String("%%"));
    const QString path = output.filePath("bench-record.png");
    return report(path, QProcess::execute("convert", {"-background", "white", "-fill", "black", "-font", "DejaVu-Sans-Mono",
                                                      "-pointsize", "11", "label:" + text.trimmed(), path}));
}

}  // namespace

int main(int argc, char** argv)
{
    prepareBenchProcess(argv);
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_screenshots OUTPUT_DIRECTORY\n");
        return 64;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    QTranslator translator;
    installTranslation(application, translator, QLocale::system().uiLanguages());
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
    return taken && drawRecord(output, BenchMode::defaultRecordPath()) ? 0 : 1;
}
