#pragma once

#include <QMetaType>
#include <QString>

#include "engine_call.h"

// One device check: how many instruments answered in update mode (their boot loader)
// and how many are running their firmware, or why a present one could not be opened.
struct DeviceCheckResult {
    int updateModeInstruments = 0;
    int runningInstruments = 0;
    // The one instrument in update mode, when there is exactly one: its serial (empty when
    // it has none), its bus path and its instrumentKey.
    QString readySerial;
    QString readyPath;
    QString readyKey;
    // Every instrument on the bus, in either mode, as instrumentKey gives it.
    QStringList instrumentKeys;
    FailureKind failureKind = FailureKind::none;
    QString libusbName;
    QString error;
    // Every interface listed, in the listing's order.
    QList<ListedInterface> listed;
};

Q_DECLARE_METATYPE(DeviceCheckResult)

// Tells an instrument from the others on the bus while it stays plugged in: its place
// and its serial, which it keeps in both modes.
QString instrumentKey(const ListedInterface& listed);

// Lists the running instruments and the boot loaders on the calling thread, quietly
// or with the listing's lines in the run's output, and counts them from the typed list.
DeviceCheckResult runDeviceCheck(bool quiet);
