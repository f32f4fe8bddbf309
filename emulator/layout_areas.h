#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emulator {

struct layout_area {
    uint32_t start;
    uint64_t size;
};

// The address ranges that a DfuSe interface name describes
// ("@Internal Flash  /0x08000000/04*016Kg,01*064Kg/0x08100000/...": each address, then
// its sectors as COUNT*SIZE with the unit K, M or none). A name without such a layout,
// or the part of one after a malformed field, describes nothing.
std::vector<layout_area> layout_areas(const std::string& name);

}  // namespace emulator
