#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace vornix {

// What the loader does when the file has, or lacks, a valid DFU suffix.
enum suffix_rule : int {
    SUFFIX_FORBIDDEN = 0,  // a valid suffix is fatal, none is silent
    SUFFIX_REQUIRED = 1,   // no valid suffix is fatal
    SUFFIX_OPTIONAL = 2,   // no valid suffix is a warning
};

// What the loader does when the file has, or lacks, a vendor prefix.
enum prefix_rule : int {
    PREFIX_FORBIDDEN = 0,
    PREFIX_REQUIRED = 1,
    PREFIX_OPTIONAL = 2,
};

enum firmware_prefix : std::uint32_t {
    PREFIX_NONE = 0,
    PREFIX_TI_STELLARIS = 1,
    PREFIX_NXP_LPC = 2,
};

inline constexpr int dfu_suffix_size = 16;
inline constexpr int ti_stellaris_prefix_size = 8;
inline constexpr int nxp_lpc_prefix_size = 16;
// Stands for any vendor or product, and is what a file without suffix reports.
inline constexpr std::uint16_t suffix_id_any = 0xFFFF;
// bcdDFU of a DfuSe container.
inline constexpr std::uint16_t dfuse_file_version = 0x011A;

struct malloc_deleter {
    void operator()(std::uint8_t* block) const { std::free(block); }
};
using firmware_buffer = std::unique_ptr<std::uint8_t[], malloc_deleter>;

// A firmware image in memory. Create it zeroed, set path, then load it. What a device
// receives is data[prefix_length .. total_size - suffix_length).
struct dfu_file {
    const char* path = nullptr;  // borrowed; "-" is standard input
    firmware_buffer data;
    std::int32_t total_size = 0;
    std::int32_t prefix_length = 0;
    std::int32_t suffix_length = 0;
    std::uint32_t prefix_address = 0;
    firmware_prefix prefix_kind = PREFIX_NONE;
    std::uint32_t dwCRC = 0;
    std::uint16_t bcdDFU = 0;
    std::uint16_t idVendor = 0;
    std::uint16_t idProduct = 0;
    std::uint16_t bcdDevice = 0;
};

// The suffix checksum: reflected CRC-32 with initial value 0xFFFFFFFF and no final
// inversion.
std::uint32_t dfu_file_crc(const std::uint8_t* data, std::size_t length);

// Reads the whole file (or standard input) into file.data and classifies its suffix
// and prefix. Every failure is fatal. Standard input is always read as SUFFIX_OPTIONAL.
void load_firmware_file(dfu_file& file, suffix_rule suffix, prefix_rule prefix);

// Writes the block to the file with one write call; anything short of all of it is fatal.
void write_block(int descriptor, const void* data, std::size_t count);

}  // namespace vornix
