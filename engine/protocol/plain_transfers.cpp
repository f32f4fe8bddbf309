#include "plain_transfers.h"

#include "dfu_names.h"
#include "device_waits.h"
#include "dfu_requests.h"
#include "diagnostics.h"
#include "sleep.h"
#include "output.h"
#include "progress.h"
#include "status_line.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include <libusb.h>

namespace vornix {

namespace {

// Each transfer is its run's one stage, so its share of the run is all of it.
constexpr progress_place download_place{engine_stage::programming};
constexpr progress_place upload_place{engine_stage::reading};

// Manifestation rounds wait this long on top of what the part asks for.
constexpr std::uint32_t manifestation_wait_ms = 1000;

// Polls while the part is still writing the block; a part that never finishes ends the
// run once it has had all the polls and the time it may.
dfu_status await_block(const dfu_interface& intf)
{
    request_waits waits("download");
    dfu_status status;
    for (;;) {
        const int result = dfu_req_getstatus(intf, status);
        if (result < 0)
            fatal_failure(status_io_error, engine_failure_kind::other, result, "Error during download get_status (%s)",
                          libusb_error_name(result));
        if (status.bState != dfu_state_dnbusy && status.bState != dfu_state_dnload_sync)
            return status;
        waits.end_if_stuck(status);
        waits.wait_before_next_poll(status.bwPollTimeout);
        if (verbosity() > 1)
            err_printf("Poll timeout %i ms\n", static_cast<int>(capped_wait(status.bwPollTimeout)));
    }
}

// A failed libusb request, as a failure of the transfer.
operation_result request_failure(const char* what, int libusb_result)
{
    return fail(status_io_error, engine_failure_kind::other, libusb_result, "%s (%s)", what,
                libusb_error_name(libusb_result));
}

// A part that ended a step with an error status, or in a state where it has not taken
// what was sent.
operation_result bad_device_status(const char* step, const dfu_status& status)
{
    note_error_status(status);
    return fail(status_io_error, engine_failure_kind::other, 0, "%s%s", step, status_line_text(status).c_str());
}

bool status_is_bad(const dfu_status& status)
{
    return status.bStatus != dfu_status_ok || status.bState == dfu_state_error;
}

// After the completion packet: waits out manifestation and resets the device when it
// waits for that. A device left with a bad status has not taken the image.
operation_result finish_manifestation(dfu_interface& intf, dfu_status status)
{
    request_waits waits("manifestation");
    for (;;) {
        print_status_line(status, engine_output_stream::standard_output);
        request_waits::wait(status.bwPollTimeout);
        if (status.bState == dfu_state_manifest_sync || status.bState == dfu_state_manifest) {
            waits.end_if_stuck(status);
            sleep_ms(manifestation_wait_ms);
            const int result = dfu_req_getstatus(intf, status);
            if (result < 0)
                return request_failure("unable to read DFU status after completion", result);
            continue;
        }
        operation_result outcome;
        if (status.bState == dfu_state_manifest_wait_reset) {
            // The part waits for the reset whatever its status; a bad one still fails.
            out_printf("Resetting USB to switch back to runtime mode\n");
            const int result = libusb_reset_device(intf.handle);
            if (!device_reset_done(result))
                outcome = request_failure("error resetting after download", result);
        }
        out_printf("Done!\n");
        if (outcome.ok() && status_is_bad(status))
            return bad_device_status("Manifestation failed: ", status);
        return outcome;
    }
}

}  // namespace

bool device_reset_done(int libusb_result)
{
    return libusb_result >= 0 || libusb_result == LIBUSB_ERROR_NOT_FOUND || libusb_result == LIBUSB_ERROR_NO_DEVICE;
}

operation_result plain_download(dfu_interface& intf, int transfer_size, const dfu_file& file)
{
    out_printf("Copying data from PC to DFU device\n");
    const std::int64_t image_size = file.total_size - file.suffix_length;
    show_progress("Download", 0, 1, download_place);
    std::uint16_t block_number = 0;
    std::int64_t bytes_sent = 0;
    while (bytes_sent < image_size) {
        const std::int64_t remaining = image_size - bytes_sent;
        const auto chunk = static_cast<std::uint16_t>(std::min<std::int64_t>(remaining, transfer_size));
        note_device_change();
        const int result =
            dfu_req_dnload(intf.handle, intf.interface_number, chunk, block_number++, file.data.get() + bytes_sent);
        if (result < 0)
            return request_failure("Error during download", result);
        bytes_sent += chunk;
        const dfu_status status = await_block(intf);
        if (status.bStatus != dfu_status_ok || status.bState != dfu_state_dnload_idle) {
            out_printf(" failed!\n");
            return bad_device_status("", status);
        }
        show_progress("Download", static_cast<std::uint64_t>(bytes_sent),
                      static_cast<std::uint64_t>(remaining + bytes_sent), download_place);
    }

    const int completion = dfu_req_dnload(intf.handle, intf.interface_number, 0, block_number, nullptr);
    if (completion < 0)
        fatal_failure(status_io_error, engine_failure_kind::other, completion, "Error sending completion packet (%s)",
                      libusb_error_name(completion));
    show_progress("Download", static_cast<std::uint64_t>(bytes_sent), static_cast<std::uint64_t>(bytes_sent), download_place);
    if (verbosity() >= 1)
        out_printf("Sent a total of %lli bytes\n", static_cast<long long>(bytes_sent));

    dfu_status status;
    const int result = dfu_req_getstatus(intf, status);
    if (result < 0)
        return request_failure("unable to read DFU status after completion", result);
    return finish_manifestation(intf, status);
}

operation_result plain_upload(dfu_interface& intf, int transfer_size, int expected_size, int file_descriptor)
{
    firmware_buffer buffer(static_cast<std::uint8_t*>(dfu_malloc(static_cast<std::size_t>(transfer_size))));
    out_printf("Copying data from DFU device to PC\n");
    const auto expected = static_cast<std::uint64_t>(expected_size);
    show_progress("Upload", 0, expected, upload_place);
    std::uint16_t block_number = 0;
    std::int32_t total = 0;
    operation_result outcome;
    for (;;) {
        const int received = dfu_req_upload(intf.handle, intf.interface_number,
                                            static_cast<std::uint16_t>(transfer_size), block_number++, buffer.get());
        if (received < 0) {
            outcome = fail(status_io_error, engine_failure_kind::other, received, "\nError during upload (%s)",
                           libusb_error_name(received));
            show_progress("Upload", static_cast<std::uint64_t>(total), expected, upload_place);
            out_printf("\n");
            break;
        }
        write_block(file_descriptor, buffer.get(), static_cast<std::size_t>(received));
        const std::int64_t new_total = std::int64_t{total} + received;
        if (new_total > INT32_MAX)
            fatal_error(status_software, "\nReceived too many bytes (wraparound)");
        total = static_cast<std::int32_t>(new_total);
        if (received < transfer_size) {
            show_progress("Upload", static_cast<std::uint64_t>(total), static_cast<std::uint64_t>(total), upload_place);
            break;
        }
        show_progress("Upload", static_cast<std::uint64_t>(total), expected, upload_place);
    }

    if (total != 0)
        out_printf("Received a total of %lli bytes\n", static_cast<long long>(total));
    else
        out_printf("\nFailed.\n");
    if (expected_size != 0 && expected_size != total)
        err_printf("Unexpected number of bytes uploaded from device\n");
    // An empty upload has read nothing from the device: not a success.
    if (total == 0 && outcome.ok())
        outcome = fail(status_io_error, engine_failure_kind::other, 0, "Nothing was uploaded");
    return outcome;
}

}  // namespace vornix
