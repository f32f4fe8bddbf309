#pragma once

#include "firmware_file.h"

#include <cstdint>
#include <vector>

namespace vornix {

// One element of a DfuSe image: size bytes for address, pointing into the dfu_file's
// data (valid while the file is held).
struct dfuse_element {
    std::uint32_t address;
    std::uint32_t size;
    const std::uint8_t* data;
};

// One image of a DfuSe container, for one alternate setting.
struct dfuse_image {
    std::uint8_t alternate_setting;
    std::vector<dfuse_element> elements;
};

inline constexpr int dfuse_prefix_size = 11;
inline constexpr int dfuse_target_prefix_size = 274;
inline constexpr int dfuse_element_header_size = 8;

// Reads and checks the whole container held in file (between its prefix and suffix)
// before anything goes to a device, so that a malformed file never leaves a device
// half written. Prints what it parses; a malformed container is fatal (65 or 66).
std::vector<dfuse_image> dfuse_read_container(const dfu_file& file);

}  // namespace vornix
