#include "dfuse_commands.h"

#include "diagnostics.h"
#include "dfu_names.h"
#include "dfu_requests.h"
#include "dfuse_target.h"
#include "memory_layout.h"
#include "output.h"
#include "quirks.h"
#include "status_line.h"

#include <chrono>
#include <thread>

#include <libusb.h>

std::uint32_t last_erased_page = 1;

namespace {

constexpr std::uint8_t class_interface_out = 0x21;
constexpr std::uint8_t class_interface_in = 0xA1;
constexpr std::uint8_t request_dnload = 1;
constexpr std::uint8_t request_upload = 2;

constexpr std::uint32_t first_poll_timeout_ms = 10;
constexpr int stall_retries = 3;
constexpr int zero_timeouts_when_stuck = 100;
// A mass erase whose first reply asks for exactly 100 ms takes far longer than that.
constexpr std::uint32_t mass_erase_announced_ms = 100;
constexpr std::uint32_t mass_erase_wait_ms = 35000;

struct command_form {
    const char* name;
    std::uint8_t byte;
    bool carries_address;
};

command_form form_of(dfuse_special_command command)
{
    switch (command) {
    case SET_ADDRESS:
        return {"SET_ADDRESS", 0x21, true};
    case ERASE_PAGE:
        return {"ERASE_PAGE", 0x41, true};
    case MASS_ERASE:
        return {"MASS_ERASE", 0x41, false};
    case READ_UNPROTECT:
        return {"READ_UNPROTECT", 0x92, false};
    }
    fatal_error(status_software, "Non-supported special command %d", static_cast<int>(command));
}

void sleep_ms(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The status line of the run sequence, on standard error: these polls report failures.
void print_state_line(const dfu_status& status)
{
    err_printf("DFU state(%u) = %s, status(%u) = %s\n", status.bState, printable_state_name(status.bState),
               status.bStatus, dfu_status_text(status.bStatus));
}

// Remembers the start of the page the erase is about to hit; a page outside the
// layout, or one that cannot be erased, ends the run.
void check_page_erase(const dfu_interface& record, std::uint32_t address)
{
    const memory_segment* segment = memory_layout_find(record.memory_layout, address);
    if (segment == nullptr || !(segment->access & SEGMENT_ERASABLE))
        fatal_error(status_usage, "Page at 0x%08x can not be erased", address);
    const std::uint32_t page_start = address & (0u - segment->page_size);
    if (verbose_level >= 1)
        err_printf("Erasing page size %i at address 0x%08x, page starting at 0x%08x\n",
                   static_cast<int>(segment->page_size), address, page_start);
    last_erased_page = page_start;
}

}  // namespace

int dfuse_download(const dfu_interface& record, std::uint16_t length, const unsigned char* data,
                   std::uint16_t block)
{
    // libusb takes one buffer for both directions; an outgoing transfer only reads it.
    const int result = libusb_control_transfer(record.handle, class_interface_out, request_dnload, block,
                                               record.interface_number, const_cast<unsigned char*>(data),
                                               length, dfu_request_timeout);
    const bool quiet_leave = (record.quirk_flags & QUIRK_QUIET_LEAVE) && length == 0 &&
                             block == dfuse_data_block;
    if (result < 0 && !quiet_leave)
        report_error("dfuse_download: libusb_control_transfer returned %d (%s)", result,
                     libusb_error_name(result));
    return result;
}

int dfuse_upload(const dfu_interface& record, std::uint16_t length, unsigned char* data, std::uint16_t block)
{
    const int result = libusb_control_transfer(record.handle, class_interface_in, request_upload, block,
                                               record.interface_number, data, length, dfu_request_timeout);
    if (result < 0)
        report_error("dfuse_upload: libusb_control_transfer returned %d (%s)", result,
                     libusb_error_name(result));
    return result;
}

int dfuse_command(const dfu_interface& record, std::uint32_t address, dfuse_special_command command)
{
    if (command == ERASE_PAGE)
        check_page_erase(record, address);
    if (command == SET_ADDRESS && verbose_level >= 2)
        err_printf("  Setting address pointer to 0x%08x\n", address);
    const command_form form = form_of(command);

    unsigned char payload[5] = {form.byte, static_cast<unsigned char>(address),
                                static_cast<unsigned char>(address >> 8), static_cast<unsigned char>(address >> 16),
                                static_cast<unsigned char>(address >> 24)};
    const std::uint16_t length = form.carries_address ? 5 : 1;
    const int sent = dfuse_download(record, length, payload, 0);
    if (sent < 0)
        fatal_error(status_io_error, "Error during special command \"%s\" download: %d (%s)", form.name, sent,
                    libusb_error_name(sent));

    std::uint32_t poll_timeout = first_poll_timeout_ms;
    int stalls = 0;
    int zero_timeouts = 0;
    bool first_reply = true;
    dfu_status status;
    int result = 0;
    do {
        result = dfu_req_getstatus(record, status);
        if (result == LIBUSB_ERROR_PIPE && poll_timeout != 0 && stalls < stall_retries) {
            ++stalls;
            status.bState = dfu_state_dnbusy;
            if (verbose_level >= 1)
                err_printf("* Device stalled USB pipe, reusing last poll timeout\n");
        } else if (result < 0) {
            fatal_error(status_io_error, "Error during special command \"%s\" get_status: %d (%s)", form.name,
                        result, libusb_error_name(result));
        } else {
            poll_timeout = status.bwPollTimeout;
        }

        if (first_reply) {
            first_reply = false;
            if (status.bState != dfu_state_dnbusy && status.bState != dfu_state_dnload_idle) {
                print_state_line(status);
                fatal_error(status_protocol, "Wrong state after command \"%s\" download", form.name);
            }
            if (command == MASS_ERASE && status.bwPollTimeout == mass_erase_announced_ms) {
                out_printf("Setting timeout to 35 seconds\n");
                poll_timeout = mass_erase_wait_ms;
            }
        }
        if (verbose_level >= 2)
            err_printf("   Poll timeout %i ms on command %s (state=%s)\n", static_cast<int>(poll_timeout), form.name,
                       printable_state_name(status.bState));

        // The device moves its pointer at once; there is nothing to wait for.
        if (command == SET_ADDRESS)
            poll_timeout = 0;
        if (!dfuse_options.fast && status.bState == dfu_state_dnbusy && poll_timeout != 0)
            sleep_ms(poll_timeout);

        // The device erases itself and resets; it does not answer again.
        if (command == READ_UNPROTECT)
            return result;

        zero_timeouts = status.bwPollTimeout == 0 ? zero_timeouts + 1 : 0;
        if (zero_timeouts == zero_timeouts_when_stuck)
            fatal_error(status_io_error, "Device stuck after special command request");
    } while (status.bState == dfu_state_dnbusy);

    if (status.bStatus != dfu_status_ok)
        fatal_error(status_io_error, "%s not correctly executed", form.name);
    return result;
}

int dfuse_write_chunk(const dfu_interface& record, const unsigned char* data, std::uint16_t length,
                      std::uint16_t block, dfu_status* last_status)
{
    const int sent = dfuse_download(record, length, length != 0 ? data : nullptr, block);
    if (sent < 0)
        fatal_error(status_io_error, "Error during download: %d (%s)", sent, libusb_error_name(sent));

    int pipe_errors = 0;
    dfu_status status;
    for (;;) {
        const int result = dfu_req_getstatus(record, status);
        if (result == LIBUSB_ERROR_PIPE && pipe_errors < stall_retries) {
            ++pipe_errors;
            status.bState = dfu_state_dnbusy;
            if (verbose_level >= 1)
                err_printf(" * Pipe error, retrying get_status\n");
        } else if (result < 0) {
            report_error("Error during download get_status: %d (%s)", result, libusb_error_name(result));
            return result;
        } else {
            if (verbose_level >= 2)
                err_printf("   Poll timeout %i ms on download (state=%s)\n", static_cast<int>(status.bwPollTimeout),
                           printable_state_name(status.bState));
            if (!dfuse_options.fast && status.bState == dfu_state_dnbusy && status.bwPollTimeout != 0)
                sleep_ms(status.bwPollTimeout);
        }

        if (status.bState == dfu_state_dnload_idle || status.bState == dfu_state_error)
            break;
        if (status.bState == dfu_state_manifest) {
            out_printf("Transitioning to dfuMANIFEST state\n");
            break;
        }
        if (dfuse_options.will_reset && status.bState == dfu_state_dnbusy)
            break;
    }

    if (last_status != nullptr)
        *last_status = status;
    if (status.bStatus != dfu_status_ok) {
        out_printf(" failed!\n");
        print_state_line(status);
        return -1;
    }
    return sent;
}
