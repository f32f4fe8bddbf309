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

namespace {

constexpr int flag_write_failed = -22;
// The window shows each of these reports for a moment before the next one comes.
constexpr auto report_pause = std::chrono::milliseconds(2000);
constexpr unsigned char success_flag[] = {0xEF, 0xBE, 0xAD, 0xDE};

// The layouts live in the records only for the time of one download.
class built_layouts {
public:
    explicit built_layouts(std::span<dfu_interface> chain) : chain_(chain)
    {
        for (dfu_interface& record : chain_) {
            record.memory_layout = memory_layout_parse(record.interface_name.c_str());
            if (record.memory_layout.empty())
                fatal_error(status_io_error, "Failed to parse memory layout for alternate interface %i",
                            record.alt_setting);
            if (record.quirk_flags & QUIRK_LAYOUT_FIX)
                memory_layout_fix_gd32vf103(record.vendor_id, record.product_id, record.alt_setting,
                                            record.serial_number.c_str(), record.memory_layout);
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
    if (progress_callback == nullptr)
        return;
    std::this_thread::sleep_for(report_pause);
    progress_callback(description, done, 100);
}

int write_success_flag(const dfu_interface& record)
{
    report_directly("Writing success flag: ", 1);
    const int result = dfuse_write_element(record, flag_page_address, sizeof success_flag, success_flag,
                                           sizeof success_flag);
    if (result != 0) {
        report_directly("FAIL Writing success flag: ", 50);
        err_printf("Error: Failed to write flag to memory. Error code: %d\n", result);
        return flag_write_failed;
    }
    out_printf("Flag written successfully after firmware update.\n");
    report_directly("Success flag written!", 100);
    return 0;
}

// With verify, the image must read back as written before the flag may mark it good.
void verify_image(const dfu_interface& record, int transfer_size, const written_region& image)
{
    if (!dfuse_options.verify)
        return;
    const verification checked = dfuse_verify_regions(record, {&image, 1}, transfer_size);
    if (checked.outcome != verify_outcome::differs)
        return;
    if (progress_callback != nullptr)
        progress_callback("FAIL Writing firmware, aborting, success flag has not been written! ", 50, 100);
    fatal_error(status_io_error, "Verification failed at 0x%08x", checked.first_difference);
}

// The image at the target address, then the success flag that marks it complete.
int write_raw_image(const dfu_interface& record, int transfer_size, const dfu_file& file)
{
    const written_region image{dfuse_options.address, raw_image_size(file), file.data.get() + file.prefix_length};
    out_printf("Downloading element to address = 0x%08x, size = %i\n", image.address, static_cast<int>(image.size));
    const int result = dfuse_write_element(record, image.address, image.size, image.data, transfer_size);
    if (result != 0) {
        if (progress_callback != nullptr)
            progress_callback("FAIL Writing firmware, aborting, success flag has not been written! ", 50, 100);
        err_printf("Error: Failed to write firmware, aborting, success flag has not been written!. Error code: %d\n",
                   result);
        return result;
    }
    out_printf("File downloaded successfully\n");
    verify_image(record, transfer_size, image);
    return write_success_flag(record);
}

}  // namespace

int dfuse_run_download(std::span<dfu_interface> chain, int transfer_size, const dfu_file& file,
                       const char* target_string)
{
    if (target_string != nullptr)
        dfuse_parse_target(target_string);
    const built_layouts layouts(chain);
    dfu_interface& record = chain.front();

    if (dfuse_options.unprotect) {
        if (!dfuse_options.force)
            fatal_error(status_usage,
                        "The read unprotect command will erase the flash memoryand can only be used with force\n");
        const int result = dfuse_command(record, 0, READ_UNPROTECT);
        out_printf("Device disconnects, erases flash and resets now\n");
        return result;
    }
    if (dfuse_options.mass_erase && !dfuse_options.force)
        fatal_error(status_usage, "The mass erase command can only be used with force");
    // Nothing is erased before the whole request is known to fit.
    const download_plan plan = file.path != nullptr ? plan_download(chain, file) : download_plan{};
    if (dfuse_options.mass_erase) {
        out_printf("Performing mass erase, this can take a moment\n");
        dfuse_command(record, 0, MASS_ERASE);
    }

    int result = 0;
    if (file.path == nullptr) {
        out_printf("DfuSe command mode\n");
    } else if (dfuse_options.address_present) {
        result = write_raw_image(record, transfer_size, file);
        // A failed flag write leaves the device as it is, without the success flag.
        if (result == flag_write_failed)
            return result;
    } else {
        result = dfuse_write_container(chain, transfer_size, plan.images);
    }

    if (!dfuse_options.will_reset)
        dfu_return_to_idle(record);
    if (dfuse_options.leave)
        dfuse_leave(&record, target_string);
    return result;
}

int dfuse_leave(dfu_interface* record, const char* target_string)
{
    if (record == nullptr)
        return 0;
    if (target_string != nullptr)
        dfuse_parse_target(target_string);
    if (dfuse_options.address_present)
        dfuse_command(*record, dfuse_options.address, SET_ADDRESS);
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
        dfuse_write_chunk(*record, nullptr, 0, dfuse_data_block, &leave_status);
        const int result = dfu_req_getstatus(*record, status);
        // A part that has answered dfuMANIFEST starts its application and leaves the
        // bus, so it cannot answer again: it did what was asked.
        if (leave_status.bState == dfu_state_manifest && result < 0 && result != LIBUSB_ERROR_PIPE)
            return 0;
    }
    if (status.bState == dfu_state_manifest)
        return 0;
    out_printf("Error: DFU state is %s (expected Manifest)\n", dfu_state_label(status.bState));
    return -1;
}
