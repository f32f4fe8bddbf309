#include "dfuse_verify.h"

#include "diagnostics.h"
#include "dfu_requests.h"
#include "dfuse_read.h"
#include "progress.h"

#include <algorithm>

#include <libusb.h>

namespace vornix {

namespace {

constexpr const char* stage = "Verify";

// A part that stalled the read may sit in dfuERROR, which only CLRSTATUS leaves.
void back_to_idle_after_refusal(const dfu_interface& record)
{
    dfu_status status;
    dfu_req_getstatus(record, status);
    if (status.bState == dfu_state_error)
        dfu_req_clrstatus(record.handle, record.interface_number);
    dfu_return_to_idle(record);
}

}  // namespace

verification dfuse_verify_regions(run_context& run, const dfu_interface& record, std::span<const region_bytes> regions,
                                  int transfer_size, const progress_place& place)
{
    std::uint64_t total = 0;
    for (const region_bytes& region : regions)
        total += region.size;

    show_progress(stage, 0, total, place);
    std::uint64_t done = 0;
    for (const region_bytes& region : regions) {
        std::uint32_t compared = 0;
        std::uint32_t difference = region.size;
        const auto compare = [&](std::span<const unsigned char> block, bool) {
            const auto read_at = std::ranges::mismatch(block, std::span(region.data + compared, block.size())).in1;
            if (read_at != block.end())
                difference = compared + static_cast<std::uint32_t>(read_at - block.begin());
            compared += static_cast<std::uint32_t>(block.size());
            show_progress(stage, done + compared, total, place);
            return difference == region.size;
        };
        bool asked_again = false;
        for (;;) {
            const std::int64_t result = dfuse_read_memory(run, record, region.address + compared,
                                                          region.size - compared, transfer_size, compare,
                                                          transfer_failure::detail);
            if (result >= 0)
                break;
            if (result != LIBUSB_ERROR_PIPE)
                fatal_error(status_io_error, "Could not read back 0x%08x to verify it", region.address + compared);
            back_to_idle_after_refusal(record);
            if (asked_again)
                return {verify_outcome::refused, region.address + compared};
            asked_again = true;
        }
        dfu_return_to_idle(record);
        if (compared < region.size && difference == region.size)
            difference = compared;
        if (difference != region.size)
            return {verify_outcome::differs, region.address + difference};
        done += region.size;
    }
    return {verify_outcome::equal};
}

operation_result verification_failed(const verification& checked, bool flag)
{
    if (checked.outcome == verify_outcome::refused)
        report_error("Verification failed: the device refused to read back 0x%08x", checked.address);
    else if (flag)
        report_error("Writing the success flag failed at 0x%08x", flag_page_address);
    else
        report_error("Verification failed at 0x%08x", checked.address);
    return operation_result::failure(status_io_error, last_error_text());
}

}  // namespace vornix
