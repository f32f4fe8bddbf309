#include "download_plan.h"

#include "output.h"
#include "page_comparison.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace vornix {

namespace {

// Erasing and programming go by this unit whatever page size the layout reports.
constexpr std::uint32_t page_unit = 2048;
constexpr std::size_t label_size = 50;
// No page starts at this address, so it stands for none erased yet.
constexpr std::uint32_t no_page_erased = 1;
// A special command or a block: its DNLOAD, then a poll while the part works and the
// one that finds it done.
constexpr std::uint32_t command_requests = 3;

std::string page_label(const char* format, std::uint32_t page_number)
{
    char label[label_size];
    std::snprintf(label, sizeof label, format, static_cast<int>(page_number));
    return label;
}

// What the plan knows of one memory as it goes: the page erased last and the regions
// programmed, whose pages are never erased again.
struct memory_state {
    std::uint32_t last_erased_page = no_page_erased;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> programmed;  // first, last

    bool programmed_within(std::uint32_t first, std::uint32_t last) const
    {
        return std::ranges::any_of(programmed,
                                   [&](const auto& one) { return one.first <= last && one.second >= first; });
    }
};

// One region cut into 2048-byte units: page k (from 0) starts at address + k x 2048.
struct unit_region {
    std::uint32_t address;
    std::uint32_t size;
    std::uint32_t pages;

    std::uint32_t page_address(std::uint32_t index) const { return address + index * page_unit; }
    std::uint32_t page_length(std::uint32_t index) const
    {
        return index + 1 < pages ? page_unit : size - index * page_unit;
    }
};

class plan_builder {
public:
    explicit plan_builder(const write_request& request) : request_(request) {}

    // The overall fractions, from the expected time of every step, so that the bar moves
    // at a steady pace across the stages.
    download_plan take()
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

    // The steps that follow belong to this stage rather than their own, until cleared.
    void set_stage(std::optional<engine_stage> stage) { stage_ = stage; }

    void say(std::string line) { add(plan_action::say).text = std::move(line); }
    void warn(std::string line) { add(plan_action::warn).text = std::move(line); }
    void report(std::string label, std::uint64_t done, std::uint64_t total, engine_stage stage, bool always = false)
    {
        plan_step& step = add(always ? plan_action::report_always : plan_action::report, stage);
        step.text = std::move(label);
        step.done = done;
        step.total = total;
    }
    void report_to_hook(std::string line, std::uint64_t done)
    {
        plan_step& step = add(plan_action::report_to_hook, engine_stage::writing_flag);
        step.text = std::move(line);
        step.done = done;
        step.total = 100;
    }

    void select(const image_request& image)
    {
        memory_ = &memories_[image.alt_setting];
        layout_ = image.layout;
        alt_setting_ = image.alt_setting;
        mass_erased_ = request_.mass_erased_setting == image.alt_setting;
    }

    // Selecting the setting the device has selected already would only cost a request.
    void select_on_device(const image_request& image)
    {
        select(image);
        if (on_device_ != image.alt_setting)
            add(plan_action::select_setting, engine_stage::other, {work_kind::none, 1, 0}).alt_setting =
                image.alt_setting;
        on_device_ = image.alt_setting;
    }

    // The memory that the mass erase clears, which the device selected at the start.
    void select_mass_erased_on_device()
    {
        const int alt_setting = *request_.mass_erased_setting;
        const auto image = std::ranges::find_if(request_.images, [&](const image_request& one) {
            return one.alt_setting == alt_setting && one.layout != nullptr;
        });
        select_on_device(image != request_.images.end() ? *image : image_request{alt_setting, nullptr, {}});
    }

    void mass_erase()
    {
        say("Performing mass erase, this can take a moment\n");
        add(plan_action::mass_erase, engine_stage::erasing, {work_kind::mass_erase, command_requests, 0}).alt_setting =
            *request_.mass_erased_setting;
    }

    // The flag page before anything of the images, unless a mass erase has cleared it
    // already (and may have left it unerasable).
    void clear_flag_page()
    {
        if (!mass_erased_)
            erase_flag_page();
    }

    // The flag page goes before anything of the image, so that a run that stops
    // part-way leaves no flag over a partial image.
    void erase_flag_page()
    {
        say("Attempting to erase FLAG PAGE...\n");
        if (programmed_page_of(flag_page_address)) {
            say("FLAG PAGE holds data written in this run, not erased again\n");
            return;
        }
        erase(flag_page_address, page_of(flag_page_address));
        check_flag_erase();
        say("Successfully erased FLAG PAGE\n");
    }

    // Erases the region's pages in the run's order and programs it chunk by chunk, each
    // chunk after its own SET_ADDRESS. In reverse order the flag page goes first.
    void write_region(const region_bytes& region, std::uint32_t transfer_size, bool flag_page_first)
    {
        const unit_region area{region.address, region.size,
                               static_cast<std::uint32_t>((std::uint64_t{region.size} + page_unit - 1) / page_unit)};
        if (request_.reverse_erase) {
            say("\nErasing pages in reverse order...\n");
            report(page_label("Erase page[%03d]", area.pages + 1), 0, area.size, engine_stage::erasing);
            erase_flag_page();
            for (std::uint32_t number = area.pages; number >= 1; --number) {
                const std::uint32_t index = number - 1;
                const std::uint64_t done = std::uint64_t{area.pages - number + 1} * page_unit;
                const bool erasable_start = may_erase(area.page_address(index));
                if (!mass_erased_)
                    erase_unit(area.page_address(index), area.page_length(index), true);
                if (erasable_start)
                    report(page_label("Erase page[%03d]", number), done, area.size, engine_stage::erasing);
                else
                    report(page_label("Skip  page[%03d]", number), done, area.size, engine_stage::erasing, true);
            }
        } else {
            if (flag_page_first)
                erase_flag_page();
            say("Erasing pages in standard order...\n");
            for (std::uint32_t index = 0; index < area.pages; ++index) {
                const std::uint32_t page = area.page_address(index);
                if (mass_erased_)
                    continue;
                erase_unit(page, area.page_length(index), false);
                if (may_erase(page))
                    report(page_label("Erase page[%03d]", index + 1), page - area.address, area.size,
                           engine_stage::erasing);
            }
        }
        program_erased(region, transfer_size);
    }

    // Programs the region into pages that this run erased and has not written since.
    void program_erased(const region_bytes& region, std::uint32_t transfer_size)
    {
        const unit_region area{region.address, region.size,
                               static_cast<std::uint32_t>((std::uint64_t{region.size} + page_unit - 1) / page_unit)};
        program(area, region.data, transfer_size);
        memory_->programmed.emplace_back(region.address, region.address + (region.size - 1));
        report("Download", area.size, area.size, engine_stage::programming);
    }

    // Erases and programs only the listed layout pages of the image, each clipped to the
    // image. The flag page is erased first in either order, even when no page is listed,
    // so that an update that stops part-way leaves no flag; a mass erase has cleared it
    // already, and may have left it unerasable. Reports are numbered by the
    // 2048-byte units of the whole image, as a full update numbers them.
    void write_pages(const region_bytes& image, const std::vector<layout_page>& pages, std::uint32_t transfer_size)
    {
        std::vector<region_bytes> clipped;
        std::uint64_t total = 0;
        const std::uint64_t image_end = std::uint64_t{image.address} + image.size;
        for (const layout_page& page : pages) {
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
        clear_flag_page();
        if (!request_.reverse_erase)
            say("Erasing pages in standard order...\n");
        std::vector<region_bytes> order = clipped;
        if (request_.reverse_erase)
            std::ranges::reverse(order);
        std::uint64_t done = 0;
        for (const region_bytes& page : order) {
            if (!mass_erased_)
                erase_unit(page.address, page.size, request_.reverse_erase);
            done += page.size;
            report(page_label("Erase page[%03d]", unit_number(page.address)), done, total, engine_stage::erasing);
        }

        done = 0;
        for (const region_bytes& page : clipped) {
            for (std::uint32_t offset = 0; offset < page.size; offset += transfer_size) {
                const std::uint32_t chunk = std::min(transfer_size, page.size - offset);
                report(page_label("Download page[%03d]", unit_number(page.address + offset)), done, total,
                       engine_stage::programming);
                add_write_block(page.address + offset, chunk, page.data + offset);
                done += chunk;
            }
            memory_->programmed.emplace_back(page.address, page.address + (page.size - 1));
        }
        if (total != 0)
            report("Download", total, total, engine_stage::programming);
    }

    // What a read-back of every page the image touches must find: the image, 0xFF in the
    // pages' bytes around it; the image alone when a page cannot be named.
    std::vector<region_bytes> pages_as_a_full_update_leaves(const image_request& image)
    {
        const region_bytes& region = image.regions.front();
        const std::optional<std::vector<layout_page>> pages = pages_touched(*image.layout, region);
        if (!pages)
            return {region};
        auto bytes = std::make_shared<const std::vector<unsigned char>>(bytes_after_full_update(*pages, region));
        plan_.held_bytes = bytes;
        return {{pages->front().first, static_cast<std::uint32_t>(bytes->size()), bytes->data()}};
    }

    // Erases the page at the start of each region, the last region first in reverse
    // order, unless this run has programmed that page.
    void pre_erase(const std::vector<region_bytes>& regions)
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
            if (!memory_->programmed_within(page.first, page.last))
                erase(region.address, page);
        }
    }

    void verify(std::vector<region_bytes> regions, plan_action action)
    {
        std::uint64_t bytes = 0;
        for (const region_bytes& region : regions)
            bytes += region.size;
        add(action, engine_stage::verifying, read_cost(bytes, request_.transfer_size)).regions = std::move(regions);
    }

private:
    static double fraction(double part, double whole)
    {
        return whole <= 0 ? 1.0 : std::min(1.0, part / whole);
    }

    plan_step& add(plan_action action, engine_stage stage = engine_stage::other, step_cost cost = {})
    {
        plan_step& step = plan_.steps.emplace_back();
        step.action = action;
        step.alt_setting = alt_setting_;
        step.stage = stage_.value_or(stage);
        step.cost = cost;
        return step;
    }

    void erase(std::uint32_t address, const layout_page& page)
    {
        add(plan_action::erase_page, engine_stage::erasing,
            {work_kind::erase, command_requests, std::uint64_t{page.last} - page.first + 1})
            .address = address;
        memory_->last_erased_page = page.first;
    }

    // A part may acknowledge an erase it did not do, and its old flag would then stand
    // over the pages rewritten after it. The first erase of the flag page is read back
    // before any image page is touched; a later one finds the page still erased from the
    // first. A page the layout calls unreadable cannot be checked.
    void check_flag_erase()
    {
        if (flag_erase_checked_)
            return;
        flag_erase_checked_ = true;
        const memory_segment* segment = memory_layout_find(*layout_, flag_page_address);
        if (segment != nullptr && (segment->access & SEGMENT_READABLE))
            add(plan_action::check_erased_flag, engine_stage::erasing,
                read_cost(sizeof success_flag, request_.transfer_size))
                .address = flag_page_address;
    }

    const memory_segment* erasable_segment(std::uint32_t address) const
    {
        const memory_segment* segment = memory_layout_find(*layout_, address);
        return segment != nullptr && (segment->access & SEGMENT_ERASABLE) ? segment : nullptr;
    }

    bool may_erase(std::uint32_t address) const { return !mass_erased_ && erasable_segment(address) != nullptr; }

    layout_page page_of(std::uint32_t address) const
    {
        const memory_segment* segment = memory_layout_find(*layout_, address);
        return segment != nullptr ? layout_page_of(*segment, address) : layout_page{address, address};
    }

    bool programmed_page_of(std::uint32_t address) const
    {
        const layout_page page = page_of(address);
        return memory_->programmed_within(page.first, page.last);
    }

    // Where the next segment after address begins, past the end when none does.
    std::uint64_t next_segment_after(std::uint64_t address) const
    {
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
    void erase_unit(std::uint32_t unit_address, std::uint32_t unit_length, bool top_down)
    {
        std::vector<std::pair<std::uint32_t, layout_page>> pages;  // address sent, its page
        const std::uint64_t end = std::uint64_t{unit_address} + unit_length;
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
            if (page.first != memory_->last_erased_page)
                erase(address, page);
        }
    }

    void program(const unit_region& area, const unsigned char* data, std::uint32_t transfer_size)
    {
        for (std::uint32_t index = 0; index < area.pages; ++index) {
            const std::uint32_t page = area.page_address(index);
            const std::uint32_t length = area.page_length(index);
            for (std::uint32_t offset = 0; offset < length; offset += transfer_size) {
                const std::uint32_t chunk = std::min(transfer_size, length - offset);
                report(page_label("Download page[%03d]", index + 1), std::uint64_t{index} * page_unit + offset,
                       area.size, engine_stage::programming);
                add_write_block(page + offset, chunk, data + std::size_t{index} * page_unit + offset);
            }
        }
    }

    void add_write_block(std::uint32_t address, std::uint32_t size, const unsigned char* data)
    {
        // Its SET_ADDRESS, then the block.
        plan_step& step =
            add(plan_action::write_block, engine_stage::programming, {work_kind::program, 2 * command_requests, size});
        step.address = address;
        step.size = size;
        step.data = data;
    }

    const write_request& request_;
    download_plan plan_;
    std::optional<engine_stage> stage_;
    std::map<int, memory_state> memories_;
    memory_state* memory_ = nullptr;
    const memory_segments* layout_ = nullptr;
    int alt_setting_ = 0;
    std::optional<int> on_device_;  // the setting the plan has selected on the device
    bool mass_erased_ = false;
    bool flag_erase_checked_ = false;
};

std::vector<region_bytes> with_bytes(const std::vector<region_bytes>& regions)
{
    std::vector<region_bytes> kept;
    std::ranges::copy_if(regions, std::back_inserter(kept),
                         [](const region_bytes& region) { return region.size != 0; });
    return kept;
}

// The check of the whole request, on the regions that hold bytes.
download_request checked_request(const write_request& request)
{
    download_request checked;
    checked.flag_address = flag_page_address;
    checked.flag_setting = success_flag_setting(request);
    checked.force = request.force;
    checked.mass_erase = request.mass_erased_setting.has_value();
    checked.reverse_erase = request.reverse_erase;
    checked.verify = request.verify;
    for (const image_request& image : request.images) {
        if (image.layout == nullptr)
            continue;
        const auto known = std::ranges::find(checked.targets, image.alt_setting, &layout_writes::alt_setting);
        layout_writes& target = known != checked.targets.end()
                                    ? *known
                                    : checked.targets.emplace_back(layout_writes{
                                          image.alt_setting, image.layout, {},
                                          request.mass_erased_setting == image.alt_setting});
        for (const region_bytes& region : with_bytes(image.regions))
            target.ranges.push_back({region.address, region.size});
    }
    return checked;
}

// Whether the flag's page is erased again right before the flag, as a full update does
// after the image's pages, or programmed as it was erased first.
enum class flag_page { erased_again, erased_first };

// Erasing, programming and reading back the flag's page all serve the flag.
void plan_flag(plan_builder& plan, const write_request& request, flag_page erase)
{
    plan.set_stage(engine_stage::writing_flag);
    plan.report_to_hook("Writing success flag: ", 1);
    const region_bytes flag{flag_page_address, sizeof success_flag, success_flag};
    if (erase == flag_page::erased_again)
        plan.write_region(flag, sizeof success_flag, false);
    else
        plan.program_erased(flag, sizeof success_flag);
    if (request.verify)
        plan.verify({flag}, plan_action::verify_flag);
    plan.say("Flag written successfully after firmware update.\n");
    plan.report_to_hook("Success flag written!", 100);
    plan.set_stage(std::nullopt);
}

void plan_raw_image(plan_builder& plan, const write_request& request)
{
    const image_request& image = request.images.front();
    const region_bytes& region = image.regions.front();
    if (request.mass_erased_setting)
        plan.mass_erase();
    plan.select(image);
    plan.say(format_text("Downloading element to address = 0x%08x, size = %i\n", region.address,
                         static_cast<int>(region.size)));
    if (request.rewritten_pages) {
        // A page read once and left alone may have been misread, or lost to an erase
        // wider than the layout's page: every page is read back before the flag.
        plan.write_pages(region, *request.rewritten_pages, request.transfer_size);
        plan.say("File downloaded successfully\n");
        if (request.verify)
            plan.verify(plan.pages_as_a_full_update_leaves(image), plan_action::verify_image);
        plan_flag(plan, request, flag_page::erased_first);
        return;
    }
    plan.write_region(region, request.transfer_size, !request.mass_erased_setting);
    plan.say("File downloaded successfully\n");
    if (request.verify)
        plan.verify({region}, plan_action::verify_image);
    plan_flag(plan, request, flag_page::erased_again);
}

void plan_container(plan_builder& plan, const write_request& request)
{
    const std::optional<int> flag_setting = success_flag_setting(request);
    // The flag follows the last image of its memory, each element written and, with
    // verify, read back. It does not wait for the images of other memories: writing
    // option bytes resets the part, so no flag could follow them.
    const auto flag_image =
        std::ranges::find_if(request.images.rbegin(), request.images.rend(), [&](const image_request& image) {
            return image.alt_setting == flag_setting && image.layout != nullptr;
        });
    // The flag page goes before anything of the images: before the first pre-erase, and
    // before a mass erase of another memory.
    const bool flag_page_first = flag_setting && flag_setting != request.mass_erased_setting;
    if (flag_page_first) {
        plan.select_on_device(*flag_image);
        plan.clear_flag_page();
    }
    if (request.mass_erased_setting) {
        if (flag_page_first)
            plan.select_mass_erased_on_device();
        plan.mass_erase();
    }
    for (const image_request& image : request.images) {
        if (image.layout == nullptr) {
            plan.warn(format_text("No alternate setting %d (skipping elements)", image.alt_setting));
            continue;
        }
        plan.select_on_device(image);
        const std::vector<region_bytes> regions = with_bytes(image.regions);
        plan.pre_erase(regions);
        for (const region_bytes& region : image.regions) {
            if (region.size == 0)
                plan.warn(format_text("Skipping the element at 0x%08x: it holds no bytes", region.address));
            else
                plan.write_region(region, request.transfer_size, false);
        }
        if (request.verify && !regions.empty())
            plan.verify(regions, plan_action::verify_image);
        if (flag_setting && &image == &*flag_image)
            plan_flag(plan, request, flag_page::erased_again);
    }
    plan.say("Done parsing DfuSe file\n");
}

bool holds_bytes(const write_request& request)
{
    return std::ranges::any_of(request.images, [](const image_request& image) {
        return std::ranges::any_of(image.regions, [](const region_bytes& region) { return region.size != 0; });
    });
}

}  // namespace

double expected_us(const step_cost& cost, const work_rates& rates)
{
    double per_byte = 0;
    switch (cost.kind) {
    case work_kind::none:
        break;
    case work_kind::erase:
        per_byte = rates.erase_us_per_byte;
        break;
    case work_kind::program:
        per_byte = rates.program_us_per_byte;
        break;
    case work_kind::read:
        per_byte = rates.read_us_per_byte;
        break;
    case work_kind::mass_erase:
        return cost.requests * rates.request_us + rates.mass_erase_us;
    }
    return cost.requests * rates.request_us + static_cast<double>(cost.bytes) * per_byte;
}

step_cost read_cost(std::uint64_t bytes, std::uint32_t transfer_size)
{
    const std::uint64_t blocks = transfer_size == 0 ? 1 : (bytes + transfer_size - 1) / transfer_size;
    return {work_kind::read, static_cast<std::uint32_t>(blocks) + command_requests + 1, bytes};
}

std::optional<int> success_flag_setting(const write_request& request)
{
    if (request.raw_image)
        return request.images.front().alt_setting;
    for (const image_request& image : request.images) {
        if (image.layout != nullptr && memory_layout_find(*image.layout, flag_page_address) != nullptr &&
            !with_bytes(image.regions).empty())
            return image.alt_setting;
    }
    return std::nullopt;
}

void place_within(download_plan& plan, double from, double to)
{
    for (plan_step& step : plan.steps) {
        step.overall_before = from + (to - from) * step.overall_before;
        step.overall_after = from + (to - from) * step.overall_after;
    }
}

planned_download plan_writes(const write_request& request)
{
    planned_download planned;
    if (!holds_bytes(request)) {
        planned.refusal = request.raw_image ? "Nothing to download: the image holds no bytes"
                                            : "Nothing to download: the DfuSe file's elements hold no bytes";
        return planned;
    }
    if (request.transfer_size == 0) {
        planned.refusal = "Nothing can be sent in blocks of 0 bytes";
        return planned;
    }
    if ((planned.refusal = check_download_request(checked_request(request))))
        return planned;

    plan_builder plan(request);
    if (request.raw_image)
        plan_raw_image(plan, request);
    else
        plan_container(plan, request);
    planned.plan = plan.take();
    return planned;
}

}  // namespace vornix
