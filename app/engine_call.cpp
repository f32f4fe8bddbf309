#include "engine_call.h"

#include <QByteArray>
#include <vector>

namespace {

// The output hook carries no context of its own; the engine calls it on the thread that
// entered it, so each run's capture is found through that thread.
thread_local QByteArray* capturedOutput = nullptr;

void captureOutput(output_stream, const char* text, std::size_t length)
{
    if (capturedOutput)
        capturedOutput->append(text, static_cast<qsizetype>(length));
}

// The hook is installed once and stays: a call that the engine refuses because another
// run is going on must not take the hook away from under that run.
class OutputCapture {
public:
    explicit OutputCapture(QByteArray& target)
    {
        [[maybe_unused]] static const bool installed = (set_output_callback(captureOutput), true);
        capturedOutput = &target;
    }
    ~OutputCapture() { capturedOutput = nullptr; }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
};

}  // namespace

EngineRun runEngine(const QStringList& arguments, const QString* path)
{
    const int argc = static_cast<int>(arguments.size());
    std::vector<QByteArray> texts;
    std::vector<char*> argv;
    texts.reserve(arguments.size());
    argv.reserve(arguments.size());
    for (const QString& argument : arguments) {
        texts.push_back(argument.toLocal8Bit());
        argv.push_back(texts.back().data());
    }

    QByteArray output;
    EngineRun run;
    {
        const OutputCapture capture(output);
        if (path) {
            const QByteArray localPath = path->toLocal8Bit();
            run.status = dfumain_with_file(argc, argv.data(), localPath.constData());
        } else {
            run.status = dfumain(argc, argv.data());
        }
    }
    run.error = QString::fromUtf8(engine_last_error());
    const engine_failure failure = engine_last_failure();
    run.failureKind = failure.kind;
    run.libusbCode = failure.libusb_code;
    run.libusbName = QString::fromLatin1(failure.libusb_name);
    run.deviceChanged = failure.device_changed;
    run.output = QString::fromUtf8(output);
    return run;
}
