#include "dfuse_driver.h"

#include "diagnostics.h"
#include "dfu_requests.h"
#include "dfuse_commands.h"
#include "dfuse_target.h"
#include "firmware_file.h"
#include "memory_layout.h"
#include "output.h"
#include "progress.h"
#include "quirks.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace vornix {

namespace {

constexpr std::uint32_t default_upload_length = 16384;

// Checks that the upload may start at the target address, points the device there and
// returns the number of bytes to read.
std::uint32_t start_at_address(run_context& run, const dfu_interface& record, std::uint32_t total)
{
    const memory_segments layout = dfuse_memory_layout(record);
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
    dfuse_command(run, record, address, dfuse_special_command::set_address);
    dfu_return_to_idle(record);
    return total;
}

std::uint32_t unbound_length(std::uint32_t total)
{
    if (total == 0) {
        report_error("Unbound upload not supported on DfuSe devices");
        total = default_upload_length;
    }
    out_printf("Limiting default upload to %i bytes\n", static_cast<int>(total));
    return total;
}

}  // namespace

operation_result dfuse_run_upload(run_context& run, dfu_interface& record, int transfer_size, int file_descriptor)
{
    std::vector<unsigned char> buffer(static_cast<std::size_t>(transfer_size));
    read_target_string(run);
    const std::uint32_t total = run.target.address_present ? start_at_address(run, record, run.target.length)
                                                              : unbound_length(run.target.length);
    show_progress("Upload", 0, 1);

    std::uint16_t block = dfuse_data_block;
    std::int64_t received = 0;
    for (;;) {
        const std::uint32_t missing = total - static_cast<std::uint32_t>(received);
        const std::uint16_t length = static_cast<std::uint16_t>(std::min<std::uint32_t>(transfer_size, missing));
        // The device reads block b at its pointer + (b - 2) x this request's length, so
        // a short last block would come from the wrong place: point the device at the
        // first missing byte and read it as the first block.
        if (run.target.address_present && length < transfer_size && block != dfuse_data_block) {
            dfu_return_to_idle(record);
            dfuse_command(run, record, run.target.address + static_cast<std::uint32_t>(received),
                          dfuse_special_command::set_address);
            dfu_return_to_idle(record);
            block = dfuse_data_block;
        }
        const int result = dfuse_upload(record, length, buffer.data(), block);
        if (result < 0)
            return operation_result::failure(status_io_error, last_error_text());
        ++block;
        write_block(file_descriptor, buffer.data(), static_cast<std::size_t>(result));
        received += result;
        if (received > std::numeric_limits<std::int32_t>::max())
            fatal_error(status_software, "Received too many bytes");
        if (result < length || received >= total)
            break;
        show_progress("Upload", static_cast<std::uint64_t>(received), total);
    }
    show_progress("Upload", static_cast<std::uint64_t>(received), static_cast<std::uint64_t>(received));

    dfu_return_to_idle(record);
    if (run.target.leave)
        dfuse_leave(run, &record);
    return operation_result::success();
}

}  // namespace vornix
