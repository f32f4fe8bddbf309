#include "plan_invariants.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

using namespace vornix;

namespace {

// step counts from 0 in the plan's list; finish passes the number of steps, one past the last, for
// what is missing at the end. snprintf cuts text beyond 159 characters instead of overrunning the
// buffer.
std::string at(const char* what, std::size_t step, std::uint32_t address)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s (step %zu, 0x%08x)", what, step, address);
    return text;
}

// An image without a layout is passed over, so another image of the same setting can still supply
// one. On nullptr both erase and write refuse the step.
const memory_segments* layout_of(const write_request& request, int alt_setting)
{
    for (const image_request& image : request.images)
        if (image.alt_setting == alt_setting && image.layout != nullptr)
            return image.layout;
    return nullptr;
}

// The layout pages that size bytes from address touch, each with its segment (nullptr
// for bytes outside the layout, one entry per byte run).
template <typename Visit>
void for_each_page(const memory_segments& layout, std::uint32_t address, std::uint32_t size, Visit&& visit)
{
    // 64 bits wide, as a range may end at the top of the address space: 0xFFFFFFF0 + 0x10 would
    // wrap to 0 and no page would be visited.
    const std::uint64_t end = std::uint64_t{address} + size;
    for (std::uint64_t byte = address; byte < end;) {
        const memory_segment* segment = memory_layout_find(layout, static_cast<std::uint32_t>(byte));
        if (segment == nullptr) {
            visit(nullptr, layout_page{static_cast<std::uint32_t>(byte), static_cast<std::uint32_t>(byte)});
            ++byte;
            continue;
        }
        const layout_page page = layout_page_of(*segment, static_cast<std::uint32_t>(byte));
        visit(segment, page);
        // Goes on after the page, however far into it the range began, so each page is visited
        // once: from 0x08000400 with pages of 2048 bytes, the next byte is 0x08000800.
        byte = std::uint64_t{page.last} + 1;
    }
}

using page_key = std::pair<int, std::uint32_t>;  // alternate setting, page start

class plan_checker {
public:
    explicit plan_checker(const write_request& request)
        : request_(request), flag_setting_(success_flag_setting(request))
    {
        if (request.raw_image && request.rewritten_pages) {
            want_listed_pages(request.images.front());
            return;
        }
        for (const image_request& image : request.images) {
            if (image.layout == nullptr)
                continue;
            for (const region_bytes& region : image.regions)
                if (region.size != 0)
                    wanted_.push_back({image.alt_setting, region, std::vector<bool>(region.size)});
        }
    }

    std::optional<std::string> check(const download_plan& plan)
    {
        for (std::size_t index = 0; index < plan.steps.size(); ++index) {
            const plan_step& step = plan.steps[index];
            std::optional<std::string> broken;
            if (step.action == plan_action::mass_erase)
                mass_erased_.insert(step.alt_setting);
            else if (step.action == plan_action::erase_page)
                broken = erase(index, step);
            else if (step.action == plan_action::download_block)
                broken = write(index, step);
            else if (step.action == plan_action::check_erased_flag)
                flag_erase_checked_ = true;
            else if (step.action == plan_action::verify_image && !flag_written_)
                read_back_.insert(read_back_.end(), step.regions.begin(), step.regions.end());
            else if (step.action == plan_action::verify_flag && !flag_written_)
                broken = at("the flag is read back before it is written", index, flag_page_address);
            else if (step.action == plan_action::verify_image && flag_written_ && step.alt_setting == flag_setting_)
                broken = at("an image read back after the flag", index, step.regions.front().address);
            if (broken)
                return broken;
        }
        return finish(plan);
    }

private:
    // Only the image's bytes inside the listed pages are asked for.
    void want_listed_pages(const image_request& image)
    {
        const region_bytes& region = image.regions.front();
        const std::uint64_t end = std::uint64_t{region.address} + region.size;
        for (const layout_page& page : *request_.rewritten_pages) {
            listed_.insert(page.first);
            const std::uint64_t first = std::max(page.first, region.address);
            // Cuts the page to the image. For 4576 bytes from 0x08000000 and the page
            // 0x08001000-0x080017FF, the wanted part runs from 0x08001000 up to 0x080011E0: 480
            // bytes, taken from offset 4096 of the image.
            const std::uint64_t last_end = std::min<std::uint64_t>(std::uint64_t{page.last} + 1, end);
            if (first < last_end)
                wanted_.push_back({image.alt_setting,
                                   {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last_end - first),
                                    region.data + (first - region.address)},
                                   std::vector<bool>(last_end - first)});
        }
    }

    bool flag_step(const plan_step& step) const
    {
        return flag_setting_ == step.alt_setting && step.address >= flag_page_address && step.address < flag_page_address + sizeof success_flag;
    }

    bool flag_page_cleared() const
    {
        return mass_erased_.contains(*flag_setting_) || erased_.contains({*flag_setting_, flag_page().first});
    }

    // The flag page was erased on its own, it can be read, and no read has shown that
    // the part did erase it.
    bool flag_erase_unchecked() const
    {
        if (!flag_setting_)
            return false;
        const int alt = *flag_setting_;
        if (flag_erase_checked_ || mass_erased_.contains(alt) ||
            !erased_.contains({alt, flag_page().first}))
            return false;
        const memory_segments* layout = layout_of(request_, alt);
        const memory_segment* segment = layout ? memory_layout_find(*layout, flag_page_address) : nullptr;
        return segment != nullptr && (segment->access & SEGMENT_READABLE);
    }

    layout_page flag_page() const
    {
        const memory_segments* layout = layout_of(request_, *flag_setting_);
        const memory_segment* segment = layout ? memory_layout_find(*layout, flag_page_address) : nullptr;
        return segment ? layout_page_of(*segment, flag_page_address) : layout_page{flag_page_address, flag_page_address};
    }

    std::optional<std::string> erase(std::size_t index, const plan_step& step)
    {
        if (flag_written_ && step.alt_setting == flag_setting_)
            return at("an erase after the flag", index, step.address);
        const memory_segments* layout = layout_of(request_, step.alt_setting);
        const memory_segment* segment = layout ? memory_layout_find(*layout, step.address) : nullptr;
        if (segment == nullptr || !(segment->access & SEGMENT_ERASABLE))
            return at("an erase of a page that cannot be erased", index, step.address);
        const layout_page page = layout_page_of(*segment, step.address);
        if (flag_setting_ && !flag_page_cleared() &&
            !(step.alt_setting == flag_setting_ && page.first == flag_page().first))
            return at("an image page erased before the flag page", index, step.address);
        if (written_pages_.contains({step.alt_setting, page.first}))
            return at("a page erased after it was written", index, step.address);
        if (page.first != flag_page().first && flag_erase_unchecked())
            return at("an image page erased before the flag page's erase was read back", index, step.address);
        if (request_.raw_image && request_.rewritten_pages && page.first != flag_page().first &&
            !listed_.contains(page.first))
            return at("an erase of a page not listed to be rewritten", index, step.address);
        erased_.insert({step.alt_setting, page.first});
        return std::nullopt;
    }

    std::optional<std::string> write(std::size_t index, const plan_step& step)
    {
        if (flag_written_ && step.alt_setting == flag_setting_)
            return at("a block after the flag", index, step.address);
        if (step.size == 0 || step.size > request_.transfer_size)
            return at("a block of a size the transfer cannot carry", index, step.address);
        const bool flag = flag_step(step);
        if (flag_setting_ && !flag && !flag_page_cleared())
            return at("an image block written before the flag page was erased", index, step.address);
        if (!flag && flag_erase_unchecked())
            return at("an image block written before the flag page's erase was read back", index, step.address);
        const memory_segments* layout = layout_of(request_, step.alt_setting);
        if (layout == nullptr)
            return at("a block for a setting the device lacks", index, step.address);
        std::optional<std::string> broken;
        for_each_page(*layout, step.address, step.size, [&](const memory_segment* segment, const layout_page& page) {
            if (broken)
                return;
            const bool cleared =
                mass_erased_.contains(step.alt_setting) || erased_.contains({step.alt_setting, page.first});
            if (!request_.force && (segment == nullptr || !(segment->access & SEGMENT_WRITEABLE)))
                broken = at("a block outside writeable memory", index, page.first);
            else if (!cleared && segment != nullptr && (segment->access & SEGMENT_ERASABLE))
                broken = at("a block into a page not erased before", index, page.first);
            else if (!cleared && !request_.force)
                broken = at("a block into memory never erased", index, page.first);
            if (segment != nullptr)
                written_pages_.insert({step.alt_setting, page.first});
        });
        if (broken)
            return broken;
        if (flag) {
            for (std::uint32_t offset = 0; offset < step.size; ++offset)
                if (step.data[offset] != success_flag[step.address + offset - flag_page_address])
                    return at("a flag byte that is not the flag's", index, step.address + offset);
        } else {
            const auto holder = std::ranges::find_if(wanted_, [&](const wanted_region& one) {
                return one.alt_setting == step.alt_setting && step.address >= one.region.address &&
                       std::uint64_t{step.address} + step.size <= std::uint64_t{one.region.address} + one.region.size;
            });
            if (holder == wanted_.end())
                return at("a block nobody asked for", index, step.address);
            const std::uint32_t from = step.address - holder->region.address;
            for (std::uint32_t offset = 0; offset < step.size; ++offset) {
                if (holder->written[from + offset])
                    return at("a byte written twice", index, step.address + offset);
                if (holder->region.data[from + offset] != step.data[offset])
                    return at("a byte other than the one asked for", index, step.address + offset);
                holder->written[from + offset] = true;
            }
        }
        if (flag && step.address + step.size == flag_page_address + sizeof success_flag)
            flag_written_ = true;
        return std::nullopt;
    }

    std::optional<std::string> finish(const download_plan& plan) const
    {
        for (const wanted_region& one : wanted_) {
            const auto missing = std::ranges::find(one.written, false);
            if (missing != one.written.end())
                return at("a byte asked for and never written", plan.steps.size(),
                          one.region.address + static_cast<std::uint32_t>(missing - one.written.begin()));
        }
        if (flag_setting_ && !flag_written_)
            return at("no flag after the images", plan.steps.size(), flag_page_address);
        if (request_.verify && flag_setting_ &&
            std::ranges::none_of(plan.steps, [](const plan_step& step) { return step.action == plan_action::verify_flag; }))
            return at("the flag is not read back", plan.steps.size(), flag_page_address);
        if (request_.verify && request_.raw_image && request_.rewritten_pages)
            return image_not_read_back_whole(plan.steps.size());
        return std::nullopt;
    }

    // Pages left alone were read once only: before the flag, the whole image is read
    // back, rewritten or not.
    std::optional<std::string> image_not_read_back_whole(std::size_t steps) const
    {
        const region_bytes& image = request_.images.front().regions.front();
        for (std::uint32_t offset = 0; offset < image.size; ++offset) {
            const std::uint32_t address = image.address + offset;
            const auto covering = std::ranges::find_if(read_back_, [&](const region_bytes& region) {
                return address >= region.address && address - region.address < region.size;
            });
            if (covering == read_back_.end())
                return at("an image byte not read back before the flag", steps, address);
            if (covering->data[address - covering->address] != image.data[offset])
                return at("an image byte read back against another value", steps, address);
        }
        return std::nullopt;
    }

    const write_request& request_;
    std::optional<int> flag_setting_;
    struct wanted_region {
        int alt_setting;
        region_bytes region;
        std::vector<bool> written;
    };
    std::vector<wanted_region> wanted_;
    std::set<int> mass_erased_;
    std::set<page_key> erased_;
    bool flag_erase_checked_ = false;
    std::vector<region_bytes> read_back_;  // image read-backs before the flag
    std::set<page_key> written_pages_;
    std::set<std::uint32_t> listed_;  // starts of the pages to rewrite
    bool flag_written_ = false;
};

}  // namespace

std::optional<std::string> broken_plan_invariant(const write_request& request, const planned_download& planned)
{
    // A refusal owes no bytes, so the checker, which would report them as never written, is not
    // run; the plan only has to be empty.
    if (planned.refusal)
        return planned.plan.steps.empty() ? std::nullopt
                                          : std::optional<std::string>("a refused request with steps to send");
    return plan_checker(request).check(planned.plan);
}

std::string describe_request(const write_request& request)
{
    char line[200];
    std::string text;
    // Each line is formatted on its own, so the 200 characters bound a single piece and the text
    // can grow with the number of pages, segments and regions.
    std::snprintf(line, sizeof line, "%s%s%s%s%s transfer %u\n", request.raw_image ? "raw" : "container",
                  request.force ? " force" : "", request.reverse_erase ? " reverse-erase" : "",
                  request.verify ? " verify" : "", request.mass_erased_setting ? " mass-erase" : "",
                  request.transfer_size);
    text += line;
    if (request.rewritten_pages) {
        text += "rewritten pages:";
        for (const layout_page& page : *request.rewritten_pages) {
            std::snprintf(line, sizeof line, " 0x%08x-0x%08x", page.first, page.last);
            text += line;
        }
        text += "\n";
    }
    for (const image_request& image : request.images) {
        std::snprintf(line, sizeof line, "setting %d%s\n", image.alt_setting, image.layout ? "" : " (missing)");
        text += line;
        if (image.layout != nullptr)
            for (const memory_segment& segment : *image.layout) {
                std::snprintf(line, sizeof line, "  segment 0x%08x-0x%08x pages %u access %u\n", segment.start,
                              segment.end, segment.page_size, segment.access);
                text += line;
            }
        for (const region_bytes& region : image.regions) {
            std::snprintf(line, sizeof line, "  region 0x%08x size %u\n", region.address, region.size);
            text += line;
        }
    }
    return text;
}
