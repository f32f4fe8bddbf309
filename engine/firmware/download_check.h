#pragma once

#include "memory_layout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornix {

// One region a download programs: size bytes from address.
struct programmed_range {
    std::uint32_t address;
    std::uint32_t size;
};

// What a download programs into the memory of one alternate setting.
struct layout_writes {
    int alt_setting;
    const memory_segments* layout;
    std::vector<programmed_range> ranges;
    bool mass_erased = false;  // a mass erase has cleared this memory before the writes
};

// A whole download as it will be carried out, known before the first erase.
struct download_request {
    std::vector<layout_writes> targets;
    // The success flag's address; the reverse order erases its page before each region.
    std::uint32_t flag_address = 0;
    // The memory the flag is written into after every range, when one is.
    std::optional<int> flag_setting;
    bool force = false;
    bool mass_erase = false;  // asked for; it clears only the targets marked mass_erased
    bool reverse_erase = false;
    bool verify = false;  // every byte written, the flag's too, is read back
};

// The layout page that holds address, counted from the start of its segment: [first, last].
struct layout_page {
    std::uint32_t first;
    std::uint32_t last;
};
layout_page layout_page_of(const memory_segment& segment, std::uint32_t address);

// The first address of the size bytes from address that lies outside every segment
// having all of the access bits, or nothing when there is none.
std::optional<std::uint32_t> first_address_without(const memory_segments& layout, std::uint32_t address,
                                                   std::uint32_t size, std::uint32_t access);

// Why the download may not start, naming the addresses, or nothing when every byte it
// programs can be erased and written, no byte is programmed twice, and the success
// flag's page can be erased and written apart from the image, and, with verify, every
// byte written can be read back. With force the layout's access bits are not looked at
// for the ranges.
std::optional<std::string> check_download_request(const download_request& request);

}  // namespace vornix
