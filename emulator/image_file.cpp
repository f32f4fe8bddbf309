/*
 * Loads a whole file as raw bytes and throws description_error when it cannot be opened or is too
 * big.
 */
#include "image_file.h"

#include <fstream>
#include <iterator>

#include "option_list.h"

namespace emulator {

std::vector<uint8_t> read_image_file(const std::string& path, size_t most)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw description_error("cannot read image file " + path);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file of exactly `most` bytes still fits.
    if (bytes.size() > most)
        throw description_error("image file " + path + " is larger than the device's memory");
    return bytes;
}

}  // namespace emulator
