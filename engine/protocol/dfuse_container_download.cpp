#include "dfuse_container_download.h"

#include "diagnostics.h"
#include "dfuse_commands.h"
#include "dfuse_container.h"
#include "dfuse_element.h"
#include "dfuse_target.h"
#include "dfuse_verify.h"
#include "download_check.h"
#include "memory_layout.h"
#include "output.h"
#include "programmed_ranges.h"

#include <algorithm>

#include <libusb.h>

namespace {

// The record of the image's alternate setting, given the selected record's handle and
// selected on the device; nullptr when the device has no such setting.
dfu_interface* select_alternate_setting(std::span<dfu_interface> chain, std::uint8_t alternate_setting)
{
    const auto found = std::ranges::find(chain, alternate_setting, &dfu_interface::alt_setting);
    if (found == chain.end())
        return nullptr;
    found->handle = chain.front().handle;
    out_printf("Setting Alternate Interface #%d ...\n", found->alt_setting);
    const int result = libusb_set_interface_alt_setting(found->handle, found->interface_number, found->alt_setting);
    if (result < 0)
        fatal_error(status_io_error, "Cannot set alternate interface: %s", libusb_error_name(result));
    return &*found;
}

// Erases the page at the start of an element, unless this run has already programmed
// that page (an image before wrote into it).
void pre_erase_page(const dfu_interface& record, const dfuse_element& element)
{
    const memory_segment* segment = memory_layout_find(record.memory_layout, element.address);
    if (segment != nullptr) {
        const layout_page page = layout_page_of(*segment, element.address);
        if (programmed_in_run(record.alt_setting, page.first, page.last))
            return;
    }
    dfuse_command(record, element.address, ERASE_PAGE);
}

// Erases the page at the start of each element, the last element first in reverse
// order. After a mass erase there is nothing left to erase.
void pre_erase(const dfu_interface& record, const std::vector<dfuse_element>& elements)
{
    if (dfuse_options.mass_erase)
        return;
    if (dfuse_options.reverse_erase) {
        for (auto element = elements.rbegin(); element != elements.rend(); ++element)
            pre_erase_page(record, *element);
    } else {
        for (const dfuse_element& element : elements)
            pre_erase_page(record, element);
    }
}

void verify_image(const dfu_interface& record, int transfer_size, const std::vector<dfuse_element>& elements)
{
    std::vector<written_region> regions;
    for (const dfuse_element& element : elements)
        regions.push_back({element.address, element.size, element.data});
    const verification checked = dfuse_verify_regions(record, regions, transfer_size);
    if (checked.outcome == verify_outcome::differs)
        fatal_error(status_io_error, "Verification failed at 0x%08x", checked.first_difference);
}

}  // namespace

int dfuse_write_container(std::span<dfu_interface> chain, int transfer_size, const std::vector<dfuse_image>& images)
{
    for (const dfuse_image& image : images) {
        const dfu_interface* record = select_alternate_setting(chain, image.alternate_setting);
        if (record == nullptr) {
            report_error("No alternate setting %d (skipping elements)", image.alternate_setting);
            continue;
        }
        pre_erase(*record, image.elements);
        for (const dfuse_element& element : image.elements) {
            const int result = dfuse_write_element(*record, element.address, element.size, element.data, transfer_size);
            if (result != 0)
                return result;
        }
        if (dfuse_options.verify)
            verify_image(*record, transfer_size, image.elements);
    }
    out_printf("Done parsing DfuSe file\n");
    return 0;
}
