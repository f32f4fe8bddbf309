#pragma once

#include <cstdint>
#include <vector>

// The instrument's flash as tests expect it: 512 KiB from 0x08000000 in 2048-byte pages.

using flash_bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t flash_start = 0x08000000;
inline constexpr std::uint32_t flag_address = 0x0807C000;
extern const flash_bytes success_flag_bytes;

// What the instrument holds before an update: an older firmware, complete, with its
// success flag, so that a page left unerased shows.
flash_bytes older_firmware();

struct flash_region {
    std::uint32_t address;
    flash_bytes data;
};

// The flash after a download that erased every page the regions touch (and the flag
// page when asked; all of it with mass_erase) and then programmed the regions.
flash_bytes flash_after(flash_bytes flash, const std::vector<flash_region>& regions, bool erase_flag_page,
                        bool mass_erase = false);
