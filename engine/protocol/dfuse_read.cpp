#include "dfuse_read.h"

#include "diagnostics.h"
#include "dfu_requests.h"
#include "dfuse_commands.h"

#include <algorithm>
#include <vector>

namespace vornix {

namespace {

constexpr std::uint32_t last_block_number = 0xFFFF;
constexpr std::uint32_t blocks_per_address = last_block_number - dfuse_data_block + 1;

void point_at(run_context& run, const dfu_interface& intf, std::uint32_t address)
{
    dfuse_command(run, intf, address, dfuse_special_command::set_address);
    dfu_return_to_idle(intf);
}

}  // namespace

operation_result dfuse_read_memory(run_context& run, const dfu_interface& intf,
                                   std::optional<std::uint32_t> address, std::uint32_t length, int transfer_size,
                                   const block_receiver& receive, transfer_failure told)
{
    const std::uint32_t block_size = static_cast<std::uint32_t>(transfer_size);
    if (!address && (std::uint64_t{length} + block_size - 1) / block_size > blocks_per_address)
        fatal_error(status_usage,
                    "Reading %u bytes in blocks of %d needs more than %u blocks, which only an address allows",
                    length, transfer_size, blocks_per_address);
    if (address)
        point_at(run, intf, *address);

    std::vector<unsigned char> buffer(block_size);
    std::uint32_t block = dfuse_data_block;
    std::uint32_t received = 0;
    while (received < length) {
        const std::uint32_t missing = length - received;
        std::uint32_t request = block_size;
        if (address && missing < block_size) {
            request = missing;
            if (block != dfuse_data_block) {
                dfu_return_to_idle(intf);
                point_at(run, intf, *address + received);
                block = dfuse_data_block;
            }
        }
        if (address && block > last_block_number) {
            dfu_return_to_idle(intf);
            point_at(run, intf, *address + received);
            block = dfuse_data_block;
        }
        const result<int> uploaded = dfuse_upload(intf, static_cast<std::uint16_t>(request), buffer.data(),
                                                  static_cast<std::uint16_t>(block), told);
        VORNIX_TRY(uploaded);
        const auto replied = static_cast<std::uint32_t>(uploaded.value());
        ++block;
        const std::uint32_t kept = std::min(replied, missing);
        received += kept;
        const bool more = replied == request && received < length;
        if (!receive({buffer.data(), kept}, more) || !more)
            break;
    }
    return operation_result::success();
}

// A part that stalled the read may sit in dfuERROR, which only CLRSTATUS leaves.
void dfuse_idle_after_refused_read(const dfu_interface& intf)
{
    if (dfu_state_or_error(intf).bState == dfu_state_error)
        dfu_clear_error_state(intf);
    dfu_return_to_idle(intf);
}

}  // namespace vornix
