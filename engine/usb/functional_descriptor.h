#pragma once

#include "dfu_interface.h"

#include <array>
#include <cstddef>

namespace vornix {

inline constexpr unsigned char functional_descriptor_type = 0x21;
inline constexpr std::size_t functional_descriptor_size = 9;

// The functional descriptor in its wire form, as found or requested.
using functional_descriptor_bytes = std::array<unsigned char, functional_descriptor_size>;

// Looks for the functional descriptor in a list of descriptors (a configuration's or
// an interface's extra bytes) and copies at most its first 9 bytes. A zero length
// byte ends the search with a report on standard error.
bool find_functional_descriptor(const unsigned char* list, int length, functional_descriptor_bytes& bytes);

// Decodes the wire form. The short forms of older devices are repaired, with
// messages on standard output: 7 bytes lack the version (1.0 then), anything else
// below 9 bytes leaves version and transfer size unknown.
dfu_functional_descriptor decode_functional_descriptor(const functional_descriptor_bytes& bytes);

}  // namespace vornix
