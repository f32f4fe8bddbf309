#include "memory_layout.h"

#include "diagnostics.h"
#include "layout_scan.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vornix {

namespace {

constexpr std::uint32_t gd32vf103_vendor = 0x28E9;
constexpr std::uint32_t gd32vf103_product = 0x0189;
constexpr std::uint32_t gd32vf103_flash = 0x08000000;
constexpr std::uint32_t gd32vf103_page_size = 1024;

// The page size in bytes, or 0 when the multiplier is none of B, K and M.
long long multiplier_factor(char multiplier)
{
    switch (multiplier) {
    case 'B': return 1;
    case 'K': return 1024;
    case 'M': return 1048576;
    default: return 0;
    }
}

// The size of one page in bytes, or 0 when the entry's size is below one byte or
// beyond 32 bits.
std::uint64_t page_bytes(long long size, long long factor)
{
    if (size < 1 || size > static_cast<long long>(UINT32_MAX) / factor)
        return 0;
    return static_cast<std::uint64_t>(size * factor);
}

// Whether count pages of page_size bytes from start cover at least one byte and stay
// inside the 32-bit address space. A page size of 0 or a region that wraps around
// would match addresses the device does not have.
constexpr std::uint64_t address_space = std::uint64_t{1} << 32;

bool region_fits(std::uint64_t start, long long count, std::uint64_t page_size)
{
    if (count < 1 || page_size == 0 || start >= address_space)
        return false;
    const std::uint64_t room = address_space - start;
    return page_size <= room && static_cast<std::uint64_t>(count) <= room / page_size;
}

// The running address behind count pages; anything at or past the end of the 32-bit
// space stays there, so that no later entry fits.
std::uint64_t advanced_address(std::uint64_t address, long long count, std::uint64_t page_size)
{
    if (count < 1)
        return address;
    const std::uint64_t span = static_cast<std::uint64_t>(count) * page_size;
    return std::min(address + std::min(span, address_space), address_space);
}

// The first segment with start <= address <= end, or nullptr; as const as the layout.
template <typename layout_type>
auto* segment_holding(layout_type& layout, std::uint32_t address)
{
    const auto found = std::find_if(layout.begin(), layout.end(), [address](const memory_segment& segment) {
        return segment.start <= address && address <= segment.end;
    });
    return found == layout.end() ? nullptr : &*found;
}

void print_segment(const memory_segment& segment, long long count)
{
    out_printf("Memory segment at 0x%08x %3d x %4d = %5d (%s%s%s)\n", segment.start, static_cast<int>(count),
                static_cast<int>(segment.page_size), static_cast<int>(count * segment.page_size),
                (segment.access & SEGMENT_READABLE) != 0 ? "r" : "",
                (segment.access & SEGMENT_ERASABLE) != 0 ? "e" : "",
                (segment.access & SEGMENT_WRITEABLE) != 0 ? "w" : "");
}

}  // namespace

memory_segments memory_layout_parse(const char* name)
{
    std::string_view layout_name;
    const int scanned = scan_layout_name(name, layout_name);
    if (scanned != 1) {
        report_error("Could not read name, sscanf returned %d", scanned);
        return {};
    }
    out_printf("DfuSe interface name: \"%s\"\n", std::string(layout_name).c_str());
    const bool device_feature = layout_name == "Device Feature";

    memory_segments layout;
    int segment_number = 0;
    const char* at = name + 1 + layout_name.size();
    std::uint32_t zone_start = 0;
    while (const char* zone_entries = scan_zone_start(at, zone_start)) {
        at = zone_entries;
        std::uint64_t running_address = zone_start;
        layout_entry entry;
        while (const char* behind_entry = scan_layout_entry(at, entry)) {
            at = behind_entry;
            ++segment_number;
            char type = 0;
            if (!entry.type.empty()) {
                if (entry.type.size() != 1) {
                    report_error("Parsing type identifier '%s' failed for segment %i", std::string(entry.type).c_str(),
                                 segment_number);
                    continue;
                }
                type = entry.type[0];
            }
            if (device_feature)
                type = 'e';
            long long factor = multiplier_factor(entry.multiplier);
            if (factor == 0) {
                factor = 1;
                if (entry.multiplier >= 'a' && entry.multiplier <= 'g' && type == 0) {
                    report_error("Non-valid multiplier '%c', interpreted as type identifier instead", entry.multiplier);
                    type = entry.multiplier;
                } else {
                    report_error("Non-valid multiplier '%c', assuming bytes", entry.multiplier);
                }
            }
            if (type == 0) {
                report_error("No valid type for segment %d\n", segment_number);
                continue;
            }
            const std::uint64_t page_size = page_bytes(entry.size, factor);
            if (region_fits(running_address, entry.count, page_size)) {
                const std::uint64_t span = static_cast<std::uint64_t>(entry.count) * page_size;
                const memory_segment segment{
                    static_cast<std::uint32_t>(running_address),
                    static_cast<std::uint32_t>(running_address + span - 1),
                    static_cast<std::uint32_t>(page_size),
                    static_cast<std::uint32_t>(type & 7),
                };
                layout.push_back(segment);
                if (verbosity() >= 1)
                    print_segment(segment, entry.count);
            } else {
                // Only this entry is lost: the address still moves past what it names,
                // and the entries after its separator are read.
                report_error("Invalid size or address for segment %d", segment_number);
            }
            running_address = advanced_address(running_address, entry.count, page_size);
            if (*at != ',')
                break;
            ++at;
        }
    }
    return layout;
}

const memory_segment* memory_layout_find(const memory_segments& layout, std::uint32_t address)
{
    return segment_holding(layout, address);
}

void memory_layout_fix_gd32vf103(std::uint16_t vendor_id, std::uint16_t product_id, int alt_setting,
                                 const char* serial_number, memory_segments& layout)
{
    if (vendor_id != gd32vf103_vendor || product_id != gd32vf103_product || alt_setting != 0 ||
        serial_number == nullptr || std::strlen(serial_number) != 4 || serial_number[0] != '3' ||
        serial_number[3] != 'J')
        return;
    out_printf("Found GD32VF103, which reports a bad page size and count for its internal memory.\n");
    memory_segment* flash = segment_holding(layout, gd32vf103_flash);
    if (flash == nullptr) {
        report_error("Could not fix GD32VF103 layout because there is no segment at 0x%08x", gd32vf103_flash);
        return;
    }
    const char size_letter = serial_number[2];
    std::uint32_t count = 128;
    switch (size_letter) {
    case 'B': count = 128; break;
    case '8': count = 64; break;
    case '6': count = 32; break;
    case '4': count = 16; break;
    default:
        report_error("Unknown flash size '%c' in part number; defaulting to 128KB.", size_letter);
        break;
    }
    flash->page_size = gd32vf103_page_size;
    flash->end = flash->start + gd32vf103_page_size * count - 1;
    out_printf("Fixed layout based on part number: page size %d, count %d.\n", static_cast<int>(gd32vf103_page_size),
                static_cast<int>(count));
}

}  // namespace vornix
