#include "dfuse_driver.h"

#include "diagnostics.h"
#include "dfu_names.h"
#include "dfu_requests.h"
#include "dfuse_backup.h"
#include "dfuse_changed_only.h"
#include "dfuse_commands.h"
#include "dfuse_download_plan.h"
#include "dfuse_plan_run.h"
#include "dfuse_target.h"
#include "memory_layout.h"
#include "output.h"
#include "quirks.h"

#include <libusb.h>

#include <optional>

namespace vornix {

namespace {

// The layouts live in the interfaces only for the time of one download.
class built_layouts {
public:
    explicit built_layouts(std::span<dfu_interface> interfaces) : interfaces_(interfaces)
    {
        for (dfu_interface& intf : interfaces_) {
            intf.memory_layout = dfuse_memory_layout(intf);
            if (intf.memory_layout.empty())
                fatal_error(status_io_error, "Failed to parse memory layout for alternate interface %i",
                            intf.alt_setting);
        }
    }
    ~built_layouts()
    {
        for (dfu_interface& intf : interfaces_)
            intf.memory_layout.clear();
    }
    built_layouts(const built_layouts&) = delete;
    built_layouts& operator=(const built_layouts&) = delete;

private:
    std::span<dfu_interface> interfaces_;
};

}  // namespace

operation_result dfuse_run_download(run_context& run, std::span<dfu_interface> interfaces, int transfer_size,
                                    const dfu_file& file)
{
    read_target_string(run);
    const built_layouts layouts(interfaces);
    dfu_interface& intf = interfaces.front();
    std::optional<flash_backup> backup;
    const auto start_backup = [&] {
        if (run.settings.backup_path != nullptr)
            backup.emplace(run, intf, transfer_size, run.settings.backup_path);
        return backup.has_value();
    };
    // A DfuSe command that erases is backed up in full before it goes out.
    const auto back_up_now = [&] {
        if (start_backup()) {
            backup->read([](std::uint32_t) {});
            backup->save();
        }
    };

    if (run.target.unprotect) {
        if (!run.target.force)
            fatal_error(status_usage,
                        "The read unprotect command will erase the flash memoryand can only be used with force\n");
        back_up_now();
        const operation_result unprotect = dfuse_read_unprotect(run, intf);
        out_printf("Device disconnects, erases flash and resets now\n");
        if (!unprotect.ok())
            return fail(status_io_error, engine_failure_kind::other, unprotect.libusb_code,
                        "Read unprotect not acknowledged (%s)", libusb_error_name(unprotect.libusb_code));
        return operation_result::success();
    }
    if (run.target.mass_erase && !run.target.force)
        fatal_error(status_usage, "The mass erase command can only be used with force");

    operation_result result;
    if (file.path == nullptr) {
        if (run.target.mass_erase) {
            back_up_now();
            out_printf("Performing mass erase, this can take a moment\n");
            dfuse_command(run, intf, 0, dfuse_special_command::mass_erase);
        } else if (start_backup()) {
            backup->not_needed("a DfuSe command without a mass erase changes no flash");
        }
        out_printf("DfuSe command mode\n");
    } else {
        // Nothing is erased before the whole download is planned and checked, and backed
        // up when asked.
        write_request request = run.settings.restore ? restored_writes(interfaces, transfer_size, file)
                                                     : requested_writes(run, interfaces, transfer_size, file);
        start_backup();
        if (run.settings.restore || run.target.changed_only) {
            result = run_changed_only_download(run, interfaces, transfer_size, std::move(request),
                                               backup ? &*backup : nullptr);
        } else {
            download_plan plan = planned_or_refused(request);
            if (backup)
                back_up_before(*backup, plan);
            result = run_download_plan(run, interfaces, transfer_size, plan).result;
        }
    }

    if (!run.target.will_reset)
        dfu_return_to_idle(intf);
    // An image in place is not the whole request when the part was also to leave.
    if (run.target.leave) {
        const operation_result left = dfuse_leave(run, &intf);
        if (result.ok())
            result = left;
    }
    return result;
}

operation_result dfuse_leave(run_context& run, dfu_interface* intf)
{
    if (intf == nullptr)
        return operation_result::success();
    read_target_string(run);
    if (run.target.address_present)
        dfuse_command(run, *intf, run.target.address, dfuse_special_command::set_address);
    out_printf("Submitting leave request...\n");

    // Whatever the leave request itself came to, the device's state afterwards says
    // whether it left.
    dfu_status status;
    if (intf->quirk_flags & QUIRK_QUIET_LEAVE) {
        static_cast<void>(dfuse_download(*intf, 0, nullptr, dfuse_data_block));
        status = dfu_state_or_error(*intf);
    } else {
        if (dfu_state_or_error(*intf).bState == dfu_state_error)
            dfu_clear_error_state(*intf);
        const dfu_status leave_status = dfuse_send_leave_request(run, *intf);
        const int result = dfu_req_getstatus(*intf, status);
        // A part that has answered dfuMANIFEST starts its application and leaves the
        // bus, so it cannot answer again: it did what was asked.
        if (leave_status.bState == dfu_state_manifest && result < 0 && result != LIBUSB_ERROR_PIPE)
            return operation_result::success();
    }
    if (status.bState == dfu_state_manifest)
        return operation_result::success();
    return fail(status_leave_failed, engine_failure_kind::other, 0, "Error: DFU state is %s (expected Manifest)",
                dfu_state_label(status.bState));
}

}  // namespace vornix
