#include "download_plan.h"

#include "output.h"
#include "page_comparison.h"
#include "plan_builder.h"

#include <algorithm>
#include <iterator>

namespace vornix {

namespace {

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

// The backup's pages go back first, read back whole, and the flag last, so that a
// restore that stops part-way leaves no flag.
void plan_restore(plan_builder& plan, const write_request& request)
{
    const image_request& image = request.images.front();
    const region_bytes whole = compared_region(request);
    plan.select(image);
    plan.say(format_text("Restoring the backup to 0x%08x-0x%08x\n", whole.address, whole.address + (whole.size - 1)));
    std::vector<layout_page> pages;
    if (request.rewritten_pages)
        pages = *request.rewritten_pages;
    else if (const auto touched = pages_touched(*image.layout, whole))
        pages = rewritable_pages(request, *touched);
    plan.write_pages(whole, pages, request.transfer_size);
    plan.say("Backup written back\n");
    plan.verify(with_bytes(image.regions), plan_action::verify_image);
    if (request.restored_flag)
        plan_flag(plan, request, flag_page::erased_first);
    else
        plan.say("The backup holds no success flag, so none is written\n");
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

double read_share(std::uint64_t bytes, std::uint32_t transfer_size, double work)
{
    const double reading = expected_us(read_cost(bytes, transfer_size));
    return reading / (reading + work);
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

region_bytes compared_region(const write_request& request)
{
    const std::vector<region_bytes>& regions = request.images.front().regions;
    if (!request.restore)
        return regions.front();
    const region_bytes& last = regions.back();
    return {regions.front().address, last.address + last.size - regions.front().address, regions.front().data};
}

std::vector<layout_page> rewritable_pages(const write_request& request, std::vector<layout_page> touched)
{
    if (request.restore)
        std::erase_if(touched, [](const layout_page& page) {
            return page.first <= flag_page_address && flag_page_address <= page.last;
        });
    return touched;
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
    if (request.restore)
        plan_restore(plan, request);
    else if (request.raw_image)
        plan_raw_image(plan, request);
    else
        plan_container(plan, request);
    planned.plan = plan.take();
    return planned;
}

}  // namespace vornix
