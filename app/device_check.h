#pragma once

#include <QString>

#include "device_listing.h"

// What gives this user access to the instrument: the installed udev rule, or on
// Windows the driver.
QString driverAdvice();

// The status line for a check that found no usable device because one could not be
// opened; empty when the check says nothing of the kind.
QString unopenableDeviceStatus(const DeviceCheckResult& result);
