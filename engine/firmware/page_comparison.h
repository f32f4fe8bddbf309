#pragma once

// Which pages of a raw image the memory already holds. A full update erases every layout
// page the image touches, so the bytes of those pages outside the image read back 0xFF.

#include "download_check.h"
#include "download_plan.h"
#include "memory_layout.h"

#include <optional>
#include <span>
#include <vector>

namespace vornix {

// The layout pages the image touches, ascending, or nothing when one of its bytes lies
// outside every readable and erasable page.
std::optional<std::vector<layout_page>> pages_touched(const memory_segments& layout, const region_bytes& image);

// The bytes of those pages after a full update: the image, 0xFF around it.
std::vector<unsigned char> bytes_after_full_update(const std::vector<layout_page>& pages, const region_bytes& image);

// The pages whose bytes in read (from the first page's start) differ from expected; a page
// that read does not reach differs.
std::vector<layout_page> pages_that_differ(const std::vector<layout_page>& pages,
                                           std::span<const unsigned char> expected,
                                           std::span<const unsigned char> read);

}  // namespace vornix
