#pragma once

// A DfuSe download as a value: every erase and every block it will send, in order, with
// the lines and progress reports between them. It is made and checked whole before the
// device is asked to change anything, so a request that cannot be carried out is refused
// before the first erase, and the order can be checked on its own.

#include "download_check.h"
#include "engine.h"
#include "memory_layout.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vornix {

// The page that holds the success flag, and the flag's four bytes (0xDEADBEEF).
inline constexpr std::uint32_t flag_page_address = 0x0807C000;
inline constexpr unsigned char success_flag[] = {0xEF, 0xBE, 0xAD, 0xDE};

// size bytes of data for address.
struct region_bytes {
    std::uint32_t address;
    std::uint32_t size;
    const unsigned char* data;
};

// What one image of the download writes into the memory of one alternate setting.
struct image_request {
    int alt_setting;
    const memory_segments* layout;  // nullptr: the device has no such setting
    std::vector<region_bytes> regions;  // in file order
};

struct write_request {
    std::vector<image_request> images;
    // One image, a raw one, at the target string's address.
    bool raw_image = false;
    // MASS_ERASE is sent first, to the setting selected then; it clears only that memory.
    std::optional<int> mass_erased_setting;
    bool force = false;
    bool reverse_erase = false;
    bool verify = false;
    std::uint32_t transfer_size = 2048;
    // Only these layout pages of the raw image are erased and programmed (ascending; may
    // be empty), the flag page erased once; with verify, every page the image touches is
    // then read back whole, as a full update leaves it. Without a list, the whole image is
    // written.
    std::optional<std::vector<layout_page>> rewritten_pages;
    // A restore of a whole-flash backup: the raw image's regions are the memory below and
    // above the flag page, contiguous in one buffer, each written back as it was and read
    // back. The flag page is erased first and programmed only with the success flag, and
    // only when restored_flag says the backup held it.
    bool restore = false;
    bool restored_flag = false;
};

// What a step costs the part, from which the bar gives it its share of the run: the kind
// of its work, the control requests it makes and the bytes it erases, programs or reads.
enum class work_kind { none, erase, program, read, mass_erase };

struct step_cost {
    work_kind kind = work_kind::none;
    std::uint32_t requests = 0;
    std::uint64_t bytes = 0;
};

// The wait the engine grants a mass erase whose part asks for far less (100 ms) than a
// whole-chip erase takes.
inline constexpr std::uint32_t mass_erase_wait_ms = 35000;

// How long each kind of work takes, before a part has said (its poll timeouts, as they
// arrive, take the place of the figures of the work they measure): typical figures of
// the flash of this family and of a full-speed bus.
struct work_rates {
    double erase_us_per_byte = 15;    // a 2 KiB page in about 30 ms, a 128 KiB sector in 2 s
    double program_us_per_byte = 26;  // 52 us a half-word
    double read_us_per_byte = 2;      // control transfers at full speed
    double request_us = 1000;         // one request's round trip, a frame of the bus
    double mass_erase_us = mass_erase_wait_ms * 1000.0;
};

// The time a step is expected to take, in microseconds.
double expected_us(const step_cost& cost, const work_rates& rates = {});

// A read of bytes in blocks of transfer_size: its address, its blocks and the return to
// idle.
step_cost read_cost(std::uint64_t bytes, std::uint32_t transfer_size);

// The share of the bar of such a read made before work of the given expected time.
double read_share(std::uint64_t bytes, std::uint32_t transfer_size, double work);

enum class plan_action {
    say,             // text on standard output
    warn,            // text on standard error
    report,          // progress report (text, done, total), drawn at verbosity 0 only
    report_always,   // the same at every verbosity
    report_to_hook,  // straight to the embedding program after a pause (text, done of 100)
    select_setting,  // alt_setting is the memory of the steps that follow
    mass_erase,
    erase_page,      // ERASE_PAGE at address
    check_erased_flag,  // read the flag word back; still the flag fails the run
    download_block,  // SET_ADDRESS to address, then size bytes of data as one block
    verify_image,    // read regions back and compare; a difference fails the run
    verify_flag,     // the same for the success flag
};

struct plan_step {
    plan_action action = plan_action::say;
    int alt_setting = 0;
    std::uint32_t address = 0;
    std::uint32_t size = 0;
    const unsigned char* data = nullptr;
    std::string text;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    std::vector<region_bytes> regions;
    // For reports and read-backs: the stage, and the fraction of the whole plan's
    // expected time spent before and after the step (equal for a report, which does no
    // work).
    engine_stage stage = engine_stage::other;
    double overall_before = 0;
    double overall_after = 0;
    step_cost cost;
};

struct download_plan {
    std::vector<plan_step> steps;
    double work = 0;  // the expected time of every step, in microseconds: the sum the overall fractions are taken of
    // Bytes that steps point to and no file holds (the erased ends of pages read back).
    std::shared_ptr<const std::vector<unsigned char>> held_bytes;
};

// What a changed-only download compares: the raw image, or for a restore the whole span
// of its regions, flag page included.
region_bytes compared_region(const write_request& request);

// The layout pages that a changed-only download may rewrite, of those the compared region
// touches: all of them, but a restore's flag page, which only the flag is written into.
std::vector<layout_page> rewritable_pages(const write_request& request, std::vector<layout_page> touched);

// Rescales every step's overall fractions from [0, 1] into [from, to], so that several
// plans and reads can share one bar that never goes back.
void place_within(download_plan& plan, double from, double to);

// The plan, or why the request may not start (nothing is then sent).
struct planned_download {
    std::optional<std::string> refusal;
    download_plan plan;
};

planned_download plan_writes(const write_request& request);

// The alternate setting whose memory takes the success flag after every image: a raw
// image's, or the first memory a container writes whose layout holds the flag's page.
// Nothing for a container that writes no such memory.
std::optional<int> success_flag_setting(const write_request& request);

}  // namespace vornix
