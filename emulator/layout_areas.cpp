/*
 * Reads the memory layout in an interface name by cutting it at slashes and pairing each address
 * with the summed size of its sector fields. A malformed part ends the reading, and the areas
 * found before it are kept.
 */
#include "layout_areas.h"

#include <cstdlib>
#include <sstream>

namespace emulator {

namespace {

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

// The bytes of the sectors "COUNT*SIZE[unit]", or 0 when the field is malformed.
uint64_t sectors_size(const std::string& field)
{
    const char* text = field.c_str();
    char* end = nullptr;
    const unsigned long count = std::strtoul(text, &end, 10);
    if (end == text || *end != '*')
        return 0;
    const char* size_text = end + 1;
    const unsigned long size = std::strtoul(size_text, &end, 10);
    if (end == size_text)
        return 0;
    // "04*016Kg" is 4 * 16 * 1024 = 65536 bytes; what follows the unit letter is ignored.
    const uint64_t unit = *end == 'K' ? 1024 : *end == 'M' ? 1024 * 1024 : 1;
    return uint64_t{count} * size * unit;
}

}  // namespace

std::vector<layout_area> layout_areas(const std::string& name)
{
    std::vector<layout_area> areas;
    const std::vector<std::string> parts = split(name, '/');
    // Part 0 is the text before the first slash, so pairs start at 1. An address with no sectors
    // after it is skipped.
    for (size_t at = 1; at + 1 < parts.size(); at += 2) {
        const char* text = parts[at].c_str();
        char* end = nullptr;
        const unsigned long start = std::strtoul(text, &end, 16);
        if (end == text || *end != '\0' || start > UINT32_MAX)
            break;
        uint64_t size = 0;
        for (const std::string& field : split(parts[at + 1], ',')) {
            const uint64_t sectors = sectors_size(field);
            // One bad field discards its whole area, including sectors already added to size.
            if (sectors == 0)
                return areas;
            size += sectors;
        }
        areas.push_back({static_cast<uint32_t>(start), size});
    }
    return areas;
}

}  // namespace emulator
