#include "hooks.h"

#include "process_context.h"

namespace vornix {

namespace {

// The hooks of the run on this thread, which its run context owns; none outside a run.
thread_local const run_hooks* hooks_of_this_run = nullptr;
thread_local engine_output_kind kind_of_output = engine_output_kind::ordinary;

const run_hooks& hooks_in_force()
{
    static const run_hooks no_run;
    return hooks_of_this_run != nullptr ? *hooks_of_this_run : no_run;
}

}  // namespace

installed_run_hooks::installed_run_hooks(const run_hooks& hooks) : outer_(hooks_of_this_run)
{
    hooks_of_this_run = &hooks;
}

installed_run_hooks::~installed_run_hooks()
{
    hooks_of_this_run = outer_;
}

output_kind_scope::output_kind_scope(engine_output_kind kind) : outer_(kind_of_output)
{
    kind_of_output = kind;
}

output_kind_scope::~output_kind_scope()
{
    kind_of_output = outer_;
}

void hand_output_to_hooks(engine_output_stream stream, const char* text, std::size_t length)
{
    const process_context& process = this_process();
    const run_hooks& hooks = hooks_in_force();
    if (hooks.process_wide && process.output_hook)
        process.output_hook(stream, text, length);
    if (const engine_hooks& typed = hooks.typed; typed.output)
        typed.output(typed.context, stream, kind_of_output, text, length);
}

bool untyped_progress_hook_installed()
{
    return hooks_in_force().process_wide && this_process().progress_hook != nullptr;
}

bool typed_progress_hook_installed()
{
    return hooks_in_force().typed.progress != nullptr;
}

bool progress_hooks_installed()
{
    return untyped_progress_hook_installed() || typed_progress_hook_installed();
}

void hand_untyped_progress(const char* description, std::uint64_t done, std::uint64_t total)
{
    if (untyped_progress_hook_installed())
        this_process().progress_hook(description, done, total);
}

void hand_typed_progress(const engine_progress& report)
{
    if (const engine_hooks& typed = hooks_in_force().typed; typed.progress)
        typed.progress(typed.context, report);
}

void hand_listing_to_hooks(const engine_listed_interface& listed)
{
    if (const engine_hooks& typed = hooks_in_force().typed; typed.listed)
        typed.listed(typed.context, listed);
}

void hand_page_count_to_hooks(std::uint64_t pages, std::uint64_t rewritten)
{
    if (const engine_hooks& typed = hooks_in_force().typed; typed.pages)
        typed.pages(typed.context, {pages, rewritten});
}

void hand_wait_to_hooks(std::uint32_t granted_ms)
{
    if (const engine_hooks& typed = hooks_in_force().typed; typed.waiting)
        typed.waiting(typed.context, {granted_ms});
}

}  // namespace vornix

// The process-wide hooks: the published interface of the plain entries.
void set_output_callback(engine_output_function callback)
{
    vornix::this_process().output_hook = callback;
}

void set_progress_callback(engine_progress_function callback)
{
    vornix::this_process().progress_hook = callback;
}
