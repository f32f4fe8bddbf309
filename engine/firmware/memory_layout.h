#pragma once

#include <cstdint>
#include <vector>

namespace vornix {

inline constexpr std::uint32_t SEGMENT_READABLE = 1;
inline constexpr std::uint32_t SEGMENT_ERASABLE = 2;
inline constexpr std::uint32_t SEGMENT_WRITEABLE = 4;

// One region of device memory with one page size and one set of access bits.
struct memory_segment {
    std::uint32_t start;
    std::uint32_t end;  // inclusive
    std::uint32_t page_size;
    std::uint32_t access;
};

// The segments in the order the interface name lists them; empty for none.
using memory_segments = std::vector<memory_segment>;

// Reads a DfuSe interface name such as "@Internal Flash  /0x08000000/04*016Kg,01*064Kg".
// Empty when the name is no layout or holds no valid entry; never fatal.
memory_segments memory_layout_parse(const char* name);

// The first segment with start <= address <= end, or nullptr.
const memory_segment* memory_layout_find(const memory_segments& layout, std::uint32_t address);

// The GD32VF103 reports a wrong page size and count for its internal flash; the part
// number in its serial number tells the real size. Changes the layout in place when
// the identity is that of such a part's alternate setting 0, else does nothing.
void memory_layout_fix_gd32vf103(std::uint16_t vendor_id, std::uint16_t product_id, int alt_setting,
                                 const char* serial_number, memory_segments& layout);

}  // namespace vornix
