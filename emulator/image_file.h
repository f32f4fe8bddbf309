#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emulator {

// The bytes of a file that a description names with image=; description_error when it
// cannot be read or holds more than `most` bytes.
std::vector<uint8_t> read_image_file(const std::string& path, size_t most);

}  // namespace emulator
