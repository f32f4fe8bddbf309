#include "dfuse_driver.h"

#include "diagnostics.h"
#include "dfu_requests.h"
#include "dfuse_commands.h"
#include "dfuse_read.h"
#include "dfuse_target.h"
#include "firmware_file.h"
#include "memory_layout.h"
#include "output.h"
#include "progress.h"
#include "quirks.h"
#include "result.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace vornix {

namespace {

// The upload is its run's one stage.
constexpr progress_place upload_place{engine_stage::reading};

constexpr std::uint32_t default_upload_length = 16384;

// Checks that the upload may start at the target address and returns the number of
// bytes to read.
std::uint32_t length_from_address(const run_context& run, const dfu_interface& intf, std::uint32_t total)
{
    const memory_segments layout = dfuse_memory_layout(intf);
    if (layout.empty())
        fatal_error(status_io_error, "Failed to parse memory layout");

    const std::uint32_t address = run.target.address;
    const memory_segment* segment = memory_layout_find(layout, address);
    if (!run.target.force && (segment == nullptr || !(segment->access & SEGMENT_READABLE)))
        fatal_error(status_usage, "Page at 0x%08x is not readable", address);
    if (total == 0 && segment != nullptr) {
        total = segment->end - address + 1;
        out_printf("Limiting upload to end of memory segment, %i bytes\n", static_cast<int>(total));
    } else if (total == 0) {
        total = default_upload_length;
        out_printf("Limiting upload to %i bytes\n", static_cast<int>(total));
    }
    return total;
}

std::uint32_t unbound_length(std::uint32_t total)
{
    if (total == 0) {
        report_warning("Unbound upload not supported on DfuSe devices");
        total = default_upload_length;
    }
    out_printf("Limiting default upload to %i bytes\n", static_cast<int>(total));
    return total;
}

}  // namespace

operation_result dfuse_run_upload(run_context& run, dfu_interface& intf, int transfer_size, int file_descriptor)
{
    read_target_string(run);
    const std::uint32_t total = run.target.address_present ? length_from_address(run, intf, run.target.length)
                                                           : unbound_length(run.target.length);
    const std::optional<std::uint32_t> address =
        run.target.address_present ? std::optional<std::uint32_t>(run.target.address) : std::nullopt;
    show_progress("Upload", 0, 1, upload_place);

    std::int64_t received = 0;
    VORNIX_TRY(dfuse_read_memory(
        run, intf, address, total, transfer_size, [&](std::span<const unsigned char> block, bool more) {
            write_block(file_descriptor, block.data(), block.size());
            received += static_cast<std::int64_t>(block.size());
            if (received > std::numeric_limits<std::int32_t>::max())
                fatal_error(status_software, "Received too many bytes");
            if (more)
                show_progress("Upload", static_cast<std::uint64_t>(received), total, upload_place);
            return true;
        }));
    // A length that was asked for is the upload: less is a broken file, not a whole one.
    if (run.target.length != 0 && received < total)
        return fail(status_io_error, engine_failure_kind::other, 0, "Upload ended after %lld of %u bytes",
                    static_cast<long long>(received), total);
    show_progress("Upload", static_cast<std::uint64_t>(received), static_cast<std::uint64_t>(received), upload_place);

    dfu_return_to_idle(intf);
    // The memory is in the file: a part that does not leave afterwards is reported, and
    // the upload still succeeded.
    if (run.target.leave)
        static_cast<void>(dfuse_leave(run, &intf));
    return operation_result::success();
}

}  // namespace vornix
