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

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

constexpr std::uint32_t default_upload_length = 16384;

// Checks that the upload may start at the target address and returns the number of
// bytes to read.
std::uint32_t length_from_address(const dfu_interface& record, std::uint32_t total)
{
    memory_segments layout = memory_layout_parse(record.interface_name.c_str());
    if (layout.empty())
        fatal_error(status_io_error, "Failed to parse memory layout");
    if (record.quirk_flags & QUIRK_LAYOUT_FIX)
        memory_layout_fix_gd32vf103(record.vendor_id, record.product_id, record.alt_setting,
                                    record.serial_number.c_str(), layout);

    const std::uint32_t address = dfuse_options.address;
    const memory_segment* segment = memory_layout_find(layout, address);
    if (!dfuse_options.force && (segment == nullptr || !(segment->access & SEGMENT_READABLE)))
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
        report_error("Unbound upload not supported on DfuSe devices");
        total = default_upload_length;
    }
    out_printf("Limiting default upload to %i bytes\n", static_cast<int>(total));
    return total;
}

}  // namespace

int dfuse_run_upload(dfu_interface& record, int transfer_size, int file_descriptor, const char* target_string)
{
    if (target_string != nullptr)
        dfuse_parse_target(target_string);
    const std::uint32_t total = dfuse_options.address_present ? length_from_address(record, dfuse_options.length)
                                                              : unbound_length(dfuse_options.length);
    const std::optional<std::uint32_t> address =
        dfuse_options.address_present ? std::optional<std::uint32_t>(dfuse_options.address) : std::nullopt;
    show_progress("Upload", 0, 1);

    std::int64_t received = 0;
    const std::int64_t result = dfuse_read_memory(
        record, address, total, transfer_size, [&](std::span<const unsigned char> block, bool more) {
            write_block(file_descriptor, block.data(), block.size());
            received += static_cast<std::int64_t>(block.size());
            if (received > std::numeric_limits<std::int32_t>::max())
                fatal_error(status_software, "Received too many bytes");
            if (more)
                show_progress("Upload", static_cast<std::uint64_t>(received), total);
            return true;
        });
    if (result < 0)
        return static_cast<int>(result);
    show_progress("Upload", static_cast<std::uint64_t>(received), static_cast<std::uint64_t>(received));

    dfu_return_to_idle(record);
    if (dfuse_options.leave)
        dfuse_leave(&record, target_string);
    return 0;
}
