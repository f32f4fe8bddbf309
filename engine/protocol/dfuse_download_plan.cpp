#include "dfuse_download_plan.h"

#include "diagnostics.h"
#include "dfuse_element.h"
#include "dfuse_target.h"
#include "download_check.h"

#include <algorithm>

namespace vornix {

namespace {

layout_writes& writes_for(download_request& request, const dfu_interface& record)
{
    const auto known =
        std::ranges::find(request.targets, static_cast<int>(record.alt_setting), &layout_writes::alt_setting);
    if (known != request.targets.end())
        return *known;
    return request.targets.emplace_back(layout_writes{record.alt_setting, &record.memory_layout, {}});
}

}  // namespace

std::uint32_t raw_image_size(const dfu_file& file)
{
    return static_cast<std::uint32_t>(file.total_size - file.suffix_length - file.prefix_length);
}

download_plan plan_download(const run_context& run, std::span<dfu_interface> chain, const dfu_file& file)
{
    download_plan plan;
    download_request request;
    request.flag_address = flag_page_address;
    request.force = run.target.force != 0;
    request.mass_erase = run.target.mass_erase != 0;
    request.reverse_erase = run.target.reverse_erase != 0;

    if (run.target.address_present) {
        if (file.bcdDFU == dfuse_file_version)
            fatal_error(status_usage, "This is a DfuSe file, not meant for raw download");
        writes_for(request, chain.front()).ranges.push_back({run.target.address, raw_image_size(file)});
        request.writes_success_flag = true;
    } else {
        if (file.bcdDFU != dfuse_file_version) {
            report_error("Only DfuSe file version 1.1a is supported");
            fatal_error(status_usage, "(for raw binary download, use the --dfuse-address option)");
        }
        plan.images = dfuse_read_container(file);
        for (const dfuse_image& image : plan.images) {
            const auto record = std::ranges::find(chain, image.alternate_setting, &dfu_interface::alt_setting);
            if (record == chain.end())
                continue;
            layout_writes& writes = writes_for(request, *record);
            for (const dfuse_element& element : image.elements)
                writes.ranges.push_back({element.address, element.size});
        }
    }
    if (auto refusal = check_download_request(request))
        fatal_error(status_usage, "%s", refusal->c_str());
    return plan;
}

}  // namespace vornix
