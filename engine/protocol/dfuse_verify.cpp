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

}  // namespace

operation_result dfuse_verify_regions(run_context& run, const dfu_interface& intf,
                                      std::span<const region_bytes> regions, int transfer_size, bool flag,
                                      const progress_place& place)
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
            const operation_result read = dfuse_read_memory(run, intf, region.address + compared,
                                                            region.size - compared, transfer_size, compare,
                                                            transfer_failure::detail);
            if (read.ok())
                break;
            if (read.libusb_code != LIBUSB_ERROR_PIPE)
                fatal_failure(status_io_error, engine_failure_kind::other, read.libusb_code,
                              "Could not read back 0x%08x to verify it", region.address + compared);
            dfuse_idle_after_refused_read(intf);
            if (asked_again)
                return unreported_failure(status_io_error, engine_failure_kind::other, read.libusb_code,
                                          "Verification failed: the device refused to read back 0x%08x",
                                          region.address + compared);
            asked_again = true;
        }
        dfu_return_to_idle(intf);
        if (compared < region.size && difference == region.size)
            difference = compared;
        if (difference != region.size && flag)
            return unreported_failure(status_io_error, engine_failure_kind::other, 0,
                                      "Writing the success flag failed at 0x%08x", flag_page_address);
        if (difference != region.size)
            return unreported_failure(status_io_error, engine_failure_kind::other, 0, "Verification failed at 0x%08x",
                                      region.address + difference);
        done += region.size;
    }
    return operation_result::success();
}

}  // namespace vornix
