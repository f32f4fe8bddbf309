#include "backup_file.h"

#include "diagnostics.h"
#include "file_access.h"

#include <algorithm>
#include <cerrno>
#include <climits>

namespace vornix {

std::optional<flash_extent> whole_flash(const memory_segments& layout)
{
    const memory_segment* segment = memory_layout_find(layout, flash_start);
    if (segment == nullptr)
        return std::nullopt;
    std::uint64_t end = flash_start;
    while (segment != nullptr) {
        if (!(segment->access & SEGMENT_READABLE))
            return std::nullopt;
        end = std::uint64_t{segment->end} + 1;
        segment = end > UINT32_MAX ? nullptr : memory_layout_find(layout, static_cast<std::uint32_t>(end));
    }
    return flash_extent{flash_start, static_cast<std::uint32_t>(end - flash_start)};
}

backup_file::backup_file(const char* path) : path_(path)
{
    if (!file_.create(path)) {
        const failure_kind_scope creating(engine_failure_kind::file);
        fatal_system_error(status_cannot_create, "Cannot open file %s for writing", path);
    }
}

void backup_file::save(std::span<const unsigned char> flash)
{
    for (std::size_t written = 0; written < flash.size();) {
        const std::size_t count = std::min<std::size_t>(flash.size() - written, INT_MAX);
        const long long result = write_bytes(file_.descriptor(), flash.data() + written, count);
        if (result <= 0) {
            if (result == 0)
                errno = ENOSPC;
            cannot_write();
        }
        written += static_cast<std::size_t>(result);
    }
    if (sync_file(file_.descriptor()) != 0 || !file_.close() || !file_.publish())
        cannot_write();
    out_printf("Backup of %u bytes written to %s\n", static_cast<unsigned>(flash.size()), path_.c_str());
}

void backup_file::not_needed(const char* reason)
{
    out_printf("No backup needed: %s; %s is not written\n", reason, path_.c_str());
}

void backup_file::cannot_write()
{
    const failure_kind_scope creating(engine_failure_kind::file);
    fatal_system_error(status_cannot_create, "Cannot write the backup %s, so nothing is erased", path_.c_str());
}

}  // namespace vornix
