#pragma once

#include <memory>

#include "device_model.h"
#include "option_list.h"
#include "timing_profile.h"

namespace emulator {

// The model a description names, built from its options: "tessaro" (the instrument's
// DfuSe boot loader).
std::unique_ptr<device_model> make_model(option_list& options, const timing_profile& timing);

}  // namespace emulator
