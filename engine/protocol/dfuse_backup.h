#pragma once

#include "backup_file.h"
#include "dfu_interface.h"
#include "download_plan.h"
#include "run_context.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace vornix {

// The run's --backup: the whole flash of the selected memory, read once before the first
// erase and saved before it. A changed-only run compares against the same bytes, so
// nothing is read twice.
class flash_backup {
public:
    // Ends the run (64) when the selected memory holds no readable flash at flash_start,
    // and (73) when the file cannot be created; nothing has then been asked of the device.
    flash_backup(run_context& run, const dfu_interface& intf, int transfer_size, const char* path);

    std::uint32_t size() const { return flash_.size; }
    std::uint32_t transfer_size() const { return static_cast<std::uint32_t>(transfer_size_); }

    // Reads the whole flash, each arrival's count so far to received. A read that fails,
    // is refused or ends short ends the run (74) before anything is erased.
    void read(const std::function<void(std::uint32_t)>& received);

    // What the read gave at address, length bytes; nothing when it does not cover them.
    std::optional<std::span<const unsigned char>> bytes(std::uint32_t address, std::uint32_t length) const;

    // Saves what the read gave, once: a second call finds it saved.
    void save();
    void not_needed(const char* reason) { file_.not_needed(reason); }

private:
    run_context& run_;
    const dfu_interface& intf_;
    int transfer_size_;
    flash_extent flash_;
    backup_file file_;
    std::vector<unsigned char> read_;
    bool saved_ = false;
};

// Reads and saves the backup before the plan, whose bar then follows the read's.
void back_up_before(flash_backup& backup, download_plan& plan);

}  // namespace vornix
