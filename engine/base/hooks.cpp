/*
 * Routes output, progress, listings and page counts to the embedding program's hooks. The process
 * context holds both kinds: untyped hooks, called only while process_wide is set, and the typed
 * hooks of the current entry, called with their context. Each hand_ function checks that its hook
 * is set, so callers need not.
 */
#include "hooks.h"

#include "process_context.h"

namespace vornix {

installed_run_hooks::installed_run_hooks(const run_hooks& hooks)
{
    this_process().hooks = hooks;
}

// A default run_hooks has process_wide set and no typed hooks, so later output no longer reaches
// the ended entry's context.
installed_run_hooks::~installed_run_hooks()
{
    this_process().hooks = run_hooks{};
}

// The two tests are independent: with both hooks set, the same bytes go to the untyped hook first
// and then to the typed one.
void hand_output_to_hooks(output_stream stream, const char* text, std::size_t length)
{
    const process_context& process = this_process();
    if (process.hooks.process_wide && process.output_hook)
        process.output_hook(stream, text, length);
    if (const engine_hooks& typed = process.hooks.typed; typed.output)
        typed.output(typed.context, stream, text, length);
}

bool untyped_progress_hook_installed()
{
    const process_context& process = this_process();
    return process.hooks.process_wide && process.progress_hook != nullptr;
}

bool progress_hooks_installed()
{
    return untyped_progress_hook_installed() || this_process().hooks.typed.progress != nullptr;
}

void hand_untyped_progress(const char* description, std::uint64_t done, std::uint64_t total)
{
    if (untyped_progress_hook_installed())
        this_process().progress_hook(description, done, total);
}

void hand_typed_progress(const engine_progress& report)
{
    if (const engine_hooks& typed = this_process().hooks.typed; typed.progress)
        typed.progress(typed.context, report);
}

void hand_listing_to_hooks(const engine_listed_device& device)
{
    if (const engine_hooks& typed = this_process().hooks.typed; typed.listed)
        typed.listed(typed.context, device);
}

void hand_page_count_to_hooks(std::uint64_t pages, std::uint64_t rewritten)
{
    if (const engine_hooks& typed = this_process().hooks.typed; typed.pages)
        typed.pages(typed.context, {pages, rewritten});
}

}  // namespace vornix

// A plain store without a lock, so it must not overlap a run that reads the hook.
void set_output_callback(output_function callback)
{
    vornix::this_process().output_hook = callback;
}

void set_progress_callback(progress_function callback)
{
    vornix::this_process().progress_hook = callback;
}
