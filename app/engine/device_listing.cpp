#include "device_listing.h"

#include <QSet>

#include "engine_arguments.h"

namespace {

// The distinct instruments of the listing in the mode.
int instrumentsIn(const QList<ListedInterface>& listed, DeviceMode mode)
{
    QSet<unsigned> instruments;
    for (const ListedInterface& one : listed)
        if (one.mode == mode)
            instruments.insert(one.instrument);
    return static_cast<int>(instruments.size());
}

}  // namespace

QString instrumentKey(const ListedInterface& listed)
{
    return listed.path + QLatin1Char(' ') + listed.serial;
}

DeviceCheckResult runDeviceCheck(bool quiet)
{
    const EngineRun run = runEngine(deviceCheckArguments(quiet));
    DeviceCheckResult result;
    result.updateModeInstruments = instrumentsIn(run.listed, DeviceMode::dfu);
    result.runningInstruments = instrumentsIn(run.listed, DeviceMode::runtime);
    for (const ListedInterface& one : run.listed) {
        if (result.updateModeInstruments == 1 && one.mode == DeviceMode::dfu) {
            result.readySerial = one.serial;
            result.readyPath = one.path;
            result.readyKey = instrumentKey(one);
        }
        if (!result.instrumentKeys.contains(instrumentKey(one)))
            result.instrumentKeys << instrumentKey(one);
    }
    result.failureKind = run.failureKind;
    result.libusbName = run.libusbName;
    result.error = run.error;
    result.listed = run.listed;
    return result;
}
