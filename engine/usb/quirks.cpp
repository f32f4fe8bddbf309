/*
 * Maps a device's vendor, product and release numbers to work-around bits through a constant
 * table. All rows are checked and the bits of matching ones are combined, so row order does not
 * matter.
 */
#include "quirks.h"

#include <optional>

namespace vornix {

namespace {

struct quirk_row {
    std::uint16_t vendor_id;
    std::uint16_t first_product;
    std::uint16_t last_product;  // inclusive
    std::optional<std::uint16_t> device_release;  // none: any release
    std::uint16_t flags;
};

constexpr quirk_row quirk_table[] = {
    {0x1D50, 0x5117, 0x5126, std::nullopt, QUIRK_FIXED_POLL},
    {0x1457, 0x5117, 0x5126, std::nullopt, QUIRK_FIXED_POLL},
    {0x16C0, 0x0762, 0x0762, std::nullopt, QUIRK_FIXED_POLL},
    {0x16C0, 0x076B, 0x076C, std::nullopt, QUIRK_FIXED_POLL},
    {0x0908, 0x02C4, 0x02C5, 0x0000, QUIRK_FIXED_POLL},
    {0x0763, 0x2806, 0x2806, std::nullopt, QUIRK_FIXED_POLL},
    {0x1EAF, 0x0003, 0x0003, 0x0200, QUIRK_DFU_1_1},
    {0x28E9, 0x0189, 0x0189, std::nullopt, QUIRK_RAW_SERIAL | QUIRK_LAYOUT_FIX | QUIRK_QUIET_LEAVE},
};

}  // namespace

std::uint16_t lookup_quirks(std::uint16_t vendor_id, std::uint16_t product_id, std::uint16_t device_release)
{
    std::uint16_t flags = 0;
    for (const quirk_row& row : quirk_table) {
        // Product 0x5120 of vendor 0x1D50 lies inside the first row's range and gets
        // QUIRK_FIXED_POLL. 0x1EAF:0x0003 with release 0x0201 fails the release test and gets 0.
        if (row.vendor_id == vendor_id && product_id >= row.first_product && product_id <= row.last_product &&
            (!row.device_release || *row.device_release == device_release))
            flags = static_cast<std::uint16_t>(flags | row.flags);
    }
    return flags;
}

}  // namespace vornix
