#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "engine.h"

class DFUUpdater;

// One interface alternate setting that a listing (-l) handed over.
struct ListedInterface {
    quint16 vendorId = 0;
    quint16 productId = 0;
    engine_device_mode mode = engine_device_mode::dfu;
    QString path;
    unsigned interfaceNumber = 0;
    unsigned altSetting = 0;
    QString serial;
    unsigned instrument = 0;  // the interfaces of one instrument share it
};

// What one engine run left behind: its status, its last error and why, everything it
// wrote to its standard streams and the interfaces it listed.
struct EngineRun {
    int status = 0;
    QString error;
    engine_failure_kind failureKind = engine_failure_kind::none;
    int libusbCode = 0;
    QString libusbName;
    bool deviceChanged = false;  // the run sent an erase or a write before it failed
    QString output;
    QList<ListedInterface> listed;
};

// One engine run on the calling thread, with hooks of its own. The engine reads argv and
// path as UTF-8; path, when not null, is the file to download. progressReceiver, when
// not null, receives the run's progress reports and page count on its own thread and must outlive the
// run. The engine runs one entry at a time per process, so callers never overlap their
// runs; a refused entry calls none of this run's hooks.
EngineRun runEngine(const QStringList& arguments, const QString* path = nullptr,
                    DFUUpdater* progressReceiver = nullptr);
