#pragma once

#include <cstdint>
#include <vector>

namespace vornix {

// The regions a run has programmed, by alternate setting. A page that holds any of them
// is never erased again in the same run.
class programmed_regions {
public:
    void add(int alt_setting, std::uint32_t address, std::uint32_t size);

    // True when a byte of [first, last] in the alternate setting was programmed.
    bool touch(int alt_setting, std::uint32_t first, std::uint32_t last) const;

private:
    struct region {
        int alt_setting;
        std::uint32_t first;
        std::uint32_t last;
    };
    std::vector<region> regions_;
};

}  // namespace vornix
