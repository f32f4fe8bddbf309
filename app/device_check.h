#pragma once

#include <QString>

#include "engine_call.h"

// One device check as the controller sees it: how many instruments answered in update
// mode (their boot loader) and how many are running their firmware, or why a present
// one could not be opened.
struct DeviceCheckResult {
    int devices = 0;
    int runningInstruments = 0;
    engine_failure_kind failureKind = engine_failure_kind::none;
    int libusbCode = 0;
    QString libusbName;
    QString error;
};

// Lists the running instruments and the boot loaders on the calling thread, quietly
// or with the listing's lines in the run's output, and counts them from the typed list.
DeviceCheckResult runDeviceCheck(bool quiet);

// What gives this user access to the instrument: the installed udev rule, or on
// Windows the driver.
QString driverAdvice();

// The status line for a check that found no usable device because one could not be
// opened; empty when the check says nothing of the kind.
QString unopenableDeviceStatus(const DeviceCheckResult& result);
