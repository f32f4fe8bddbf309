#include "dfuse_container_download.h"

#include "diagnostics.h"
#include "dfuse_commands.h"
#include "dfuse_container.h"
#include "dfuse_element.h"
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

// Erases the page at the start of each element, the last element first in reverse
// order.
void pre_erase(run_context& run, const dfu_interface& record, const std::vector<dfuse_element>& elements)
{
    if (run.target.reverse_erase) {
        for (auto element = elements.rbegin(); element != elements.rend(); ++element)
            dfuse_command(run, record, element->address, dfuse_special_command::erase_page);
    } else {
        for (const dfuse_element& element : elements)
            dfuse_command(run, record, element.address, dfuse_special_command::erase_page);
    }
}

}  // namespace

operation_result dfuse_write_container(run_context& run, std::span<dfu_interface> chain, int transfer_size,
                                       const dfu_file& file)
{
    for (const dfuse_image& image : dfuse_read_container(file)) {
        const dfu_interface* record = switch_to_alternate_setting(chain, image.alternate_setting);
        if (record == nullptr) {
            report_error("No alternate setting %d (skipping elements)", image.alternate_setting);
            continue;
        }
        pre_erase(run, *record, image.elements);
        for (const dfuse_element& element : image.elements) {
            operation_result result =
                dfuse_write_element(run, *record, element.address, element.size, element.data, transfer_size);
            if (!result.ok())
                return result;
        }
    }
    out_printf("Done parsing DfuSe file\n");
    return operation_result::success();
}

}  // namespace vornix
