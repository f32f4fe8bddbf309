#pragma once

#include <memory>

#include "device_model.h"
#include "option_list.h"
#include "timing_profile.h"

namespace emulator {

// The model a description names, built from its options: "tessaro" (the instrument's
// DfuSe boot loader), "dfu" (a plain DFU 1.1 device), "runtime" (the instrument
// running its application, with a DFU run-time interface).
std::unique_ptr<device_model> make_model(option_list& options, const timing_profile& timing);

}  // namespace emulator
