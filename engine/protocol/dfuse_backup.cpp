#include "dfuse_backup.h"

#include "diagnostics.h"
#include "dfu_requests.h"
#include "dfuse_read.h"
#include "progress.h"

namespace vornix {

namespace {

flash_extent flash_of(const dfu_interface& intf)
{
    const std::optional<flash_extent> flash = whole_flash(intf.memory_layout);
    if (!flash)
        fatal_error(status_usage, "Cannot back up: alternate setting %d has no readable flash at 0x%08x",
                    intf.alt_setting, flash_start);
    return *flash;
}

}  // namespace

flash_backup::flash_backup(run_context& run, const dfu_interface& intf, int transfer_size, const char* path)
    : run_(run), intf_(intf), transfer_size_(transfer_size), flash_(flash_of(intf)), file_(path)
{
}

void flash_backup::read(const std::function<void(std::uint32_t)>& received)
{
    read_.clear();
    read_.reserve(flash_.size);
    const auto keep = [&](std::span<const unsigned char> block, bool) {
        read_.insert(read_.end(), block.begin(), block.end());
        received(static_cast<std::uint32_t>(read_.size()));
        return true;
    };
    const operation_result uploaded =
        dfuse_read_memory(run_, intf_, flash_.address, flash_.size, transfer_size_, keep, transfer_failure::detail);
    const std::uint32_t reached = flash_.address + static_cast<std::uint32_t>(read_.size());
    if (!uploaded.ok())
        fatal_failure(status_io_error, engine_failure_kind::other, uploaded.libusb_code,
                      "Could not read 0x%08x for the backup: nothing is erased", reached);
    if (read_.size() != flash_.size)
        fatal_failure(status_io_error, engine_failure_kind::other, 0,
                      "The device ended the backup's read at 0x%08x, %u bytes short: nothing is erased", reached,
                      static_cast<unsigned>(flash_.size - read_.size()));
    dfu_return_to_idle(intf_);
}

std::optional<std::span<const unsigned char>> flash_backup::bytes(std::uint32_t address, std::uint32_t length) const
{
    if (address < flash_.address || std::uint64_t{address} - flash_.address + length > read_.size())
        return std::nullopt;
    return std::span(read_).subspan(address - flash_.address, length);
}

void flash_backup::save()
{
    if (saved_)
        return;
    file_.save(read_);
    saved_ = true;
}

void back_up_before(flash_backup& backup, download_plan& plan)
{
    const double reading = read_share(backup.size(), backup.transfer_size(), plan.work);
    const progress_place place{engine_stage::reading, 0, reading};
    show_progress("Backup", 0, backup.size(), place);
    backup.read([&](std::uint32_t received) { show_progress("Backup", received, backup.size(), place); });
    backup.save();
    place_within(plan, reading, 1);
}

}  // namespace vornix
