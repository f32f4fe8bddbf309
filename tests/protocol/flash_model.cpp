/*
 * Builds expected flash contents by replaying an update on a copy of the bytes: pages go to 0xFF
 * first, then the regions' data goes in.
 */
#include "flash_model.h"

#include "test_files.h"

#include <algorithm>

namespace {

constexpr std::uint32_t flash_size = 512 * 1024;
constexpr std::uint32_t page = 2048;

void erase_page_of(flash_bytes& flash, std::uint32_t address)
{
    const std::uint32_t first = (address - flash_start) / page * page;
    std::fill_n(flash.begin() + first, page, 0xFF);
}

}  // namespace

const flash_bytes success_flag_bytes = {0xEF, 0xBE, 0xAD, 0xDE};

flash_bytes older_firmware()
{
    flash_bytes flash = pattern(flash_size);
    for (std::uint8_t& byte : flash)
        byte = static_cast<std::uint8_t>(byte ^ 0xA5);
    std::ranges::copy(success_flag_bytes, flash.begin() + (flag_address - flash_start));
    return flash;
}

flash_bytes flash_after(flash_bytes flash, const std::vector<flash_region>& regions, bool erase_flag_page,
                        bool mass_erase)
{
    if (mass_erase)
        std::ranges::fill(flash, 0xFF);
    if (erase_flag_page)
        erase_page_of(flash, flag_address);
    for (const flash_region& region : regions)
        for (std::uint32_t offset = 0; offset < region.data.size(); offset += page)
            erase_page_of(flash, region.address + offset);
    // A region that starts inside a page can end one page beyond the steps above: 4096 bytes at
    // 0x08000C00 step through pages 0x08000800 and 0x08001000, and only the last byte reaches
    // 0x08001800.
    for (const flash_region& region : regions)
        if (!region.data.empty())
            erase_page_of(flash, region.address + static_cast<std::uint32_t>(region.data.size()) - 1);
    // Copying waits for the last erase, or regions sharing a page would wipe each other's bytes.
    for (const flash_region& region : regions)
        std::ranges::copy(region.data, flash.begin() + (region.address - flash_start));
    return flash;
}
