#include "dfuse_container_download.h"

#include "diagnostics.h"
#include "dfuse_commands.h"
#include "dfuse_container.h"
#include "dfuse_element.h"
#include "dfuse_verify.h"
#include "download_check.h"
#include "memory_layout.h"
#include "open_device.h"
#include "output.h"

#include <algorithm>

namespace vornix {

namespace {

// The record of the image's alternate setting, given the selected record's handle and
// selected on the device; nullptr when the device has no such setting.
dfu_interface* switch_to_alternate_setting(std::span<dfu_interface> chain, std::uint8_t alternate_setting)
{
    const auto found = std::ranges::find(chain, alternate_setting, &dfu_interface::alt_setting);
    if (found == chain.end())
        return nullptr;
    found->handle = chain.front().handle;
    select_alternate_setting(*found);
    return &*found;
}

// Erases the page at the start of an element, unless this run has already programmed
// that page (an image before wrote into it).
void pre_erase_page(run_context& run, const dfu_interface& record, const dfuse_element& element)
{
    const memory_segment* segment = memory_layout_find(record.memory_layout, element.address);
    if (segment != nullptr) {
        const layout_page page = layout_page_of(*segment, element.address);
        if (run.programmed.touch(record.alt_setting, page.first, page.last))
            return;
    }
    dfuse_command(run, record, element.address, dfuse_special_command::erase_page);
}

// Erases the page at the start of each element, the last element first in reverse
// order. After a mass erase there is nothing left to erase.
void pre_erase(run_context& run, const dfu_interface& record, const std::vector<dfuse_element>& elements)
{
    if (run.target.mass_erase)
        return;
    if (run.target.reverse_erase) {
        for (auto element = elements.rbegin(); element != elements.rend(); ++element)
            pre_erase_page(run, record, *element);
    } else {
        for (const dfuse_element& element : elements)
            pre_erase_page(run, record, element);
    }
}

operation_result verify_image(run_context& run, const dfu_interface& record, int transfer_size,
                              const std::vector<dfuse_element>& elements)
{
    std::vector<written_region> regions;
    for (const dfuse_element& element : elements)
        regions.push_back({element.address, element.size, element.data});
    const verification checked = dfuse_verify_regions(run, record, regions, transfer_size);
    if (checked.outcome == verify_outcome::differs)
        return verification_failed(checked.first_difference);
    return operation_result::success();
}

}  // namespace

operation_result dfuse_write_container(run_context& run, std::span<dfu_interface> chain, int transfer_size,
                                       const std::vector<dfuse_image>& images)
{
    for (const dfuse_image& image : images) {
        const dfu_interface* record = switch_to_alternate_setting(chain, image.alternate_setting);
        if (record == nullptr) {
            report_warning("No alternate setting %d (skipping elements)", image.alternate_setting);
            continue;
        }
        pre_erase(run, *record, image.elements);
        for (const dfuse_element& element : image.elements) {
            operation_result result =
                dfuse_write_element(run, *record, element.address, element.size, element.data, transfer_size);
            if (!result.ok())
                return result;
        }
        if (run.target.verify) {
            operation_result result = verify_image(run, *record, transfer_size, image.elements);
            if (!result.ok())
                return result;
        }
    }
    out_printf("Done parsing DfuSe file\n");
    return operation_result::success();
}

}  // namespace vornix
