/*
 * Erases and programs one contiguous region of device memory. dfuse_write_element checks the
 * region's last byte, cuts the region into 2048-byte units, goes through all the erasing in
 * standard or reverse order, and only then programs the units upwards. Erasing translates units
 * into the layout's own pages, which may be smaller or larger. run.programmed and
 * run.last_erased_page carry over from one element to the next and let erase_step pass over pages
 * already dealt with.
 */
#include "dfuse_element.h"

#include "diagnostics.h"
#include "dfuse_commands.h"
#include "dfuse_target.h"
#include "download_check.h"
#include "memory_layout.h"
#include "output.h"
#include "progress.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vornix {

namespace {

// Erasing and programming go by this unit whatever page size the layout reports.
constexpr std::uint32_t page_unit = 2048;
constexpr std::size_t label_size = 50;

void report_page(const char* format, std::uint32_t page_number, std::uint64_t done, std::uint64_t total)
{
    char label[label_size];
    std::snprintf(label, sizeof label, format, static_cast<int>(page_number));
    show_progress(label, done, total);
}

// A null segment, possible when force is set, counts as not erasable. With mass_erase set no page
// is erased singly, so the reverse order fails at its flag page step.
bool may_erase(const run_context& run, const memory_segment* segment)
{
    return segment != nullptr && (segment->access & SEGMENT_ERASABLE) && !run.target.mass_erase;
}

// Erases every layout page that the unit at step_address (step_length bytes) touches,
// whatever the layout's page size, the top page first in reverse order. A page is
// passed over when it is the page erased last, or when this run has programmed it: a
// region that shares a page with one written before finds its own bytes still erased.
// The first page gets the unit's own address, the others their start.
void erase_step(run_context& run, const dfu_interface& record, std::uint32_t step_address, std::uint32_t step_length,
                bool top_down)
{
    struct page_erase {
        std::uint32_t address;
        std::uint32_t page_start;
    };
    std::vector<page_erase> pages;
    // The sums are 64-bit so that a page ending at 0xFFFFFFFF moves at to 0x100000000 and ends the
    // loop; in 32 bits it would wrap to 0.
    const std::uint64_t end = std::uint64_t{step_address} + step_length;
    for (std::uint64_t at = step_address; at < end;) {
        const memory_segment* segment = memory_layout_find(record.memory_layout, static_cast<std::uint32_t>(at));
        if (segment == nullptr)
            break;
        if (!(segment->access & SEGMENT_ERASABLE)) {
            at = std::uint64_t{segment->end} + 1;
            continue;
        }
        const layout_page page = layout_page_of(*segment, static_cast<std::uint32_t>(at));
        if (!run.programmed.touch(record.alt_setting, page.first, page.last))
            pages.push_back({static_cast<std::uint32_t>(at), page.first});
        at = std::uint64_t{page.last} + 1;
    }
    // The walk itself has to go upwards, since each page's end gives the next address; the order
    // is turned afterwards.
    if (top_down)
        std::ranges::reverse(pages);
    for (const page_erase& page : pages) {
        // The page start is compared, not the address sent. On 16 KiB pages the units at
        // 0x08000000 and 0x08000800 have different addresses but share the start 0x08000000, so
        // the second sends no erase.
        if (page.page_start != run.last_erased_page)
            dfuse_command(run, record, page.address, dfuse_special_command::erase_page);
    }
}

// Looks only at the address given, which callers set to the start of a unit. With force the check
// is dropped and the result may be null, which may_erase accepts.
const memory_segment* writeable_segment(const run_context& run, const dfu_interface& record, std::uint32_t address)
{
    const memory_segment* segment = memory_layout_find(record.memory_layout, address);
    if (!run.target.force && (segment == nullptr || !(segment->access & SEGMENT_WRITEABLE)))
        fatal_error(status_usage, "Page at 0x%08x is not writeable", address);
    return segment;
}

// Any programmed byte in the layout page around the flag address counts, not just that address. If
// no segment covers it the answer is false, and the caller goes on to erase.
bool flag_page_written(const run_context& run, const dfu_interface& record)
{
    const memory_segment* segment = memory_layout_find(record.memory_layout, flag_page_address);
    if (segment == nullptr)
        return false;
    const layout_page page = layout_page_of(*segment, flag_page_address);
    return run.programmed.touch(record.alt_setting, page.first, page.last);
}

// The region cut into page_unit pieces counted from its own address, whatever the layout's page
// borders. For size 5000, pages is 3 and the lengths are 2048, 2048 and 904.
struct region {
    std::uint32_t address;
    std::uint32_t size;
    std::uint32_t pages;

    std::uint32_t page_address(std::uint32_t index) const { return address + index * page_unit; }
    std::uint32_t page_length(std::uint32_t index) const
    {
        return index + 1 < pages ? page_unit : size - index * page_unit;
    }
};

operation_result erase_in_reverse_order(run_context& run, const dfu_interface& record, const region& area,
                                        const memory_segment* last_segment)
{
    out_printf("\nErasing pages in reverse order...\n");
    if (verbosity() == 0)
        report_page("Erase page[%03d]", area.pages + 1, 0, area.size);
    out_printf("Attempting to erase FLAG PAGE...\n");
    // A refusal returns before the first erase command for this region, so its old contents stay
    // in place.
    if (!may_erase(run, last_segment)) {
        report_error("ERROR: Unable to erase FLAG PAGE!");
        return operation_result::failure(status_io_error, last_error_text());
    }
    // Without the flag page, an update that stops part-way leaves no success flag. A
    // flag page that this run has already written into was erased before that.
    if (flag_page_written(run, record)) {
        out_printf("FLAG PAGE holds data written in this run, not erased again\n");
    } else {
        dfuse_command(run, record, flag_page_address, dfuse_special_command::erase_page);
        out_printf("Successfully erased FLAG PAGE\n");
    }

    // number is unsigned and stops at 1; an index counted down with >= 0 would never end the loop.
    for (std::uint32_t number = area.pages; number >= 1; --number) {
        const std::uint32_t index = number - 1;
        const std::uint32_t page = area.page_address(index);
        const std::uint64_t done = std::uint64_t{area.pages - number + 1} * page_unit;
        const memory_segment* segment = writeable_segment(run, record, page);
        if (may_erase(run, segment)) {
            erase_step(run, record, page, area.page_length(index), true);
            if (verbosity() == 0)
                report_page("Erase page[%03d]", number, done, area.size);
        } else {
            report_page("Skip  page[%03d]", number, done, area.size);
        }
    }
    return operation_result::success();
}

// Each unit is checked only when the loop reaches it, after the units below it were erased.
// Progress shows the unit's offset, the bytes that lie before it.
void erase_in_standard_order(run_context& run, const dfu_interface& record, const region& area)
{
    out_printf("Erasing pages in standard order...\n");
    for (std::uint32_t index = 0; index < area.pages; ++index) {
        const std::uint32_t page = area.page_address(index);
        const memory_segment* segment = writeable_segment(run, record, page);
        if (!may_erase(run, segment))
            continue;
        erase_step(run, record, page, area.page_length(index), false);
        if (verbosity() == 0)
            report_page("Erase page[%03d]", index + 1, page - area.address, area.size);
    }
}

// Walks the units upwards and sends each in chunks of at most transfer_size bytes, none crossing
// into the next unit. With a transfer_size of 1024, a 2048-byte unit takes two chunks and a
// 904-byte tail one. transfer_size must be above zero, or offset would never advance.
void program(run_context& run, const dfu_interface& record, const region& area, const unsigned char* data,
             int transfer_size)
{
    const std::uint32_t chunk_limit = static_cast<std::uint32_t>(transfer_size);
    for (std::uint32_t index = 0; index < area.pages; ++index) {
        const std::uint32_t page = area.page_address(index);
        const std::uint32_t length = area.page_length(index);
        for (std::uint32_t offset = 0; offset < length; offset += chunk_limit) {
            const std::uint32_t chunk = std::min(chunk_limit, length - offset);
            if (verbosity() == 0)
                report_page("Download page[%03d]", index + 1, std::uint64_t{index} * page_unit + offset, area.size);
            else
                err_printf(" Download from memory %08x-%08x, size %i\n", page + offset, page + offset + chunk - 1,
                           static_cast<int>(chunk));
            dfuse_command(run, record, page + offset, dfuse_special_command::set_address);
            const chunk_outcome written = dfuse_write_chunk(run, record, data + std::size_t{index} * page_unit + offset,
                                                            static_cast<std::uint16_t>(chunk), dfuse_data_block);
            if (written.kind != chunk_outcome::written || written.bytes != static_cast<int>(chunk))
                fatal_error(status_io_error, "Failed to write whole chunk: %i of %i bytes", written.reported_count(),
                            static_cast<int>(chunk));
        }
    }
}

}  // namespace

operation_result dfuse_write_element(run_context& run, const dfu_interface& record, std::uint32_t address,
                                     std::uint32_t size, const unsigned char* data, int transfer_size)
{
    // Checked before anything of this region is erased, because the later checks look only at the
    // start of each unit.
    const std::uint32_t last_byte = address + size - 1;
    const memory_segment* last_segment = memory_layout_find(record.memory_layout, last_byte);
    if (!run.target.force && (last_segment == nullptr || !(last_segment->access & SEGMENT_WRITEABLE)))
        fatal_error(status_usage, "Last page at 0x%08x is not writeable", last_byte);

    // Rounded up, in 64 bits so that a size near the 32-bit limit does not wrap; a size of 0 gives
    // no pages.
    const region area{address, size, static_cast<std::uint32_t>((std::uint64_t{size} + page_unit - 1) / page_unit)};
    if (run.target.reverse_erase) {
        operation_result result = erase_in_reverse_order(run, record, area, last_segment);
        if (!result.ok())
            return result;
    } else {
        erase_in_standard_order(run, record, area);
    }
    program(run, record, area, data, transfer_size);
    // Added only after erasing and programming: any earlier, erase_step would take the region's
    // own pages for written ones and leave them unerased.
    run.programmed.add(record.alt_setting, address, size);
    if (verbosity() == 0)
        show_progress("Download", size, size);
    return operation_result::success();
}

}  // namespace vornix
