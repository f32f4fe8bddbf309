#pragma once

#include "download_plan.h"
#include "memory_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vornix {

// Erasing and programming go by this unit whatever page size the layout reports.
inline constexpr std::uint32_t page_unit = 2048;
// No page starts at this address, so it stands for none erased yet.
inline constexpr std::uint32_t no_page_erased = 1;
// A special command or a block: its DNLOAD, then a poll while the part works and the
// one that finds it done.
inline constexpr std::uint32_t command_requests = 3;

// What the plan knows of one memory as it goes: the page erased last and the regions
// programmed, whose pages are never erased again.
struct memory_state {
    std::uint32_t last_erased_page = no_page_erased;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> programmed;  // first, last

    bool programmed_within(std::uint32_t first, std::uint32_t last) const
    {
        return std::ranges::any_of(programmed,
                                   [&](const auto& one) { return one.first <= last && one.second >= first; });
    }
};

// One region cut into 2048-byte units: page k (from 0) starts at address + k x 2048.
struct unit_region {
    std::uint32_t address;
    std::uint32_t size;
    std::uint32_t pages;

    std::uint32_t page_address(std::uint32_t index) const { return address + index * page_unit; }
    std::uint32_t page_length(std::uint32_t index) const
    {
        return index + 1 < pages ? page_unit : size - index * page_unit;
    }
};

// Builds a download's plan step by step: what each step sends, and what the plan knows
// of each memory as it goes.
class plan_builder {
public:
    explicit plan_builder(const write_request& request) : request_(request) {}

    // The overall fractions, from the expected time of every step, so that the bar moves
    // at a steady pace across the stages.
    download_plan take();

    // The steps that follow belong to this stage rather than their own, until cleared.
    void set_stage(std::optional<engine_stage> stage) { stage_ = stage; }

    void say(std::string line) { add(plan_action::say).text = std::move(line); }
    void warn(std::string line) { add(plan_action::warn).text = std::move(line); }
    void report(std::string label, std::uint64_t done, std::uint64_t total, engine_stage stage, bool always = false);
    void report_to_hook(std::string line, std::uint64_t done);

    void select(const image_request& image);

    // Selecting the setting the device has selected already would only cost a request.
    void select_on_device(const image_request& image);

    // The memory that the mass erase clears, which the device selected at the start.
    void select_mass_erased_on_device();

    void mass_erase();

    // The flag page before anything of the images, unless a mass erase has cleared it
    // already (and may have left it unerasable).
    void clear_flag_page();

    // The flag page goes before anything of the image, so that a run that stops
    // part-way leaves no flag over a partial image.
    void erase_flag_page();

    // Erases the region's pages in the run's order and programs it chunk by chunk, each
    // chunk after its own SET_ADDRESS. In reverse order the flag page goes first.
    void write_region(const region_bytes& region, std::uint32_t transfer_size, bool flag_page_first);

    // Programs the region into pages that this run erased and has not written since.
    void program_erased(const region_bytes& region, std::uint32_t transfer_size);

    // Erases and programs only the listed layout pages of the image, each clipped to the
    // image. The flag page is erased first in either order, even when no page is listed,
    // so that an update that stops part-way leaves no flag; a mass erase has cleared it
    // already, and may have left it unerasable. Reports are numbered by the
    // 2048-byte units of the whole image, as a full update numbers them.
    void write_pages(const region_bytes& image, const std::vector<layout_page>& pages, std::uint32_t transfer_size);

    // What a read-back of every page the image touches must find: the image, 0xFF in the
    // pages' bytes around it; the image alone when a page cannot be named.
    std::vector<region_bytes> pages_as_a_full_update_leaves(const image_request& image);

    // Erases the page at the start of each region, the last region first in reverse
    // order, unless this run has programmed that page.
    void pre_erase(const std::vector<region_bytes>& regions);

    void verify(std::vector<region_bytes> regions, plan_action action);

private:
    static double fraction(double part, double whole);
    plan_step& add(plan_action action, engine_stage stage = engine_stage::other, step_cost cost = {});
    void erase(std::uint32_t address, const layout_page& page);
    void check_flag_erase();
    const memory_segment* erasable_segment(std::uint32_t address) const;
    bool may_erase(std::uint32_t address) const { return !mass_erased_ && erasable_segment(address) != nullptr; }
    layout_page page_of(std::uint32_t address) const;
    bool programmed_page_of(std::uint32_t address) const;
    std::uint64_t next_segment_after(std::uint64_t address) const;
    void erase_unit(std::uint32_t unit_address, std::uint32_t unit_length, bool top_down);
    void program(const unit_region& area, const unsigned char* data, std::uint32_t transfer_size);
    void add_download_block(std::uint32_t address, std::uint32_t size, const unsigned char* data);

    const write_request& request_;
    download_plan plan_;
    std::optional<engine_stage> stage_;
    std::map<int, memory_state> memories_;
    memory_state* memory_ = nullptr;
    const memory_segments* layout_ = nullptr;
    int alt_setting_ = 0;
    std::optional<int> on_device_;  // the setting the plan has selected on the device
    bool mass_erased_ = false;
    bool flag_erase_checked_ = false;
};

}  // namespace vornix
