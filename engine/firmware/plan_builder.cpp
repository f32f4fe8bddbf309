/*
 * Turns a firmware download into an ordered list of steps, without talking to the device itself. A
 * caller selects an image, which points the builder at that memory's history and layout, then asks
 * for erases, writes and verifies; these end in add, and take hands over the finished list with
 * its progress fractions. The history holds the page erased last and the ranges programmed, and
 * the erase methods consult it so that written data survives. Selection must therefore come before
 * any erase or write, and take must come last because it moves the plan out.
 */
#include "plan_builder.h"

#include "page_comparison.h"

#include <algorithm>
#include <cstdio>

namespace vornix {

namespace {

constexpr std::size_t label_size = 50;

// The format must hold a single int conversion, which is why the unsigned number is cast; snprintf
// cuts a longer label to 49 characters and its terminator.
std::string page_label(const char* format, std::uint32_t page_number)
{
    char label[label_size];
    std::snprintf(label, sizeof label, format, static_cast<int>(page_number));
    return label;
}

}  // namespace

// The sum must be known before any fraction can be set, hence two passes. Steps expected to take 1
// and 3 units of time get 0 to 0.25 and 0.25 to 1.
download_plan plan_builder::take()
{
    double total = 0;
    for (const plan_step& step : plan_.steps)
        total += expected_us(step.cost);
    double before = 0;
    for (plan_step& step : plan_.steps) {
        step.overall_before = fraction(before, total);
        before += expected_us(step.cost);
        step.overall_after = fraction(before, total);
    }
    plan_.work = total;
    return std::move(plan_);
}

void plan_builder::report(std::string label, std::uint64_t done, std::uint64_t total, engine_stage stage, bool always)
{
    // The text and counts are filled in after add, which knows only the action, stage and cost; a
    // report costs nothing in the time estimate.
    plan_step& step = add(always ? plan_action::report_always : plan_action::report, stage);
    step.text = std::move(label);
    step.done = done;
    step.total = total;
}

void plan_builder::report_to_hook(std::string line, std::uint64_t done)
{
    plan_step& step = add(plan_action::report_to_hook, engine_stage::writing_flag);
    step.text = std::move(line);
    step.done = done;
    // The hook line counts in percent, so done runs from 0 to 100 here, not in bytes.
    step.total = 100;
}

void plan_builder::select(const image_request& image)
{
    // The map creates an empty history on first use and finds the old one on a return to the same
    // setting. Its elements stay put when others are added, so the pointer remains valid.
    memory_ = &memories_[image.alt_setting];
    layout_ = image.layout;
    alt_setting_ = image.alt_setting;
    // An empty optional equals no setting, so without a mass erase this is false for every image.
    mass_erased_ = request_.mass_erased_setting == image.alt_setting;
}

void plan_builder::select_on_device(const image_request& image)
{
    select(image);
    // on_device_ starts empty and so differs from any setting: the first call always plans a
    // selection. It is separate from alt_setting_, which select changes without planning a
    // request.
    if (on_device_ != image.alt_setting)
        add(plan_action::select_setting, engine_stage::other, {work_kind::none, 1, 0}).alt_setting =
            image.alt_setting;
    on_device_ = image.alt_setting;
}

// Call this only when a mass erase was requested, since the optional is read unchecked. An image
// of that setting is used if it has a layout; otherwise a bare request selects the memory with a
// null layout, which the page-based methods cannot work with.
void plan_builder::select_mass_erased_on_device()
{
    const int alt_setting = *request_.mass_erased_setting;
    const auto image = std::ranges::find_if(request_.images, [&](const image_request& one) {
        return one.alt_setting == alt_setting && one.layout != nullptr;
    });
    select_on_device(image != request_.images.end() ? *image : image_request{alt_setting, nullptr, {}});
}

void plan_builder::mass_erase()
{
    say("Performing mass erase, this can take a moment\n");
    add(plan_action::mass_erase, engine_stage::erasing, {work_kind::mass_erase, command_requests, 0}).alt_setting =
        *request_.mass_erased_setting;
}

void plan_builder::clear_flag_page()
{
    if (!mass_erased_)
        erase_flag_page();
}

void plan_builder::erase_flag_page()
{
    say("Attempting to erase FLAG PAGE...\n");
    // The whole layout page counts, not just the flag's address: data written anywhere in that
    // page would be lost by erasing it.
    if (programmed_page_of(flag_page_address)) {
        say("FLAG PAGE holds data written in this run, not erased again\n");
        return;
    }
    // The step sends the flag's own address but records the start of its page as erased last, so
    // an image page that follows directly and shares it is not erased twice.
    erase(flag_page_address, page_of(flag_page_address));
    check_flag_erase();
    say("Successfully erased FLAG PAGE\n");
}

void plan_builder::write_region(const region_bytes& region, std::uint32_t transfer_size, bool flag_page_first)
{
    // Rounds up to whole units, in 64 bits so that a size near the 32-bit limit cannot wrap. For
    // 5000 bytes this is 7047 / 2048 = 3 units, the last one 904 bytes long.
    const unit_region area{region.address, region.size,
                           static_cast<std::uint32_t>((std::uint64_t{region.size} + page_unit - 1) / page_unit)};
    if (request_.reverse_erase) {
        say("\nErasing pages in reverse order...\n");
        // The flag page takes the number above the highest unit, so the labels count down without
        // a gap: with 3 units it is 4, then 3, 2, 1.
        report(page_label("Erase page[%03d]", area.pages + 1), 0, area.size, engine_stage::erasing);
        erase_flag_page();
        // Counting from pages down to 1, rather than from an index down to 0, lets the unsigned
        // loop end.
        for (std::uint32_t number = area.pages; number >= 1; --number) {
            const std::uint32_t index = number - 1;
            const std::uint64_t done = std::uint64_t{area.pages - number + 1} * page_unit;
            // Only the label depends on this, and only on the unit's first address. erase_unit
            // looks at the whole unit and may still erase a page that begins further in.
            const bool erasable_start = may_erase(area.page_address(index));
            if (!mass_erased_)
                erase_unit(area.page_address(index), area.page_length(index), true);
            if (erasable_start)
                report(page_label("Erase page[%03d]", number), done, area.size, engine_stage::erasing);
            else
                report(page_label("Skip  page[%03d]", number), done, area.size, engine_stage::erasing, true);
        }
    } else {
        // In standard order the caller decides whether the flag page goes first.
        if (flag_page_first)
            erase_flag_page();
        say("Erasing pages in standard order...\n");
        for (std::uint32_t index = 0; index < area.pages; ++index) {
            const std::uint32_t page = area.page_address(index);
            // After a mass erase standard order plans neither erases nor reports, while reverse
            // order still reports its units as skipped.
            if (mass_erased_)
                continue;
            erase_unit(page, area.page_length(index), false);
            // Here done counts the bytes before this unit, so the third unit reports 4096.
            if (may_erase(page))
                report(page_label("Erase page[%03d]", index + 1), page - area.address, area.size,
                       engine_stage::erasing);
        }
    }
    // Programming waits until the whole region is erased, because a layout page can span several
    // units and a later erase would wipe units already written.
    program_erased(region, transfer_size);
}

void plan_builder::program_erased(const region_bytes& region, std::uint32_t transfer_size)
{
    const unit_region area{region.address, region.size,
                           static_cast<std::uint32_t>((std::uint64_t{region.size} + page_unit - 1) / page_unit)};
    program(area, region.data, transfer_size);
    // Recorded with an inclusive last address, so the region must not be empty. From here on the
    // erase methods pass over the pages it touches.
    memory_->programmed.emplace_back(region.address, region.address + (region.size - 1));
    report("Download", area.size, area.size, engine_stage::programming);
}

void plan_builder::write_pages(const region_bytes& image, const std::vector<layout_page>& pages,
                               std::uint32_t transfer_size)
{
    std::vector<region_bytes> clipped;
    std::uint64_t total = 0;
    const std::uint64_t image_end = std::uint64_t{image.address} + image.size;
    for (const layout_page& page : pages) {
        // Clips the page to the image, with ends in 64 bits because a page may end at 0xFFFFFFFF.
        // An image of 0x900 bytes at 0x08001000 in 2048-byte pages gives pieces of 0x800 and 0x100
        // bytes, the second with its data at offset 0x800.
        const std::uint64_t first = std::max(page.first, image.address);
        const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{page.last} + 1, image_end);
        if (first >= end)
            continue;
        clipped.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end - first),
                           image.data + (first - image.address)});
        total += end - first;
    }
    const auto unit_number = [&](std::uint32_t address) { return (address - image.address) / page_unit + 1; };

    if (request_.reverse_erase)
        say("\nErasing pages in reverse order...\n");
    // This precedes the loops below, so it happens even when nothing was left after clipping.
    clear_flag_page();
    if (!request_.reverse_erase)
        say("Erasing pages in standard order...\n");
    // Only erasing follows the reversed copy; programming below goes through the pieces in
    // ascending order.
    std::vector<region_bytes> order = clipped;
    if (request_.reverse_erase)
        std::ranges::reverse(order);
    std::uint64_t done = 0;
    for (const region_bytes& page : order) {
        // The piece is clipped, but erase_unit widens it to whole layout pages, so neighbouring
        // bytes outside the image are erased too.
        if (!mass_erased_)
            erase_unit(page.address, page.size, request_.reverse_erase);
        done += page.size;
        report(page_label("Erase page[%03d]", unit_number(page.address)), done, total, engine_stage::erasing);
    }

    done = 0;
    for (const region_bytes& page : clipped) {
        // The transfer size must not be zero, or the offset would never advance. The report before
        // each block gives the bytes finished so far, without that block.
        for (std::uint32_t offset = 0; offset < page.size; offset += transfer_size) {
            const std::uint32_t chunk = std::min(transfer_size, page.size - offset);
            report(page_label("Download page[%03d]", unit_number(page.address + offset)), done, total,
                   engine_stage::programming);
            add_download_block(page.address + offset, chunk, page.data + offset);
            done += chunk;
        }
        memory_->programmed.emplace_back(page.address, page.address + (page.size - 1));
    }
    if (total != 0)
        report("Download", total, total, engine_stage::programming);
}

std::vector<region_bytes> plan_builder::pages_as_a_full_update_leaves(const image_request& image)
{
    // Only the first region is considered, so the image needs at least one, as well as a layout.
    const region_bytes& region = image.regions.front();
    const std::optional<std::vector<layout_page>> pages = pages_touched(*image.layout, region);
    if (!pages)
        return {region};
    auto bytes = std::make_shared<const std::vector<unsigned char>>(bytes_after_full_update(*pages, region));
    // The returned region only points into this buffer, so the plan shares ownership to keep the
    // bytes alive until the verify step reads them.
    plan_.held_bytes = bytes;
    return {{pages->front().first, static_cast<std::uint32_t>(bytes->size()), bytes->data()}};
}

void plan_builder::pre_erase(const std::vector<region_bytes>& regions)
{
    if (mass_erased_)
        return;
    std::vector<region_bytes> order = regions;
    if (request_.reverse_erase)
        std::ranges::reverse(order);
    for (const region_bytes& region : order) {
        const memory_segment* segment = erasable_segment(region.address);
        if (segment == nullptr)
            continue;
        const layout_page page = layout_page_of(*segment, region.address);
        // Programmed ranges are checked by page, so a region that starts in a page written earlier
        // leaves that page alone.
        if (!memory_->programmed_within(page.first, page.last))
            erase(region.address, page);
    }
}

void plan_builder::verify(std::vector<region_bytes> regions, plan_action action)
{
    std::uint64_t bytes = 0;
    for (const region_bytes& region : regions)
        bytes += region.size;
    // The sizes are summed beforehand because the regions are moved into the step here.
    add(action, engine_stage::verifying, read_cost(bytes, request_.transfer_size)).regions = std::move(regions);
}

double plan_builder::fraction(double part, double whole)
{
    // A plan whose steps cost nothing counts as complete, which also avoids dividing by zero.
    return whole <= 0 ? 1.0 : std::min(1.0, part / whole);
}

// Fill in the returned step before adding another, as growing the list may move it. A stage set
// through set_stage wins over the one passed in.
plan_step& plan_builder::add(plan_action action, engine_stage stage, step_cost cost)
{
    plan_step& step = plan_.steps.emplace_back();
    step.action = action;
    step.alt_setting = alt_setting_;
    step.stage = stage_.value_or(stage);
    step.cost = cost;
    return step;
}

void plan_builder::erase(std::uint32_t address, const layout_page& page)
{
    add(plan_action::erase_page, engine_stage::erasing,
        {work_kind::erase, command_requests, std::uint64_t{page.last} - page.first + 1})
        .address = address;
    // The page's start is kept, not the address sent, so that different addresses within one page
    // compare equal.
    memory_->last_erased_page = page.first;
}

// A part may acknowledge an erase it did not do, and its old flag would then stand
// over the pages rewritten after it. The first erase of the flag page is read back
// before any image page is touched; a later one finds the page still erased from the
// first. A page the layout calls unreadable cannot be checked.
void plan_builder::check_flag_erase()
{
    if (flag_erase_checked_)
        return;
    // Set before the access test, so an unreadable flag page also uses up the one check of the
    // plan.
    flag_erase_checked_ = true;
    const memory_segment* segment = memory_layout_find(*layout_, flag_page_address);
    if (segment != nullptr && (segment->access & SEGMENT_READABLE))
        add(plan_action::check_erased_flag, engine_stage::erasing, read_cost(sizeof success_flag, request_.transfer_size))
            .address = flag_page_address;
}

const memory_segment* plan_builder::erasable_segment(std::uint32_t address) const
{
    const memory_segment* segment = memory_layout_find(*layout_, address);
    return segment != nullptr && (segment->access & SEGMENT_ERASABLE) ? segment : nullptr;
}

layout_page plan_builder::page_of(std::uint32_t address) const
{
    const memory_segment* segment = memory_layout_find(*layout_, address);
    // An address outside the layout becomes a page of one byte, so the overlap test then covers
    // just that address.
    return segment != nullptr ? layout_page_of(*segment, address) : layout_page{address, address};
}

bool plan_builder::programmed_page_of(std::uint32_t address) const
{
    const layout_page page = page_of(address);
    return memory_->programmed_within(page.first, page.last);
}

// Where the next segment after address begins, past the end when none does.
std::uint64_t plan_builder::next_segment_after(std::uint64_t address) const
{
    // One past the highest 32-bit address, so a walk that finds no further segment ends.
    std::uint64_t next = std::uint64_t{1} << 32;
    for (const memory_segment& segment : *layout_)
        if (segment.start > address)
            next = std::min<std::uint64_t>(next, segment.start);
    return next;
}

// Erases every erasable layout page that the unit touches, whatever the layout's
// page size, the top page first in reverse order. A page is passed over when it is
// the page erased last, or when this run has programmed it: a region that shares a
// page with one written before finds its own bytes still erased. The first page
// gets the unit's own address, the others their start.
void plan_builder::erase_unit(std::uint32_t unit_address, std::uint32_t unit_length, bool top_down)
{
    std::vector<std::pair<std::uint32_t, layout_page>> pages;  // address sent, its page
    const std::uint64_t end = std::uint64_t{unit_address} + unit_length;
    // Each turn jumps past a gap, an unerasable segment or one page, so pages are gathered in
    // ascending order. A 2048-byte unit at 0x08000800 over 1024-byte pages yields 0x08000800 and
    // 0x08000C00.
    for (std::uint64_t at = unit_address; at < end;) {
        const memory_segment* segment = memory_layout_find(*layout_, static_cast<std::uint32_t>(at));
        if (segment == nullptr) {
            at = next_segment_after(at);
            continue;
        }
        if (!(segment->access & SEGMENT_ERASABLE)) {
            at = std::uint64_t{segment->end} + 1;
            continue;
        }
        const layout_page page = layout_page_of(*segment, static_cast<std::uint32_t>(at));
        if (!memory_->programmed_within(page.first, page.last))
            pages.emplace_back(static_cast<std::uint32_t>(at), page);
        at = std::uint64_t{page.last} + 1;
    }
    if (top_down)
        std::ranges::reverse(pages);
    for (const auto& [address, page] : pages) {
        // Remembering one page is enough while units are visited in one direction, as repeats then
        // come one after another. With 16 KB pages from 0x08000000, the unit at 0x08000800 falls
        // in the page just erased and adds nothing.
        if (page.first != memory_->last_erased_page)
            erase(address, page);
    }
}

void plan_builder::program(const unit_region& area, const unsigned char* data, std::uint32_t transfer_size)
{
    for (std::uint32_t index = 0; index < area.pages; ++index) {
        const std::uint32_t page = area.page_address(index);
        const std::uint32_t length = area.page_length(index);
        for (std::uint32_t offset = 0; offset < length; offset += transfer_size) {
            // A block never crosses a unit boundary: with a transfer size of 4096 each block is
            // still at most 2048 bytes, and a 904-byte last unit goes in one block.
            const std::uint32_t chunk = std::min(transfer_size, length - offset);
            report(page_label("Download page[%03d]", index + 1), std::uint64_t{index} * page_unit + offset,
                   area.size, engine_stage::programming);
            add_download_block(page + offset, chunk, data + std::size_t{index} * page_unit + offset);
        }
    }
}

// The cost counts six requests, three for setting the address and three for the block, plus the
// block's bytes.
void plan_builder::add_download_block(std::uint32_t address, std::uint32_t size, const unsigned char* data)
{
    // Its SET_ADDRESS, then the block.
    plan_step& step =
        add(plan_action::download_block, engine_stage::programming, {work_kind::program, 2 * command_requests, size});
    step.address = address;
    step.size = size;
    step.data = data;
}

}  // namespace vornix
