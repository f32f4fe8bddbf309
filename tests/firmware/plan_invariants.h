#pragma once

// What every download plan must keep, whatever it was asked: checked by the plan's tests
// and by its fuzz target.

#include "download_plan.h"

#include <optional>
#include <string>

// The first invariant the plan breaks, in words, or nothing.
std::optional<std::string> broken_plan_invariant(const vornix::write_request& request,
                                                 const vornix::planned_download& planned);

// The request in words, to show with a broken invariant.
std::string describe_request(const vornix::write_request& request);
