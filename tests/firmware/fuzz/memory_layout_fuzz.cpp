// Parses arbitrary text as a DfuSe interface name. Checks the segments it yields, and
// checks the scanner against the standard sscanf patterns it stands in for at every
// position of the text.

#include "diagnostics.h"
#include "layout_scan.h"
#include "memory_layout.h"
#include "diagnostics.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace vornix;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Numbers that fit their sscanf field: beyond that sscanf's result is undefined.
bool fits_int(long long value)
{
    return value > -1000000000LL && value < 1000000000LL;
}

void compare_name(const char* text)
{
    std::string_view name;
    const int result = scan_layout_name(text, name);
    std::string reference(std::string_view(text).size() + 1, '\0');
    int consumed = -1;
    const int reference_result = std::sscanf(text, "@%[^/]%n", reference.data(), &consumed);
    require(result == reference_result);
    if (result == 1)
        require(name == reference.c_str() && consumed == static_cast<int>(name.size()) + 1);
}

void compare_zone(const char* at)
{
    std::uint32_t address = 0;
    const char* behind = scan_zone_start(at, address);
    unsigned reference = 0;
    int consumed = -1;
    const int result = std::sscanf(at, "/0x%x/%n", &reference, &consumed);
    require((behind != nullptr) == (result == 1 && consumed >= 0));
    if (behind != nullptr && behind - at <= 12)
        require(behind - at == consumed && address == reference);
}

void compare_entry(const char* at)
{
    layout_entry entry;
    const char* behind = scan_layout_entry(at, entry);
    int count = 0;
    int size = 0;
    char multiplier = 0;
    std::string type(std::string_view(at).size() + 1, '\0');
    int consumed = -1;
    const int result = std::sscanf(at, "%d*%d%c%[^,/]%n", &count, &size, &multiplier, type.data(), &consumed);
    require((behind != nullptr) == (result >= 3));
    if (behind == nullptr)
        return;
    require(entry.multiplier == multiplier);
    require(entry.type.empty() == (result == 3));
    if (result == 4)
        require(entry.type == type.c_str() && behind - at == consumed);
    if (fits_int(entry.count))
        require(entry.count == count);
    if (fits_int(entry.size))
        require(entry.size == size);
}

void check_layout(const memory_segments& layout)
{
    for (const memory_segment& segment : layout) {
        require(segment.page_size != 0 && segment.start <= segment.end);
        require((std::uint64_t{segment.end} - segment.start + 1) % segment.page_size == 0);
        require(memory_layout_find(layout, segment.start) != nullptr);
        require(segment.access <= 7);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(input), size);
    const char* name = text.c_str();

    compare_name(name);
    // sscanf measures the whole text at every call; keep the comparison to the start.
    for (std::size_t position = 0; position < std::min<std::size_t>(text.size(), 256); ++position) {
        compare_zone(name + position);
        compare_entry(name + position);
    }

    this_process().verbose_level = static_cast<std::int32_t>(size % 2);
    memory_segments layout = memory_layout_parse(name);
    check_layout(layout);
    const char size_letter = size > 0 ? static_cast<char>(input[0]) : 'B';
    const char serial[] = {'3', 'C', size_letter, 'J', '\0'};
    memory_layout_fix_gd32vf103(0x28E9, 0x0189, 0, serial, layout);
    check_layout(layout);
    return 0;
}
