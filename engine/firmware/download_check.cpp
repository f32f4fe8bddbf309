#include "download_check.h"

#include "output.h"

#include <algorithm>

namespace vornix {

namespace {

// One past the last byte, in 64 bits: 0xFFFFF800 + 0x800 gives 0x100000000, where 32 bits would
// wrap to 0.
std::uint64_t end_of(const programmed_range& range)
{
    return std::uint64_t{range.address} + range.size;
}

// Inclusive, so a range that ends at the top of the address space still fits in 32 bits as
// 0xFFFFFFFF. It names a byte of the range only when the size is not zero.
std::uint32_t last_of(const programmed_range& range)
{
    return static_cast<std::uint32_t>(end_of(range) - 1);
}

std::optional<std::string> check_range(const layout_writes& target, const programmed_range& range,
                                       const download_request& request)
{
    // Force does not lift this limit. An end of exactly 2^32 passes, since the last byte is then
    // 0xFFFFFFFF.
    if (end_of(range) > std::uint64_t{1} << 32)
        return format_text("The %u bytes at 0x%08x run past the end of the address space", range.size, range.address);
    if (request.force)
        return std::nullopt;
    if (auto at = first_address_without(*target.layout, range.address, range.size, SEGMENT_WRITEABLE))
        return format_text("Cannot write 0x%08x-0x%08x: 0x%08x is not writeable", range.address, last_of(range), *at);
    if (request.verify) {
        if (auto at = first_address_without(*target.layout, range.address, range.size, SEGMENT_READABLE))
            return format_text("Cannot verify 0x%08x-0x%08x: 0x%08x is not readable", range.address, last_of(range),
                               *at);
    }
    // Memory that a mass erase has cleared needs no page erase, so its segments may lack the
    // erasable bit.
    if (target.mass_erased)
        return std::nullopt;
    if (auto at = first_address_without(*target.layout, range.address, range.size, SEGMENT_ERASABLE))
        return format_text("Cannot write 0x%08x-0x%08x: 0x%08x can not be erased", range.address, last_of(range), *at);
    return std::nullopt;
}

// Works on a sorted copy, so the target's own order stays as it was. Force does not skip this
// check.
std::optional<std::string> check_overlaps(const layout_writes& target)
{
    std::vector<programmed_range> ranges;
    // An empty range programs nothing, yet one lying inside another range would look like an
    // overlap to the comparison below.
    std::ranges::copy_if(target.ranges, std::back_inserter(ranges),
                         [](const programmed_range& range) { return range.size != 0; });
    std::ranges::sort(ranges, {}, &programmed_range::address);
    // After sorting, neighbours are enough: if two ranges overlap at all, some adjacent pair does
    // too. Ranges that merely touch pass, as 0x800 bytes at 0x08000000 end at 0x08000800, where
    // the next may start.
    for (std::size_t index = 1; index < ranges.size(); ++index) {
        const programmed_range& before = ranges[index - 1];
        const programmed_range& after = ranges[index];
        if (end_of(before) > after.address)
            return format_text("Cannot write 0x%08x-0x%08x and 0x%08x-0x%08x: they overlap", before.address,
                               last_of(before), after.address, last_of(after));
    }
    return std::nullopt;
}

// Each region's write, an empty one too, starts at the flag page in reverse order.
bool writes_anything(const download_request& request)
{
    return std::ranges::any_of(request.targets, [](const layout_writes& target) { return !target.ranges.empty(); });
}

// The reverse order erases the flag page before each region, so every memory it
// writes must be able to erase it, and a mass erase may not have been asked for.
std::optional<std::string> check_reverse_order(const download_request& request)
{
    const std::uint32_t flag_page = request.flag_address;
    // Tested on the request's own flag, so it refuses even when none of the targets is marked
    // mass_erased.
    if (request.mass_erase)
        return format_text("The reverse erase order erases the flag page at 0x%08x, which a mass erase does not allow",
                    flag_page);
    for (const layout_writes& target : request.targets) {
        if (target.ranges.empty())
            continue;
        const memory_segment* segment = memory_layout_find(*target.layout, flag_page);
        if (segment == nullptr || !(segment->access & SEGMENT_ERASABLE))
            return format_text(
                "The reverse erase order erases the flag page at 0x%08x, which alternate setting %d can not erase",
                flag_page, target.alt_setting);
        // The flag page is erased for memory that ends in erasable pages only; with
        // force a range may run past them.
        for (const programmed_range& range : target.ranges) {
            const memory_segment* last = memory_layout_find(*target.layout, last_of(range));
            if (last == nullptr || !(last->access & SEGMENT_ERASABLE))
                return format_text("The reverse erase order needs the last byte of 0x%08x-0x%08x in erasable memory",
                            range.address, last_of(range));
        }
    }
    return std::nullopt;
}

std::optional<std::string> check_success_flag(const download_request& request)
{
    const std::uint32_t flag = request.flag_address;
    const auto found = std::ranges::find(request.targets, *request.flag_setting, &layout_writes::alt_setting);
    if (found == request.targets.end())
        return std::nullopt;
    const layout_writes& target = *found;
    const memory_segment* segment = memory_layout_find(*target.layout, flag);
    if (segment == nullptr || !(segment->access & SEGMENT_WRITEABLE))
        return format_text("The success flag at 0x%08x is not writeable", flag);
    if (!target.mass_erased && !(segment->access & SEGMENT_ERASABLE))
        return format_text("The success flag's page at 0x%08x can not be erased", flag);
    if (request.verify && !(segment->access & SEGMENT_READABLE))
        return format_text("The success flag at 0x%08x is not readable", flag);
    const layout_page page = layout_page_of(*segment, flag);
    for (const programmed_range& range : target.ranges) {
        if (range.size != 0 && range.address <= page.last && last_of(range) >= page.first)
            return format_text("Cannot write 0x%08x-0x%08x: it overlaps the success flag's page 0x%08x-0x%08x",
                        range.address, last_of(range), page.first, page.last);
    }
    return std::nullopt;
}

}  // namespace

// The address must lie in the segment, or the subtraction from its start wraps. With a start of
// 0x08000000 and pages of 0x800, 0x08001234 is at offset 0x1234, in page 2, which gives
// 0x08001000-0x080017FF.
layout_page layout_page_of(const memory_segment& segment, std::uint32_t address)
{
    // Without a page size the address is a page of its own, which also keeps the division below
    // from dividing by zero.
    if (segment.page_size == 0)
        return {address, address};
    // Pages count from the segment's start (for the usual aligned segment, the address
    // with its low bits cleared), so a page never reaches into the segment before.
    const std::uint32_t first = segment.start + (address - segment.start) / segment.page_size * segment.page_size;
    // The last page is cut at the segment's end when the segment is not a whole number of pages;
    // the 64-bit sum keeps a page at the top of memory from wrapping.
    const std::uint64_t last = std::min<std::uint64_t>(std::uint64_t{first} + segment.page_size - 1, segment.end);
    return {first, static_cast<std::uint32_t>(last)};
}

// Steps from segment to segment rather than byte by byte. For 0x200 bytes at 0x08000F00 and a
// segment ending at 0x08000FFF with a gap behind it, the second lookup fails and 0x08001000 is
// returned. A size of 0 finds nothing.
std::optional<std::uint32_t> first_address_without(const memory_segments& layout, std::uint32_t address,
                                                   std::uint32_t size, std::uint32_t access)
{
    const std::uint64_t end = std::uint64_t{address} + size;
    for (std::uint64_t at = address; at < end;) {
        const memory_segment* segment = memory_layout_find(layout, static_cast<std::uint32_t>(at));
        if (segment == nullptr || (segment->access & access) != access)
            return static_cast<std::uint32_t>(at);
        // The position is 64 bits wide so that a segment ending at 0xFFFFFFFF moves it to 2^32 and
        // ends the loop instead of wrapping to 0.
        at = std::uint64_t{segment->end} + 1;
    }
    return std::nullopt;
}

std::optional<std::string> check_download_request(const download_request& request)
{
    for (const layout_writes& target : request.targets) {
        for (const programmed_range& range : target.ranges) {
            if (range.size == 0)
                continue;
            if (auto refusal = check_range(target, range, request))
                return refusal;
        }
        if (auto refusal = check_overlaps(target))
            return refusal;
    }
    if (request.reverse_erase && writes_anything(request)) {
        if (auto refusal = check_reverse_order(request))
            return refusal;
    }
    if (request.flag_setting)
        return check_success_flag(request);
    return std::nullopt;
}

}  // namespace vornix
