#pragma once

#include "memory_layout.h"
#include "staged_file.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vornix {

// Where the instrument's flash begins: its application area, then the flag page and the
// settings pages above it.
inline constexpr std::uint32_t flash_start = 0x08000000;

struct flash_extent {
    std::uint32_t address;
    std::uint32_t size;
};

// The flash a backup holds: the layout's segments from the one that holds flash_start
// on, as long as each begins where the one before ended. Nothing when no segment holds
// flash_start or one of them cannot be read.
std::optional<flash_extent> whole_flash(const memory_segments& layout);

// The file that --backup names: the flash as it was before the run changed it. It is
// created beside its name before the device is read, and takes the name only once every
// byte is on the storage, so an erase never starts before the copy is safe and a copy
// cut short never stands under the name. A file that holds the name already is kept.
class backup_file {
public:
    // Creates the staged file at once; a name that is taken, or a folder that cannot be
    // written, ends the run (status 73) before anything is asked of the device.
    explicit backup_file(const char* path);

    // Writes, syncs and publishes the bytes; any failure ends the run (status 73).
    void save(std::span<const unsigned char> flash);

    // Says why no backup was written, and leaves no file.
    void not_needed(const char* reason);

private:
    [[noreturn]] void cannot_write();

    std::string path_;
    staged_file file_;
};

}  // namespace vornix
