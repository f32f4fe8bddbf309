#pragma once

#include <cstdint>
#include <vector>

// The 2 KiB test pattern that dfuse_page programs at a page address.
inline std::vector<uint8_t> page_pattern(uint32_t address)
{
    std::vector<uint8_t> bytes(2048);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>((i * 37 + (address >> 11)) & 0xFF);
    return bytes;
}
