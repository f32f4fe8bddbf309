#pragma once

#include <QStringList>

#include "emulated_device.h"

// The requests of the engine runs other than device checks, which only read strings.
QStringList requestsBeyondChecks(const emulator::emulated_device& device);
