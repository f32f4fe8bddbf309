#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vornix {

// Identifier filters hold a 16-bit value or one of these.
inline constexpr std::int32_t filter_any = -1;
inline constexpr std::int32_t filter_none = 0x10000;

// Which devices and interfaces a probe accepts.
struct device_filters {
    std::int32_t filter_vendor = filter_any;
    std::int32_t filter_product = filter_any;
    std::int32_t filter_vendor_dfu = filter_any;
    std::int32_t filter_product_dfu = filter_any;
    std::int32_t filter_config = -1;
    std::int32_t filter_interface = -1;
    std::int32_t filter_alt_index = -1;
    std::optional<std::string> filter_alt_name;
    std::int32_t filter_devnum = -1;
    std::optional<std::string> filter_path;
    std::optional<std::string> filter_serial;
    std::optional<std::string> filter_serial_dfu;
};

}  // namespace vornix
