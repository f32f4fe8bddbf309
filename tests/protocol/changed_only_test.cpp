// The changed-only update through the engine's entry, over the instrument holding an
// image written before with its success flag: it erases and programs only the pages
// that differ, and updates in full when it cannot trust or read what the part holds.
// Whatever it rewrites, a run that succeeds leaves the flash a full update would.

#include "bench_fixture.h"
#include "container_file.h"
#include "engine.h"
#include "engine_entry.h"
#include "flash_model.h"
#include "test_files.h"
#include "update_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t page_size = 2048;

std::uint32_t page(std::uint32_t number)
{
    return flash_start + number * page_size;
}

// Nine pages, the last one holding 480 bytes; pages 3 and 4 are a gap of erased flash
// in the firmware, where a misread that answers erased bytes looks right.
flash_bytes image_with_a_gap()
{
    flash_bytes bytes = pattern(8 * page_size + 480);
    std::fill_n(bytes.begin() + 3 * page_size, 2 * page_size, 0xFF);
    return bytes;
}

const flash_bytes image = image_with_a_gap();

// The flash after a full update of the image over the older firmware.
flash_bytes image_with_its_flag()
{
    return flash_after(older_firmware(), {{flash_start, image}, {flag_address, success_flag_bytes}}, true);
}

void pages_1_2_and_5_changed(flash_bytes& flash)
{
    for (const std::uint32_t number : {1u, 2u, 5u})
        flash[number * page_size + 100] ^= 0xFF;
}

// The erased tail of the image's last page no longer erased.
void stale_bytes_after_the_image(flash_bytes& flash)
{
    std::fill_n(flash.begin() + image.size(), 16, 0x5A);
}

// The older firmware's code where the new one has the second page of its gap.
void code_in_the_gap(flash_bytes& flash)
{
    const flash_bytes older = older_firmware();
    std::copy_n(older.begin() + 4 * page_size, page_size, flash.begin() + 4 * page_size);
}

// A change in the upper half of a 2048-byte unit, a page of its own in a 1 KiB layout.
void upper_half_of_page_2_changed(flash_bytes& flash)
{
    flash[2 * page_size + 1024 + 100] ^= 0xFF;
}

void flag_page_erased(flash_bytes& flash)
{
    std::fill_n(flash.begin() + (flag_address - flash_start), page_size, 0xFF);
}

using page_count = std::pair<std::uint64_t, std::uint64_t>;  // pages, rewritten

struct changed_only_case {
    const char* name;
    const char* target;  // without an address: the image goes as a DfuSe container
    void (*changed_since)(flash_bytes& flash);  // nullptr: the part holds the image as written
    const char* device;  // added to the boot loader's description
    int status;
    const char* out;  // must appear on standard output
    const char* err;  // must appear on standard error; a failure's last line
    std::vector<std::uint32_t> erases;  // page addresses in the order sent; none: the flash stays as it was
    std::vector<std::uint32_t> writes;  // block addresses in the order sent
    std::vector<page_count> counts;  // as the page count hook received them
};

void PrintTo(const changed_only_case& given, std::ostream* out)
{
    *out << given.name;
}

const std::vector<std::uint32_t> full_update_erases = {flag_address, page(8), page(7), page(6), page(5), page(4),
                                                       page(3),      page(2), page(1), page(0), flag_address};
const std::vector<std::uint32_t> full_update_writes = {page(0), page(1), page(2), page(3), page(4),
                                                       page(5), page(6), page(7), page(8), flag_address};

std::vector<std::uint32_t> joined(std::vector<std::uint32_t> first, const std::vector<std::uint32_t>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

std::vector<std::uint32_t> without_the_flag(std::vector<std::uint32_t> addresses)
{
    addresses.pop_back();
    return addresses;
}

// A part whose layout names 1 KiB pages while it erases 2048 bytes at a time.
const char* const erasing_2k_for_1k_pages = ",name=@Internal Flash  /0x08000000/512*01Kg";

// The full update over 1 KiB pages: each 2048-byte unit's pages from the top down.
std::vector<std::uint32_t> full_update_erases_of_1k_pages()
{
    std::vector<std::uint32_t> erases = {flag_address, page(8)};
    for (std::uint32_t number = 8; number >= 1; --number)
        erases.insert(erases.end(), {page(number - 1) + 1024, page(number - 1)});
    erases.push_back(flag_address);
    return erases;
}

bool changes_flash(const std::string& line)
{
    return line.rfind("erase ", 0) == 0 || line.rfind("mass-erase ", 0) == 0 || line.rfind("write ", 0) == 0;
}

bool holds_success_flag(const flash_bytes& flash)
{
    return std::equal(success_flag_bytes.begin(), success_flag_bytes.end(),
                      flash.begin() + (flag_address - flash_start));
}

void record_count(void* context, const engine_page_count& count)
{
    static_cast<std::vector<page_count>*>(context)->emplace_back(count.pages, count.rewritten);
}

class ChangedOnly : public emulated_usb_test, public testing::WithParamInterface<changed_only_case> {};

TEST_P(ChangedOnly, RewritesOnlyWhatDiffersOrUpdatesInFull)
{
    const changed_only_case& given = GetParam();
    flash_bytes earlier = image_with_its_flag();
    if (given.changed_since != nullptr)
        given.changed_since(earlier);
    const temporary_file earlier_file(earlier);
    emulator::emulated_device& loader = add_device("tessaro,image=" + earlier_file.path() + given.device);
    const bool container = given.target[0] == ':';
    const temporary_file file(container ? dfuse_container({{0, {{flash_start, image}}}}) : image);
    reset_process_settings();
    std::vector<page_count> counts;

    const entry_result run = enter_with_hooks(
        {"-a", "0", "-d", "0483:df11", "-s", given.target, "-D", file.path()}, {.context = &counts, .pages = record_count});
    const std::vector<std::string> log = loader.log_lines();

    EXPECT_EQ(run.status, given.status) << run.err;
    EXPECT_NE(run.out.find(given.out), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(given.err), std::string::npos) << run.err;
    EXPECT_EQ(engine_last_error(), given.status == 0 ? "" : last_error_line(given.err)) << run.err;
    EXPECT_EQ(counts, given.counts);
    EXPECT_EQ(engine_last_failure().device_changed, !given.erases.empty());
    if (given.erases.empty()) {
        EXPECT_EQ(loader.memory(), earlier);
        EXPECT_TRUE(std::ranges::none_of(log, changes_flash));
        return;
    }
    EXPECT_EQ(erased_pages(log), given.erases);
    EXPECT_EQ(written_addresses(log), given.writes);
    if (given.status == 0)
        EXPECT_EQ(loader.memory(),
                  flash_after(earlier, {{flash_start, image}, {flag_address, success_flag_bytes}}, true));
    else
        EXPECT_FALSE(holds_success_flag(loader.memory()));
}

INSTANTIATE_TEST_SUITE_P(
    Updates, ChangedOnly,
    testing::Values(
        // Only the flag is erased and written again.
        changed_only_case{"SameFirmware", "0x08000000:reverse-erase:changed-only", nullptr, "", 0,
                          "0 of 9 pages differ\n", "", {flag_address}, {flag_address}, {{9, 0}}},
        changed_only_case{"FewPagesDifferInReverseOrder", "0x08000000:reverse-erase:changed-only",
                          pages_1_2_and_5_changed, "", 0, "3 of 9 pages differ\n", "",
                          {flag_address, page(5), page(2), page(1)},
                          {page(1), page(2), page(5), flag_address}, {{9, 3}}},
        changed_only_case{"FewPagesDifferInStandardOrder", "0x08000000:changed-only", pages_1_2_and_5_changed, "", 0,
                          "3 of 9 pages differ\n", "", {flag_address, page(1), page(2), page(5)},
                          {page(1), page(2), page(5), flag_address}, {{9, 3}}},
        // A full update would leave the last page's bytes after the image erased.
        changed_only_case{"StaleBytesAfterTheImage", "0x08000000:reverse-erase:changed-only",
                          stale_bytes_after_the_image, "", 0, "1 of 9 pages differ\n", "",
                          {flag_address, page(8)}, {page(8), flag_address}, {{9, 1}}},
        // The last update stopped part-way: pages that look right may be half-programmed.
        changed_only_case{"NoFlag", "0x08000000:reverse-erase:changed-only", flag_page_erased, "", 0,
                          "No success flag at 0x0807c000: the last update did not finish, updating in full\n", "",
                          full_update_erases, full_update_writes, {{9, 9}}},
        changed_only_case{"FlagReadRefused", "0x08000000:reverse-erase:changed-only", pages_1_2_and_5_changed,
                          ",fault=stall@read#1", 0, "", "The device refused to read 0x0807c000: updating in full\n",
                          full_update_erases, full_update_writes, {{9, 9}}},
        changed_only_case{"PageReadRefused", "0x08000000:reverse-erase:changed-only", pages_1_2_and_5_changed,
                          ",fault=stall@read#2", 0, "", "The device refused to read 0x08000000: updating in full\n",
                          full_update_erases, full_update_writes, {{9, 9}}},
        // The part acknowledges page 2's block and drops it: the whole image is written again.
        changed_only_case{"DroppedWriteFallsBack", "0x08000000:reverse-erase:changed-only", pages_1_2_and_5_changed,
                          ",fault=ignore@write#2", 0, "3 of 9 pages differ\n",
                          "Verification failed at 0x08001000: rewriting the whole image\n",
                          joined({flag_address, page(5), page(2), page(1)}, full_update_erases),
                          joined({page(1), page(2), page(5)}, full_update_writes), {{9, 3}, {9, 9}}},
        changed_only_case{"DroppedWritesAfterTheFallbackToo", "0x08000000:reverse-erase:changed-only",
                          pages_1_2_and_5_changed, ",fault=ignore@write#2+", 74, "3 of 9 pages differ\n",
                          "Verification failed at 0x08001000: rewriting the whole image\n"
                          "Verification failed at 0x08000000\n",
                          joined({flag_address, page(5), page(2), page(1)},
                                 {flag_address, page(8), page(7), page(6), page(5), page(4), page(3), page(2), page(1),
                                  page(0)}),
                          joined({page(1), page(2), page(5)}, {page(0), page(1), page(2), page(3), page(4), page(5),
                                                               page(6), page(7), page(8)}),
                          {{9, 3}, {9, 9}}},
        // The part answers erased bytes once for the gap's second page, which holds the
        // older code: the read-back of every page shows it, and the image is written whole.
        changed_only_case{"MisreadOnceHidesAChangedPage", "0x08000000:reverse-erase:changed-only", code_in_the_gap,
                          ",fault=wrong=255@read:0x08002000#1", 0, "0 of 9 pages differ\n",
                          "Verification failed at 0x08002000: rewriting the whole image\n",
                          joined({flag_address}, full_update_erases), full_update_writes, {{9, 0}, {9, 9}}},
        // The read of that page is answered with the reply before it, the gap's first page.
        changed_only_case{"StaleReplyHidesAChangedPage", "0x08000000:changed-only", code_in_the_gap,
                          ",fault=stale@read:0x08002000#1", 0, "0 of 9 pages differ\n",
                          "Verification failed at 0x08002000: rewriting the whole image\n",
                          joined({flag_address}, {flag_address, page(0), page(1), page(2), page(3), page(4), page(5),
                                                  page(6), page(7), page(8), flag_address}),
                          full_update_writes, {{9, 0}, {9, 9}}},
        // A page that never reads back right fails the full update too: no flag.
        changed_only_case{"MisreadAlways", "0x08000000:reverse-erase:changed-only", code_in_the_gap,
                          ",fault=wrong=0@read:0x08002000#1+", 74, "1 of 9 pages differ\n",
                          "Verification failed at 0x08002000: rewriting the whole image\n"
                          "Verification failed at 0x08002000\n",
                          joined({flag_address, page(4)}, without_the_flag(full_update_erases)),
                          joined({page(4)}, without_the_flag(full_update_writes)), {{9, 1}, {9, 9}}},
        // Erasing the changed 1 KiB page takes its unchanged neighbour with it.
        changed_only_case{"EraseWiderThanTheLayoutsPage", "0x08000000:reverse-erase:changed-only",
                          upper_half_of_page_2_changed, erasing_2k_for_1k_pages, 0, "1 of 17 pages differ\n",
                          "Verification failed at 0x08001000: rewriting the whole image\n",
                          joined({flag_address, page(2) + 1024}, full_update_erases_of_1k_pages()),
                          joined({page(2) + 1024}, full_update_writes), {{17, 1}, {17, 17}}},
        // Nothing is erased yet: the earlier firmware stays whole, with its flag.
        changed_only_case{"DeviceGoneDuringTheComparison", "0x08000000:reverse-erase:changed-only",
                          pages_1_2_and_5_changed, ",fault=drop@read#2", 74, "",
                          "Could not read 0x08000000 to compare it\n", {}, {}, {}},
        changed_only_case{"WithMassErase", "0x08000000:mass-erase:force:changed-only", pages_1_2_and_5_changed, "",
                          64, "", "The changed-only modifier cannot be used with a mass erase\n", {}, {}, {}},
        changed_only_case{"ForAContainer", ":changed-only", pages_1_2_and_5_changed, "", 64, "",
                          "The changed-only modifier needs a raw image at an address\n", {}, {}, {}}),
    [](const testing::TestParamInfo<changed_only_case>& named) { return std::string(named.param.name); });

}  // namespace
