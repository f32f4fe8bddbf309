#include "dfuse_plan_run.h"

#include "diagnostics.h"
#include "dfu_requests.h"
#include "dfuse_commands.h"
#include "dfuse_read.h"
#include "dfuse_verify.h"
#include "hooks.h"
#include "open_device.h"
#include "output.h"
#include "plan_pace.h"
#include "progress.h"
#include "sleep.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include <libusb.h>

namespace vornix {

namespace {

// A caller of the untyped hook shows each of these reports for a moment before the
// next one comes; the typed hook's caller reads the run's end from its result, and its
// run does not wait.
constexpr auto report_pause = std::chrono::milliseconds(2000);

void pause_for_untyped_hook()
{
    if (untyped_progress_hook_installed())
        pause_for(report_pause);
}

// Straight to the hooks, past the bar's throttle.
void report_directly(const plan_step& step, const progress_place& place)
{
    if (!progress_hooks_installed())
        return;
    pause_for_untyped_hook();
    report_to_hooks(step.text.c_str(), step.done, 100, place);
}

// While it lives, the part's waits reach the pace of the plan, when a typed hook follows
// the run's progress.
class listening_to_waits {
public:
    listening_to_waits(run_context& run, wait_listener& listener) : run_(run), outer_(run.waits)
    {
        if (typed_progress_hook_installed())
            run.waits = &listener;
    }
    ~listening_to_waits() { run_.waits = outer_; }
    listening_to_waits(const listening_to_waits&) = delete;
    listening_to_waits& operator=(const listening_to_waits&) = delete;

private:
    run_context& run_;
    wait_listener* outer_;
};

// A failure notice, at 50 of 100 whatever was done: to the untyped hook only, since it
// measures nothing.
void notify_failure(const char* description)
{
    hand_untyped_progress(description, 50, 100);
}

// The interface of the alternate setting, given the selected interface's handle and
// selected on the device.
dfu_interface& switch_to_alternate_setting(usb_session& usb, std::span<dfu_interface> interfaces, int alt_setting)
{
    const auto found = std::ranges::find(interfaces, alt_setting, &dfu_interface::alt_setting);
    if (found == interfaces.end())
        fatal_error(status_software, "No record for alternate setting %d", alt_setting);
    found->handle = interfaces.front().handle;
    select_alternate_setting(usb.context.get(), usb.device, *found);
    return *found;
}

void download_block(run_context& run, const dfu_interface& intf, const plan_step& step)
{
    if (verbosity() >= 1)
        err_printf(" Download from memory %08x-%08x, size %i\n", step.address, step.address + step.size - 1,
                   static_cast<int>(step.size));
    dfuse_command(run, intf, step.address, dfuse_special_command::set_address);
    const operation_result written =
        dfuse_write_chunk(run, intf, step.data, static_cast<std::uint16_t>(step.size), dfuse_data_block);
    // The count tells a failed GETSTATUS (libusb's code) from a refused block (-1).
    if (!written.ok())
        fatal_failure(status_io_error, engine_failure_kind::other, written.libusb_code,
                      "Failed to write whole chunk: %i of %i bytes",
                      written.libusb_code != 0 ? written.libusb_code : -1, static_cast<int>(step.size));
}

// A read-back that did not come out equal; the embedding program learns of it before
// the failure is reported and the engine returns.
operation_result failed_read_back(operation_result checked, plan_action action)
{
    if (action == plan_action::verify_flag) {
        pause_for_untyped_hook();
        notify_failure("FAIL Writing success flag: ");
    } else {
        notify_failure("FAIL Writing firmware, aborting, success flag has not been written! ");
    }
    return report_failure(std::move(checked));
}

// The flag word read back after its page's erase: the flag still there means the part
// acknowledged an erase it did not do, and nothing more may be erased or written. A read
// that fails proves nothing, so it fails the run too.
operation_result check_erased_flag(run_context& run, const dfu_interface& intf, const plan_step& step,
                                   int transfer_size)
{
    std::vector<unsigned char> read;
    const auto keep = [&](std::span<const unsigned char> block, bool) {
        read.insert(read.end(), block.begin(), block.end());
        return true;
    };
    const operation_result uploaded =
        dfuse_read_memory(run, intf, step.address, sizeof success_flag, transfer_size, keep, transfer_failure::detail);
    if (!uploaded.ok()) {
        if (uploaded.libusb_code != LIBUSB_ERROR_PIPE)
            fatal_failure(status_io_error, engine_failure_kind::other, uploaded.libusb_code,
                          "Could not read back 0x%08x after its erase", step.address);
        dfuse_idle_after_refused_read(intf);
        notify_failure("FAIL Writing firmware, aborting, success flag has not been written! ");
        return fail(status_io_error, engine_failure_kind::other, uploaded.libusb_code,
                    "The device refused to read back 0x%08x after its erase: nothing more is erased",
                    step.address);
    }
    dfu_return_to_idle(intf);
    const bool whole = read.size() == sizeof success_flag;
    if (whole && !std::ranges::equal(read, std::span(success_flag)))
        return operation_result::success();
    notify_failure("FAIL Writing firmware, aborting, success flag has not been written! ");
    if (!whole)
        return fail(status_io_error, engine_failure_kind::other, 0,
                    "The device read back %u of 4 bytes of 0x%08x after its erase: nothing more is erased",
                    static_cast<unsigned>(read.size()), step.address);
    return fail(status_io_error, engine_failure_kind::other, 0,
                "The device did not erase the flag page: 0x%08x still holds the success flag, nothing more is erased",
                step.address);
}

}  // namespace

namespace {

// One step on the device; a failed read-back ends the plan with its outcome.
std::optional<plan_outcome> run_step(run_context& run, std::span<dfu_interface> interfaces, const dfu_interface*& intf,
                                     int transfer_size, const plan_step& step, const progress_place& place,
                                     read_back_failure told)
{
    switch (step.action) {
    case plan_action::say:
        out_printf("%s", step.text.c_str());
        break;
    case plan_action::warn:
        report_warning("%s", step.text.c_str());
        break;
    case plan_action::report:
        if (verbosity() == 0)
            show_progress(step.text.c_str(), step.done, step.total, place);
        else
            report_undrawn(step.text.c_str(), step.done, step.total, place);
        break;
    case plan_action::report_always:
        show_progress(step.text.c_str(), step.done, step.total, place);
        break;
    case plan_action::report_to_hook:
        report_directly(step, place);
        break;
    case plan_action::select_setting:
        intf = &switch_to_alternate_setting(run.usb, interfaces, step.alt_setting);
        break;
    case plan_action::mass_erase:
        // Nothing is drawn for it, but the caller's bar shows the erase, which can
        // take the device many seconds.
        report_undrawn("Mass erase", 0, 1, place);
        dfuse_command(run, *intf, 0, dfuse_special_command::mass_erase);
        break;
    case plan_action::erase_page:
        dfuse_command(run, *intf, step.address, dfuse_special_command::erase_page);
        break;
    case plan_action::check_erased_flag:
        if (operation_result checked = check_erased_flag(run, *intf, step, transfer_size); !checked.ok())
            return plan_outcome{std::move(checked)};
        break;
    case plan_action::download_block:
        download_block(run, *intf, step);
        break;
    case plan_action::verify_image:
    case plan_action::verify_flag: {
        operation_result checked = dfuse_verify_regions(run, *intf, step.regions, transfer_size,
                                                        step.action == plan_action::verify_flag, place);
        if (checked.ok())
            break;
        if (step.action == plan_action::verify_image && told == read_back_failure::returned)
            return plan_outcome{std::move(checked), &step};
        return plan_outcome{failed_read_back(std::move(checked), step.action)};
    }
    }
    return std::nullopt;
}

}  // namespace

plan_outcome run_download_plan(run_context& run, std::span<dfu_interface> interfaces, int transfer_size,
                               const download_plan& plan, read_back_failure told)
{
    const dfu_interface* intf = &interfaces.front();
    plan_pace pace(plan);
    const listening_to_waits listening(run, pace);
    for (const plan_step& step : plan.steps) {
        pace.begin(step);
        if (std::optional<plan_outcome> ended = run_step(run, interfaces, intf, transfer_size, step, pace.place(), told)) {
            // What comes after goes on from the end of this step's share.
            pace.finish();
            ended->reached = pace.reached();
            return std::move(*ended);
        }
        const progress_place place = pace.place();
        pace.finish();
        if (step.action == plan_action::mass_erase)
            report_undrawn("Mass erase", 1, 1, place);
    }
    return {operation_result::success(), nullptr, pace.reached()};
}

}  // namespace vornix
