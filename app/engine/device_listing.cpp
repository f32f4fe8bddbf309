#include "device_listing.h"

#include <QSet>
#include <algorithm>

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

DeviceCheckResult runDeviceCheck(bool quiet)
{
    const EngineRun run = runEngine(deviceCheckArguments(quiet));
    DeviceCheckResult result;
    result.updateModeInstruments = instrumentsIn(run.listed, DeviceMode::dfu);
    result.runningInstruments = instrumentsIn(run.listed, DeviceMode::runtime);
    result.failureKind = run.failureKind;
    result.libusbName = run.libusbName;
    result.error = run.error;
    result.listed = run.listed;
    if (result.updateModeInstruments == 1) {
        const auto loader = std::find_if(run.listed.begin(), run.listed.end(),
                                         [](const ListedInterface& one) { return one.mode == DeviceMode::dfu; });
        result.serial = loader->serial;
        result.busPath = loader->path;
    }
    return result;
}
