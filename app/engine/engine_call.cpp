#include "engine_call.h"

#include <QByteArray>
#include <vector>

#include "engine_hooks.h"

namespace {

// What the hooks of one run collect; the hooks' context.
struct RunCapture {
    QByteArray output;
    QList<ListedInterface> listed;
    const EngineCallbacks* callbacks = nullptr;
};

EngineStage stageFrom(engine_stage stage)
{
    switch (stage) {
    case engine_stage::erasing:
        return EngineStage::erasing;
    case engine_stage::programming:
        return EngineStage::programming;
    case engine_stage::verifying:
        return EngineStage::verifying;
    case engine_stage::writing_flag:
        return EngineStage::writing_flag;
    case engine_stage::reading:
        return EngineStage::reading;
    case engine_stage::comparing:
        return EngineStage::comparing;
    case engine_stage::other:
        break;
    }
    return EngineStage::other;
}

// The window's images are raw by design: the warning that they carry no DFU suffix tells
// its users nothing, and is left out of what the window shows.
void captureOutput(void* context, engine_output_stream, engine_output_kind kind, const char* text, std::size_t length)
{
    if (kind == engine_output_kind::missing_suffix_warning)
        return;
    static_cast<RunCapture*>(context)->output.append(text, static_cast<qsizetype>(length));
}

void captureListed(void* context, const engine_listed_interface& listed)
{
    static_cast<RunCapture*>(context)->listed.append(interfaceFrom(listed));
}

void passProgress(void* context, const engine_progress& report)
{
    if (const auto& progress = static_cast<RunCapture*>(context)->callbacks->progress)
        progress(progressFrom(report));
}

void passPageCount(void* context, const engine_page_count& count)
{
    if (const auto& pageCount = static_cast<RunCapture*>(context)->callbacks->pageCount)
        pageCount(count.pages, count.rewritten);
}

void passWait(void* context, const engine_device_wait& wait)
{
    if (const auto& waiting = static_cast<RunCapture*>(context)->callbacks->waiting)
        waiting(wait.granted_ms);
}

}  // namespace

EngineProgress progressFrom(const engine_progress& report)
{
    return {stageFrom(report.stage), report.overall, QString::fromUtf8(report.description), report.done, report.total,
            report.wait_ms};
}

ListedInterface interfaceFrom(const engine_listed_interface& listed)
{
    // The engine lists a device without a serial string, or one it cannot read, as UNKNOWN.
    const QString serial = QString::fromUtf8(listed.serial);
    return {listed.mode == engine_device_mode::runtime ? DeviceMode::runtime : DeviceMode::dfu, listed.instrument,
            serial == QLatin1String("UNKNOWN") ? QString() : serial, QString::fromUtf8(listed.path)};
}

FailureKind failureKindFrom(engine_failure_kind kind)
{
    switch (kind) {
    case engine_failure_kind::none:
        return FailureKind::none;
    case engine_failure_kind::device_access_denied:
        return FailureKind::device_access_denied;
    case engine_failure_kind::device_busy:
        return FailureKind::device_busy;
    case engine_failure_kind::device_unopenable:
        return FailureKind::device_unopenable;
    case engine_failure_kind::no_device:
        return FailureKind::no_device;
    case engine_failure_kind::several_devices:
        return FailureKind::several_devices;
    case engine_failure_kind::file:
        return FailureKind::file;
    case engine_failure_kind::device_stopped_answering:
        return FailureKind::device_stopped_answering;
    case engine_failure_kind::other:
        break;
    }
    return FailureKind::other;
}

EngineRun runEngine(const QStringList& arguments, const QString* path, const EngineCallbacks& callbacks)
{
    const int argc = static_cast<int>(arguments.size());
    std::vector<QByteArray> texts;
    std::vector<char*> argv;
    texts.reserve(arguments.size());
    argv.reserve(arguments.size());
    for (const QString& argument : arguments) {
        texts.push_back(argument.toUtf8());
        argv.push_back(texts.back().data());
    }

    RunCapture capture;
    capture.callbacks = &callbacks;
    const engine_hooks hooks{&capture, passProgress, captureOutput, captureListed, passPageCount, passWait};
    EngineRun run;
    const QByteArray utf8Path = path ? path->toUtf8() : QByteArray();
    run.status = engine_main_with_hooks(argc, argv.data(), path ? utf8Path.constData() : nullptr, &hooks);
    run.error = QString::fromUtf8(engine_last_error());
    const engine_failure failure = engine_last_failure();
    run.failureKind = failureKindFrom(failure.kind);
    run.libusbName = QString::fromLatin1(failure.libusb_name);
    run.deviceChanged = failure.device_changed;
    run.cause = QString::fromUtf8(failure.cause);
    run.output = QString::fromUtf8(capture.output);
    run.listed = std::move(capture.listed);
    return run;
}
