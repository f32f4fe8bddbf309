#pragma once

#include "run_context.h"

namespace vornix {

// Carries a run whose options are read through to its end; returns its status.
int run_sequence(run_context& run);

}  // namespace vornix
