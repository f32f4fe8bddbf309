#include "dfuse_download_plan.h"

#include "backup_file.h"
#include "diagnostics.h"
#include "dfuse_container.h"

#include <algorithm>

namespace vornix {

std::uint32_t raw_image_size(const dfu_file& file)
{
    // A 10000-byte file with a 16-byte suffix and no prefix gives 9984; the data itself starts
    // prefix_length bytes in.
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

write_request restored_writes(std::span<const dfu_interface> interfaces, int transfer_size, const dfu_file& file)
{
    const dfu_interface& intf = interfaces.front();
    const std::optional<flash_extent> flash = whole_flash(intf.memory_layout);
    if (!flash)
        fatal_error(status_usage, "Cannot restore: alternate setting %d has no readable flash at 0x%08x",
                    intf.alt_setting, flash_start);
    const std::uint32_t size = raw_image_size(file);
    if (size != flash->size)
        fatal_error(status_usage,
                    "%s holds %u bytes, not a backup of this flash (%u bytes from 0x%08x): nothing is written",
                    file.path, static_cast<unsigned>(size), static_cast<unsigned>(flash->size), flash->address);
    const memory_segment* flag_segment = memory_layout_find(intf.memory_layout, flag_page_address);
    if (flag_segment == nullptr || flag_page_address >= flash->address + flash->size)
        fatal_error(status_usage, "Cannot restore: the flash from 0x%08x holds no success flag page at 0x%08x",
                    flash->address, flag_page_address);

    const unsigned char* data = file.data.get() + file.prefix_length;
    const layout_page flag_page = layout_page_of(*flag_segment, flag_page_address);
    const std::uint32_t above = flag_page.last + 1;
    const std::span<const unsigned char> flag_bytes(data + (flag_page.first - flash->address),
                                                    flag_page.last - flag_page.first + 1);
    const std::span<const unsigned char> flag_word = flag_bytes.subspan(flag_page_address - flag_page.first, 4);

    write_request request;
    request.raw_image = true;
    request.restore = true;
    request.reverse_erase = true;
    request.verify = true;
    request.transfer_size = static_cast<std::uint32_t>(transfer_size);
    request.restored_flag = std::ranges::equal(flag_word, std::span(success_flag));
    // The flag page holds nothing but the flag, which is written apart from everything
    // else; any other bytes there are not the instrument's to keep.
    const auto written = std::ranges::count_if(flag_bytes, [](unsigned char byte) { return byte != 0xFF; });
    const auto other_bytes = written - (request.restored_flag ? std::ssize(success_flag) : 0);
    if (other_bytes != 0)
        report_warning("The backup's flag page 0x%08x-0x%08x holds %u bytes besides the success flag; they are not "
                       "written back",
                       flag_page.first, flag_page.last, static_cast<unsigned>(other_bytes));
    request.images.push_back({intf.alt_setting, &intf.memory_layout,
                              {{flash->address, flag_page.first - flash->address, data},
                               {above, flash->address + flash->size - above, data + (above - flash->address)}}});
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
