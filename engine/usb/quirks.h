#pragma once

#include <cstdint>

namespace vornix {

// Work-arounds for boot loaders that deviate from the DFU standard, one bit each.
inline constexpr std::uint16_t QUIRK_FIXED_POLL = 0x01;   // poll every 5 ms, whatever the device says
inline constexpr std::uint16_t QUIRK_DFU_1_1 = 0x02;      // treat a DfuSe version as plain DFU 1.1
inline constexpr std::uint16_t QUIRK_RAW_SERIAL = 0x04;   // serial string is raw UTF-8, not UTF-16
inline constexpr std::uint16_t QUIRK_LAYOUT_FIX = 0x08;   // correct the DfuSe memory layout
inline constexpr std::uint16_t QUIRK_QUIET_LEAVE = 0x10;  // send the DfuSe leave request bare

// The quirks of a device, from its device descriptor. Pure.
std::uint16_t lookup_quirks(std::uint16_t vendor_id, std::uint16_t product_id, std::uint16_t device_release);

}  // namespace vornix
