/*
 * Runs the engine once in process and gathers what it leaves behind into an EngineRun. The hooks
 * get a RunCapture on runEngine's stack as their context: output and listed interfaces pile up
 * there during the call, while progress and page counts go straight on to the controller through
 * the bridge. Status, last error and failure details are taken once the entry has returned, and
 * only then is the output decoded.
 */
#include "engine_call.h"

#include <QByteArray>
#include <vector>

#include "engine_progress_bridge.h"

namespace {

// What the hooks of one run collect; the hooks' context.
struct RunCapture {
    // Kept as raw bytes until the run ends, since one piece of output may stop inside a multi-byte
    // UTF-8 character and decoding it alone would garble the text.
    QByteArray output;
    QList<ListedInterface> listed;
    DFUUpdater* progressReceiver = nullptr;
};

void captureOutput(void* context, output_stream, const char* text, std::size_t length)
{
    static_cast<RunCapture*>(context)->output.append(text, static_cast<qsizetype>(length));
}

void captureListed(void* context, const engine_listed_device& device)
{
    static_cast<RunCapture*>(context)->listed.append({device.vendor_id, device.product_id, device.mode,
                                                      QString::fromUtf8(device.path), device.interface_number,
                                                      device.alt_setting, QString::fromUtf8(device.serial),
                                                      device.instrument});
}

void passProgress(void* context, const engine_progress& report)
{
    // A run without a receiver drops its reports here.
    if (DFUUpdater* receiver = static_cast<RunCapture*>(context)->progressReceiver)
        engineProgressBridge(receiver, report);
}

void passPageCount(void* context, const engine_page_count& count)
{
    if (DFUUpdater* receiver = static_cast<RunCapture*>(context)->progressReceiver)
        enginePageCountBridge(receiver, count);
}

}  // namespace

EngineRun runEngine(const QStringList& arguments, const QString* path, DFUUpdater* progressReceiver)
{
    const int argc = static_cast<int>(arguments.size());
    // Owns the bytes that argv points into, so it has to live until the engine returns.
    std::vector<QByteArray> texts;
    std::vector<char*> argv;
    texts.reserve(arguments.size());
    argv.reserve(arguments.size());
    for (const QString& argument : arguments) {
        texts.push_back(argument.toUtf8());
        argv.push_back(texts.back().data());
    }

    RunCapture capture;
    capture.progressReceiver = progressReceiver;
    const engine_hooks hooks{&capture, passProgress, captureOutput, captureListed, passPageCount};
    EngineRun run;
    // A named local keeps the bytes alive during the call. A null path reaches the engine as a
    // null pointer, not as an empty string.
    const QByteArray utf8Path = path ? path->toUtf8() : QByteArray();
    run.status = dfumain_with_hooks(argc, argv.data(), path ? utf8Path.constData() : nullptr, &hooks);
    run.error = QString::fromUtf8(engine_last_error());
    const engine_failure failure = engine_last_failure();
    run.failureKind = failure.kind;
    run.libusbCode = failure.libusb_code;
    run.libusbName = QString::fromLatin1(failure.libusb_name);
    run.deviceChanged = failure.device_changed;
    run.output = QString::fromUtf8(capture.output);
    run.listed = std::move(capture.listed);
    return run;
}
