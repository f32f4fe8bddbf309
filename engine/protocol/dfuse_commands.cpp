#include "dfuse_commands.h"

#include "device_waits.h"
#include "diagnostics.h"
#include "dfu_names.h"
#include "dfu_requests.h"
#include "dfuse_target.h"
#include "download_plan.h"
#include "memory_layout.h"
#include "output.h"
#include "quirks.h"
#include "result.h"
#include "status_line.h"

#include <string>

#include <libusb.h>

namespace vornix {

namespace {

constexpr std::uint32_t first_poll_timeout_ms = 10;
constexpr int stall_retries = 3;
// A mass erase whose first reply asks for exactly 100 ms takes far longer than that.
constexpr std::uint32_t mass_erase_announced_ms = 100;

struct command_form {
    const char* name;
    std::uint8_t byte;
    bool carries_address;
};

command_form form_of(dfuse_special_command command)
{
    using enum dfuse_special_command;
    switch (command) {
    case set_address:
        return {"SET_ADDRESS", 0x21, true};
    case erase_page:
        return {"ERASE_PAGE", 0x41, true};
    case mass_erase:
        return {"MASS_ERASE", 0x41, false};
    case read_unprotect:
        return {"READ_UNPROTECT", 0x92, false};
    }
    fatal_error(status_software, "Non-supported special command %d", static_cast<int>(command));
}

// A page outside the layout, or one that cannot be erased, ends the run before the wire.
void check_page_erase(const dfu_interface& intf, std::uint32_t address)
{
    const memory_segment* segment = memory_layout_find(intf.memory_layout, address);
    if (segment == nullptr || !(segment->access & SEGMENT_ERASABLE))
        fatal_error(status_usage, "Page at 0x%08x can not be erased", address);
    const std::uint32_t page_start = address & (0u - segment->page_size);
    if (verbosity() >= 1)
        err_printf("Erasing page size %i at address 0x%08x, page starting at 0x%08x\n",
                   static_cast<int>(segment->page_size), address, page_start);
}

// How a status poll treats the device's replies; the polls after a special command
// and after a data block differ only here.
struct poll_rules {
    const char* subject;     // the per-request trace and a stuck part's failure name it
    const char* stall_note;  // traced at verbosity 1 for each stall that is let pass
    // A stall waits the last poll timeout again and is let pass only when there is one;
    // otherwise a stall does not trace and waits only the shortest poll interval.
    bool stall_reuses_wait;
    std::uint32_t first_wait;  // what a stall before the first reply falls back on
    bool answers_once = false;  // the device goes away after its first reply
};

// The last reply a poll saw; a stall let pass as the last one leaves the status it
// stood for.
struct polled_status {
    dfu_status status;
    bool ended_stalled = false;
};

// A GETSTATUS that failed past the stalls let pass: status 74 and libusb's code, for the
// caller to tell in its own words.
operation_result poll_failure(int libusb_code)
{
    return {status_io_error, engine_failure_kind::other, libusb_code, {}};
}

// Polls GETSTATUS while working(status) says the device is still at it, waiting before
// each next poll what the device asked for, bounded, and never nothing for long; a part
// that stays at it past its bound ends the run. A stalled pipe
// counts as a busy reply, up to three times. check_reply(status, wait, first) sees every
// reply, a stall included, before its wait; it may change the wait or end the run.
template <typename CheckReply, typename Working>
result<polled_status> poll_status(const run_context& run, const dfu_interface& intf, const poll_rules& rules,
                                  CheckReply&& check_reply, Working&& working)
{
    polled_status outcome;
    dfu_status& status = outcome.status;
    request_waits waits(rules.subject);
    std::uint32_t wait = rules.first_wait;
    int stalls = 0;
    for (bool first = true;; first = false) {
        const int replied = dfu_req_getstatus(intf, status);
        const bool stalled =
            replied == LIBUSB_ERROR_PIPE && stalls < stall_retries && (!rules.stall_reuses_wait || wait != 0);
        outcome.ended_stalled = stalled;
        if (stalled) {
            ++stalls;
            status.bState = dfu_state_dnbusy;
            if (!rules.stall_reuses_wait)
                wait = 0;
            if (verbosity() >= 1)
                err_printf("%s\n", rules.stall_note);
        } else if (replied < 0) {
            return poll_failure(replied);
        } else {
            wait = status.bwPollTimeout;
        }

        check_reply(status, wait, first);
        wait = capped_wait(wait);
        if (verbosity() >= 2 && (!stalled || rules.stall_reuses_wait))
            err_printf("   Poll timeout %i ms on %s (state=%s)\n", static_cast<int>(wait), rules.subject,
                       printable_state_name(status.bState));
        const bool polls_again = !rules.answers_once && working(status);
        // A stall is no reply: it asks for nothing, and only the stall limit counts it.
        if (polls_again && !stalled)
            waits.end_if_stuck(status, wait);
        // A part left busy (after READ_UNPROTECT, or a block under will-reset) still gets
        // its wait before whatever the caller sends it next.
        if (polls_again || status.bState == dfu_state_dnbusy)
            waits.wait_before_next_poll(wait, run.target.fast, run.waits);
        if (!polls_again)
            return outcome;
    }
}

// DfuSe parts say these while they carry out a command or a block.
bool still_working(const dfu_status& status)
{
    return status.bState == dfu_state_dnbusy || status.bState == dfu_state_dnload_sync;
}

// Sends the command and polls; only READ_UNPROTECT's one reply, stalled, fails, with
// status 74 and libusb's code, unreported.
operation_result send_command(run_context& run, const dfu_interface& intf, std::uint32_t address,
                              dfuse_special_command command)
{
    using enum dfuse_special_command;
    if (command == erase_page)
        check_page_erase(intf, address);
    if (command == set_address && verbosity() >= 2)
        err_printf("  Setting address pointer to 0x%08x\n", address);
    const command_form form = form_of(command);

    unsigned char payload[5] = {form.byte, static_cast<unsigned char>(address),
                                static_cast<unsigned char>(address >> 8), static_cast<unsigned char>(address >> 16),
                                static_cast<unsigned char>(address >> 24)};
    const std::uint16_t length = form.carries_address ? 5 : 1;
    if (command != set_address)
        note_device_change();
    const operation_result sent = dfuse_download(intf, length, payload, 0);
    if (!sent.ok())
        fatal_failure(status_io_error, engine_failure_kind::other, sent.libusb_code,
                      "Error during special command \"%s\" download: %d (%s)", form.name, sent.libusb_code,
                      libusb_error_name(sent.libusb_code));

    const std::string subject = std::string("command ") + form.name;
    const poll_rules rules{
        .subject = subject.c_str(),
        .stall_note = "* Device stalled USB pipe, reusing last poll timeout",
        .stall_reuses_wait = true,
        .first_wait = first_poll_timeout_ms,
        // The device erases itself and resets; it does not answer again.
        .answers_once = command == read_unprotect,
    };
    const auto check_first_reply = [&](const dfu_status& status, std::uint32_t& wait, bool first) {
        if (!first)
            return;
        if (status.bState != dfu_state_dnbusy && status.bState != dfu_state_dnload_idle) {
            print_status_line(status, engine_output_stream::standard_error);
            fatal_error(status_protocol, "Wrong state after command \"%s\" download", form.name);
        }
        if (command == mass_erase && status.bwPollTimeout == mass_erase_announced_ms) {
            out_printf("Setting timeout to 35 seconds\n");
            wait = mass_erase_wait_ms;
        }
    };
    const result<polled_status> polled = poll_status(run, intf, rules, check_first_reply, still_working);
    if (!polled) {
        const int code = polled.failure().libusb_code;
        fatal_failure(status_io_error, engine_failure_kind::other, code,
                      "Error during special command \"%s\" get_status: %d (%s)", form.name, code,
                      libusb_error_name(code));
    }
    if (command != read_unprotect && polled.value().status.bStatus != dfu_status_ok) {
        note_error_status(polled.value().status);
        fatal_error(status_io_error, "%s not correctly executed", form.name);
    }
    if (polled.value().ended_stalled)
        return poll_failure(LIBUSB_ERROR_PIPE);
    return operation_result::success();
}

}  // namespace

memory_segments dfuse_memory_layout(const dfu_interface& intf)
{
    memory_segments layout = memory_layout_parse(intf.interface_name.c_str());
    if (!layout.empty() && (intf.quirk_flags & QUIRK_LAYOUT_FIX))
        memory_layout_fix_gd32vf103(intf.vendor_id, intf.product_id, intf.alt_setting,
                                    intf.serial_number.c_str(), layout);
    return layout;
}

void read_target_string(run_context& run)
{
    if (run.settings.dfuse_string != nullptr)
        dfuse_parse_target(run.target, run.settings.dfuse_string);
}

operation_result dfuse_download(const dfu_interface& intf, std::uint16_t length, const unsigned char* data,
                                std::uint16_t block)
{
    const int result = dfu_req_dnload(intf.handle, intf.interface_number, length, block, data);
    if (result >= 0)
        return operation_result::success();
    const bool quiet_leave = (intf.quirk_flags & QUIRK_QUIET_LEAVE) && length == 0 &&
                             block == dfuse_data_block;
    if (quiet_leave)
        return {status_io_error, engine_failure_kind::other, result, {}};
    return failure_detail(status_io_error, result, "dfuse_download: libusb_control_transfer returned %d (%s)", result,
                          libusb_error_name(result));
}

result<int> dfuse_upload(const dfu_interface& intf, std::uint16_t length, unsigned char* data, std::uint16_t block,
                         transfer_failure told)
{
    const int code = dfu_req_upload(intf.handle, intf.interface_number, length, block, data);
    if (code >= 0)
        return code;
    if (told == transfer_failure::error)
        return fail(status_io_error, engine_failure_kind::other, code,
                    "dfuse_upload: libusb_control_transfer returned %d (%s)", code, libusb_error_name(code));
    return failure_detail(status_io_error, code, "dfuse_upload: libusb_control_transfer returned %d (%s)", code,
                          libusb_error_name(code));
}

void dfuse_command(run_context& run, const dfu_interface& intf, std::uint32_t address,
                   dfuse_special_command command)
{
    // Only READ_UNPROTECT's reply fails without ending the run.
    static_cast<void>(send_command(run, intf, address, command));
}

operation_result dfuse_read_unprotect(run_context& run, const dfu_interface& intf)
{
    return send_command(run, intf, 0, dfuse_special_command::read_unprotect);
}

namespace {

// Sends one block (length 0: the leave request) and polls while the device is still
// working on it. A failed DNLOAD ends the run; a failed GETSTATUS is reported (status
// 74, libusb's code).
result<dfu_status> send_block(const run_context& run, const dfu_interface& intf, const unsigned char* data,
                              std::uint16_t length, std::uint16_t block)
{
    if (length != 0)
        note_device_change();
    const operation_result sent = dfuse_download(intf, length, length != 0 ? data : nullptr, block);
    if (!sent.ok())
        fatal_failure(status_io_error, engine_failure_kind::other, sent.libusb_code, "Error during download: %d (%s)",
                      sent.libusb_code, libusb_error_name(sent.libusb_code));

    const poll_rules rules{
        .subject = "download",
        .stall_note = " * Pipe error, retrying get_status",
        .stall_reuses_wait = false,
        .first_wait = 0,
    };
    const auto any_reply = [](const dfu_status&, std::uint32_t&, bool) {};
    // The leave request is expected to go through dfuMANIFEST-SYNC to dfuMANIFEST.
    const bool leave_request = length == 0;
    const auto working = [&run, leave_request](const dfu_status& status) {
        if (run.target.will_reset && status.bState == dfu_state_dnbusy)
            return false;
        return still_working(status) || (leave_request && status.bState == dfu_state_manifest_sync);
    };
    const result<polled_status> polled = poll_status(run, intf, rules, any_reply, working);
    if (!polled) {
        const int code = polled.failure().libusb_code;
        return fail(status_io_error, engine_failure_kind::other, code, "Error during download get_status: %d (%s)",
                    code, libusb_error_name(code));
    }
    const dfu_status& status = polled.value().status;
    if (status.bState == dfu_state_manifest)
        out_printf("Transitioning to dfuMANIFEST state\n");
    return status;
}

// The device's refusal of a block: its status line after the progress line's end.
void show_refused_block(const dfu_status& status)
{
    out_printf(" failed!\n");
    print_status_line(status, engine_output_stream::standard_error);
}

}  // namespace

operation_result dfuse_write_chunk(const run_context& run, const dfu_interface& intf, const unsigned char* data,
                                   std::uint16_t length, std::uint16_t block)
{
    const result<dfu_status> polled = send_block(run, intf, data, length, block);
    VORNIX_TRY(polled);
    // A data block is taken when the part is ready for the next one.
    const dfu_status& status = polled.value();
    const bool taken =
        status.bState == dfu_state_dnload_idle || (run.target.will_reset && status.bState == dfu_state_dnbusy);
    if (status.bStatus != dfu_status_ok || !taken) {
        show_refused_block(status);
        note_error_status(status);
        return {status_io_error, engine_failure_kind::other, 0, {}};
    }
    return operation_result::success();
}

dfu_status dfuse_send_leave_request(const run_context& run, const dfu_interface& intf)
{
    const result<dfu_status> polled = send_block(run, intf, nullptr, 0, dfuse_data_block);
    if (!polled)
        return {};
    if (polled.value().bStatus != dfu_status_ok)
        show_refused_block(polled.value());
    return polled.value();
}

}  // namespace vornix
