#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <functional>

// The engine's answers in the application's own types, so that nothing outside this
// folder needs the engine's header. The enumerators are the engine's own names.

// Why the last error of a run happened.
enum class FailureKind {
    none,
    device_access_denied,
    device_busy,
    device_unopenable,
    no_device,
    several_devices,
    file,
    device_stopped_answering,
    other,
};

enum class EngineStage { erasing, programming, verifying, writing_flag, reading, comparing, other };

enum class DeviceMode { runtime, dfu };

// One interface alternate setting that a listing (-l) handed over.
struct ListedInterface {
    DeviceMode mode = DeviceMode::dfu;
    unsigned instrument = 0;  // the interfaces of one instrument share it
    QString serial;  // its USB serial number; empty when it reports none
    QString path;    // bus and ports, "1-2.3"
};

// What one engine run left behind: its status, its last error and why, everything it
// wrote to its standard streams and the interfaces it listed.
struct EngineRun {
    int status = 0;
    QString error;
    // Why it failed: the instrument's own status when it answered with an error
    // ("Program memory function failed"), otherwise the error itself.
    QString cause;
    FailureKind failureKind = FailureKind::none;
    QString libusbName;
    bool deviceChanged = false;  // the run sent an erase or a write before it failed
    QString output;
    QList<ListedInterface> listed;
};

// One progress report of a run.
struct EngineProgress {
    EngineStage stage = EngineStage::other;
    double overall = 0;  // the whole update, 0 to 1
    QString description;
    quint64 done = 0;
    quint64 total = 1;
    // A wait of a second or more on the part that the run is in (a mass erase): its whole
    // length; 0 otherwise.
    quint32 waitMs = 0;
};

// What a run reports while it goes, on the run's own thread; either may be empty.
struct EngineCallbacks {
    std::function<void(const EngineProgress&)> progress;
    // A changed-only update: the pages its image touches, and how many of them it rewrites.
    std::function<void(quint64 pages, quint64 rewritten)> pageCount;
    // Each wait on a part that is still at work, before the engine sleeps through it.
    std::function<void(quint32 grantedMs)> waiting;
};

// One engine run on the calling thread. The engine reads argv and path as UTF-8; path,
// when not null, is the file to download. The engine runs one entry at a time per
// process, so callers never overlap their runs; a refused entry calls no callback.
EngineRun runEngine(const QStringList& arguments, const QString* path = nullptr,
                    const EngineCallbacks& callbacks = {});

Q_DECLARE_METATYPE(EngineRun)
Q_DECLARE_METATYPE(EngineProgress)
