#pragma once

#include "engine.h"

#include <cstdint>

namespace vornix {

// Where a report stands in its run: the stage it measures, and the part of the run's
// overall fraction that its done of total moves across.
struct progress_place {
    engine_stage stage = engine_stage::other;
    double from = 0;
    double to = 1;

    double overall(std::uint64_t done, std::uint64_t total) const;
};

// Draws the 25-cell progress bar on standard output and passes the same numbers to the
// untyped hook; does neither unless the filled-cell count changed or a new second began.
// The typed hook receives every call, with its stage and overall fraction.
void show_progress(const char* description, std::uint64_t done, std::uint64_t total, const progress_place& place);

// A report that the bar does not draw (the bar stays quiet at higher verbosity): to the
// typed hook only.
void report_undrawn(const char* description, std::uint64_t done, std::uint64_t total, const progress_place& place);

// A long wait on the part as it passes, to the typed hook only: waited of whole
// milliseconds, moving across most of the place's span and never to its end, which the
// step's own end reaches.
void report_wait(const char* description, std::uint32_t waited_ms, std::uint32_t whole_ms,
                 const progress_place& place);

// Hands a report straight to both hooks, past the bar and its throttle.
void report_to_hooks(const char* description, std::uint64_t done, std::uint64_t total, const progress_place& place);

}  // namespace vornix
