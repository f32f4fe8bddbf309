#pragma once

#include <cstdint>
#include <memory>

inline constexpr std::uint32_t SEGMENT_READABLE = 1;
inline constexpr std::uint32_t SEGMENT_ERASABLE = 2;
inline constexpr std::uint32_t SEGMENT_WRITEABLE = 4;

// One region of device memory with one page size and one set of access bits. A layout
// is a list of them linked through next, in the order the interface name lists them.
struct memory_segment {
    std::uint32_t start;
    std::uint32_t end;  // inclusive
    std::uint32_t page_size;
    std::uint32_t access;
    memory_segment* next;
};

// Reads a DfuSe interface name such as "@Internal Flash  /0x08000000/04*016Kg,01*064Kg".
// Returns nullptr when the name is no layout or holds no valid entry; never fatal,
// except when memory runs out.
memory_segment* memory_layout_parse(const char* name);

// The first segment with start <= address <= end, or nullptr.
memory_segment* memory_layout_find(memory_segment* layout, std::uint32_t address);

void memory_layout_free(memory_segment* layout);

struct memory_layout_deleter {
    void operator()(memory_segment* layout) const { memory_layout_free(layout); }
};
// Holds a layout so that an unwinding run releases it.
using memory_layout_owner = std::unique_ptr<memory_segment, memory_layout_deleter>;

// The GD32VF103 reports a wrong page size and count for its internal flash; the part
// number in its serial number tells the real size. Changes the layout in place when
// the identity is that of such a part's alternate setting 0, else does nothing.
void memory_layout_fix_gd32vf103(std::uint16_t vendor_id, std::uint16_t product_id, int alt_setting,
                                 const char* serial_number, memory_segment* layout);
