#pragma once

// The embedding program's hooks as the engine calls them. Two kinds stand side by side:
// the process-wide untyped hooks of set_output_callback and set_progress_callback (the
// published interface of the entries of dfumain and dfumain_with_file), kept in the
// process context, and the typed hooks with a context that one entry of
// engine_main_with_hooks brings for its own run, kept in that run's context.

#include "engine.h"

#include <cstddef>
#include <cstdint>

namespace vornix {

// Which hooks a run calls; its run context owns them. Outside any entry (a layer called
// on its own) the process-wide hooks alone.
struct run_hooks {
    engine_hooks typed;
    bool process_wide = true;
};

// Makes a run's hooks the ones that the engine's reports on this thread reach for as
// long as it lives, and puts back those in force before when it ends. Only an entry
// that the one-run guard admitted may make one; the run's thread is the entry's.
class installed_run_hooks {
public:
    explicit installed_run_hooks(const run_hooks& hooks);
    ~installed_run_hooks();
    installed_run_hooks(const installed_run_hooks&) = delete;
    installed_run_hooks& operator=(const installed_run_hooks&) = delete;

private:
    const run_hooks* outer_;
};

// While it lives, what this thread writes is output of the kind, as the typed output hook
// receives it.
class output_kind_scope {
public:
    explicit output_kind_scope(engine_output_kind kind);
    ~output_kind_scope();
    output_kind_scope(const output_kind_scope&) = delete;
    output_kind_scope& operator=(const output_kind_scope&) = delete;

private:
    engine_output_kind outer_;
};

void hand_output_to_hooks(engine_output_stream stream, const char* text, std::size_t length);

// True when a hook would receive a progress report.
bool progress_hooks_installed();

// True when the typed progress hook would receive a report.
bool typed_progress_hook_installed();

// True when the untyped progress hook would receive a report.
bool untyped_progress_hook_installed();

// To the untyped progress hook alone: a drawing of the bar, or a failure notice, which
// measures nothing and so never reaches the typed hook.
void hand_untyped_progress(const char* description, std::uint64_t done, std::uint64_t total);

// To the typed progress hook alone.
void hand_typed_progress(const engine_progress& report);

// One interface of a listing, to the typed hook.
void hand_listing_to_hooks(const engine_listed_interface& listed);

// Of the pages a changed-only download's image touches, how many it rewrites, to the
// typed hook.
void hand_page_count_to_hooks(std::uint64_t pages, std::uint64_t rewritten);

// A wait on a part that is still at work, to the typed hook.
void hand_wait_to_hooks(std::uint32_t granted_ms);

}  // namespace vornix
