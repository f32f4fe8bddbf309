#pragma once

#include <QString>
#include <QStringList>

#include "engine.h"

// What one engine run left behind: its status, its last error and why, and everything it
// wrote to its standard streams.
struct EngineRun {
    int status = 0;
    QString error;
    engine_failure_kind failureKind = engine_failure_kind::none;
    int libusbCode = 0;
    QString libusbName;
    bool deviceChanged = false;  // the run sent an erase or a write before it failed
    QString output;
};

// One engine run on the calling thread. The engine reads argv as a C command line in
// the local 8-bit encoding; path, when not null, is the file to download. The engine
// runs one entry at a time per process, so callers never overlap their runs.
EngineRun runEngine(const QStringList& arguments, const QString* path = nullptr);
