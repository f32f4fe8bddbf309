#include "dfuse_download_plan.h"

#include "diagnostics.h"
#include "dfuse_container.h"

#include <algorithm>

namespace vornix {

std::uint32_t raw_image_size(const dfu_file& file)
{
    return static_cast<std::uint32_t>(file.total_size - file.suffix_length - file.prefix_length);
}

write_request requested_writes(const run_context& run, std::span<const dfu_interface> interfaces, int transfer_size,
                               const dfu_file& file)
{
    write_request request;
    request.force = run.target.force != 0;
    request.reverse_erase = run.target.reverse_erase;
    request.verify = run.target.verify || run.target.changed_only;
    request.transfer_size = static_cast<std::uint32_t>(transfer_size);
    if (run.target.mass_erase)
        request.mass_erased_setting = interfaces.front().alt_setting;

    if (run.target.address_present) {
        if (file.bcdDFU == dfuse_file_version)
            fatal_error(status_usage, "This is a DfuSe file, not meant for raw download");
        request.raw_image = true;
        request.images.push_back({interfaces.front().alt_setting, &interfaces.front().memory_layout,
                                  {{run.target.address, raw_image_size(file), file.data.get() + file.prefix_length}}});
    } else {
        if (file.bcdDFU != dfuse_file_version) {
            report_error("Only DfuSe file version 1.1a is supported");
            fatal_error(status_usage, "(for raw binary download, use the --dfuse-address option)");
        }
        std::vector<dfuse_image> images;
        {
            const failure_kind_scope refused_contents(engine_failure_kind::file);
            images = dfuse_read_container(file);
        }
        for (const dfuse_image& image : images) {
            const auto intf = std::ranges::find(interfaces, image.alternate_setting, &dfu_interface::alt_setting);
            image_request& wanted = request.images.emplace_back(
                image_request{image.alternate_setting, intf != interfaces.end() ? &intf->memory_layout : nullptr, {}});
            for (const dfuse_element& element : image.elements)
                wanted.regions.push_back({element.address, element.size, element.data});
        }
    }
    if (run.target.changed_only) {
        if (run.target.mass_erase)
            fatal_error(status_usage, "The changed-only modifier cannot be used with a mass erase");
        if (!run.target.address_present)
            fatal_error(status_usage, "The changed-only modifier needs a raw image at an address");
    }
    return request;
}

download_plan planned_or_refused(const write_request& request)
{
    planned_download planned = plan_writes(request);
    if (planned.refusal)
        fatal_error(status_usage, "%s", planned.refusal->c_str());
    return std::move(planned.plan);
}

}  // namespace vornix
