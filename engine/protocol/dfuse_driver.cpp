#include "dfuse_driver.h"

#include "diagnostics.h"
#include "dfu_names.h"
#include "dfu_requests.h"
#include "dfuse_commands.h"
#include "dfuse_container_download.h"
#include "dfuse_download_plan.h"
#include "dfuse_element.h"
#include "dfuse_target.h"
#include "dfuse_verify.h"
#include "memory_layout.h"
#include "output.h"
#include "progress.h"
#include "quirks.h"

#include <chrono>
#include <thread>

#include <libusb.h>

namespace vornix {

namespace {

// The window shows each of these reports for a moment before the next one comes.
constexpr auto report_pause = std::chrono::milliseconds(2000);
constexpr unsigned char success_flag[] = {0xEF, 0xBE, 0xAD, 0xDE};

// The layouts live in the records only for the time of one download.
class built_layouts {
public:
    explicit built_layouts(std::span<dfu_interface> chain) : chain_(chain)
    {
        for (dfu_interface& record : chain_) {
            record.memory_layout = dfuse_memory_layout(record);
            if (record.memory_layout.empty())
                fatal_error(status_io_error, "Failed to parse memory layout for alternate interface %i",
                            record.alt_setting);
        }
    }
    ~built_layouts()
    {
        for (dfu_interface& record : chain_)
            record.memory_layout.clear();
    }
    built_layouts(const built_layouts&) = delete;
    built_layouts& operator=(const built_layouts&) = delete;

private:
    std::span<dfu_interface> chain_;
};

// Straight to the hook, past the bar's throttle, after a pause.
void report_directly(const char* description, std::uint64_t done)
{
    if (!progress_hook_installed())
        return;
    std::this_thread::sleep_for(report_pause);
    report_to_hook(description, done, 100);
}

operation_result write_success_flag(run_context& run, const dfu_interface& record)
{
    report_directly("Writing success flag: ", 1);
    operation_result result = dfuse_write_element(run, record, flag_page_address, sizeof success_flag,
                                                  success_flag, sizeof success_flag);
    if (!result.ok()) {
        report_directly("FAIL Writing success flag: ", 50);
        report_error("Error: Failed to write flag to memory. Error code: %d", flag_page_refused_code);
        return operation_result::failure(result.status, last_error_text());
    }
    out_printf("Flag written successfully after firmware update.\n");
    report_directly("Success flag written!", 100);
    return result;
}

// With verify, the image must read back as written before the flag may mark it good.
operation_result verify_image(run_context& run, const dfu_interface& record, int transfer_size,
                              const written_region& image)
{
    if (!run.target.verify)
        return operation_result::success();
    const verification checked = dfuse_verify_regions(run, record, {&image, 1}, transfer_size);
    if (checked.outcome != verify_outcome::differs)
        return operation_result::success();
    report_to_hook("FAIL Writing firmware, aborting, success flag has not been written! ", 50, 100);
    return verification_failed(checked.first_difference);
}

// The image at the target address, read back with verify, without the success flag.
operation_result write_raw_image(run_context& run, const dfu_interface& record, int transfer_size, const dfu_file& file)
{
    const written_region image{run.target.address, raw_image_size(file), file.data.get() + file.prefix_length};
    out_printf("Downloading element to address = 0x%08x, size = %i\n", image.address, static_cast<int>(image.size));
    operation_result result = dfuse_write_element(run, record, image.address, image.size, image.data, transfer_size);
    if (!result.ok()) {
        report_to_hook("FAIL Writing firmware, aborting, success flag has not been written! ", 50, 100);
        report_error("Error: Failed to write firmware, aborting, success flag has not been written!. Error code: %d",
                     flag_page_refused_code);
        return operation_result::failure(result.status, last_error_text());
    }
    out_printf("File downloaded successfully\n");
    return verify_image(run, record, transfer_size, image);
}

}  // namespace

operation_result dfuse_run_download(run_context& run, std::span<dfu_interface> chain, int transfer_size,
                                    const dfu_file& file)
{
    read_target_string(run);
    const built_layouts layouts(chain);
    dfu_interface& record = chain.front();

    if (run.target.unprotect) {
        if (!run.target.force)
            fatal_error(status_usage,
                        "The read unprotect command will erase the flash memoryand can only be used with force\n");
        const command_outcome unprotect = dfuse_command(run, record, 0, dfuse_special_command::read_unprotect);
        out_printf("Device disconnects, erases flash and resets now\n");
        if (!unprotect.acknowledged()) {
            report_error("Read unprotect not acknowledged (%s)", libusb_error_name(unprotect.usb_error));
            return operation_result::failure(status_io_error, last_error_text());
        }
        return operation_result::success();
    }
    if (run.target.mass_erase && !run.target.force)
        fatal_error(status_usage, "The mass erase command can only be used with force");
    // Nothing is erased before the whole request is known to fit.
    const download_plan plan = file.path != nullptr ? plan_download(run, chain, file) : download_plan{};
    if (run.target.mass_erase) {
        out_printf("Performing mass erase, this can take a moment\n");
        dfuse_command(run, record, 0, dfuse_special_command::mass_erase);
    }

    operation_result result;
    if (file.path == nullptr) {
        out_printf("DfuSe command mode\n");
    } else if (run.target.address_present) {
        result = write_raw_image(run, record, transfer_size, file);
        if (result.ok()) {
            result = write_success_flag(run, record);
            // A failed flag write leaves the device as it is, without the success flag.
            if (!result.ok())
                return result;
        }
    } else {
        result = dfuse_write_container(run, chain, transfer_size, plan.images);
    }

    if (!run.target.will_reset)
        dfu_return_to_idle(record);
    // An image in place is not the whole request when the part was also to leave.
    if (run.target.leave) {
        const operation_result left = dfuse_leave(run, &record);
        if (result.ok())
            result = left;
    }
    return result;
}

operation_result dfuse_leave(run_context& run, dfu_interface* record)
{
    if (record == nullptr)
        return operation_result::success();
    read_target_string(run);
    if (run.target.address_present)
        dfuse_command(run, *record, run.target.address, dfuse_special_command::set_address);
    out_printf("Submitting leave request...\n");

    dfu_status status;
    if (record->quirk_flags & QUIRK_QUIET_LEAVE) {
        dfuse_download(*record, 0, nullptr, dfuse_data_block);
        dfu_req_getstatus(*record, status);
    } else {
        dfu_req_getstatus(*record, status);
        if (status.bState == dfu_state_error)
            dfu_req_clrstatus(record->handle, record->interface_number);
        dfu_status leave_status;
        dfuse_write_chunk(run, *record, nullptr, 0, dfuse_data_block, &leave_status);
        const int result = dfu_req_getstatus(*record, status);
        // A part that has answered dfuMANIFEST starts its application and leaves the
        // bus, so it cannot answer again: it did what was asked.
        if (leave_status.bState == dfu_state_manifest && result < 0 && result != LIBUSB_ERROR_PIPE)
            return operation_result::success();
    }
    if (status.bState == dfu_state_manifest)
        return operation_result::success();
    report_error("Error: DFU state is %s (expected Manifest)", dfu_state_label(status.bState));
    return operation_result::failure(status_leave_failed, last_error_text());
}

}  // namespace vornix
