#pragma once

#include "captured_streams.h"
#include "diagnostics.h"
#include "firmware_file.h"
#include "scratch_folder.h"

#include <cstdint>
#include <string>
#include <vector>

using bytes = std::vector<std::uint8_t>;

bytes text_bytes(const std::string& text);

// Data followed by a DFU suffix whose checksum comes from zlib's CRC-32 (the suffix
// checksum is its bitwise inverse), so the loader is checked against an independent
// implementation.
bytes with_suffix(bytes data, std::uint16_t vendor, std::uint16_t product, std::uint16_t dfu_version = 0x0100,
                  std::uint8_t length = 16);

// count bytes of a pattern that does not repeat every 256 bytes.
bytes pattern(std::size_t count);

// A file in a scratch folder of its own, removed again with the object.
class temporary_file {
public:
    explicit temporary_file(const bytes& content) : path_(folder_.write("image.bin", content)) {}
    const std::string& path() const { return path_; }

private:
    scratch_folder folder_;
    std::string path_;
};

// What a call of an engine function that may end the run left behind.
struct outcome {
    int status = 0;  // the status of the fatal error, 0 when there was none
    std::string out;
    std::string err;
};

// Runs the call with both output streams captured and the verbose level given.
template <typename Call>
outcome capture(Call&& call, int verbosity = 0)
{
    outcome result;
    const int saved_level = vornix::this_process().verbose_level;
    vornix::this_process().verbose_level = verbosity;
    {
        captured_streams streams;
        try {
            call();
        } catch (const vornix::engine_exit& exit) {
            result.status = exit.status;
        }
        result.out = streams.out();
        result.err = streams.err();
    }
    vornix::this_process().verbose_level = saved_level;
    return result;
}

outcome load(vornix::dfu_file& file, vornix::suffix_rule suffix = vornix::SUFFIX_OPTIONAL,
             vornix::prefix_rule prefix = vornix::PREFIX_OPTIONAL, int verbosity = 0);

// Loads the content from a temporary file.
outcome load_content(vornix::dfu_file& file, const bytes& content, vornix::suffix_rule suffix = vornix::SUFFIX_OPTIONAL,
                     vornix::prefix_rule prefix = vornix::PREFIX_OPTIONAL, int verbosity = 0);
