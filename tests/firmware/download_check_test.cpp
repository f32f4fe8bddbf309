// The check of a whole download request against the memory layouts, made before the
// first erase: every case that would fail part-way, or lose a byte, is refused with
// the addresses it concerns.

#include "download_check.h"

#include <gtest/gtest.h>

#include <string>

using namespace vornix;

namespace {

// With 2 KiB pages the flag's page is 0x0807C000-0x0807C7FF. A 492000-byte image from 0x08000000
// ends at 0x080781DF, below it.
constexpr std::uint32_t flag = 0x0807C000;

// The instrument: 256 pages of 2 KiB.
const memory_segments flash = {{0x08000000, 0x0807FFFF, 2048, 7}};
// Half that flash, without the flag's page.
const memory_segments small_flash = {{0x08000000, 0x0803FFFF, 2048, 7}};
// Sectors of 16, 64 and 128 KiB; the flag lies in the last 128 KiB sector.
const memory_segments sectors = {{0x08000000, 0x0800FFFF, 16384, 7},
                                 {0x08010000, 0x0801FFFF, 65536, 7},
                                 {0x08020000, 0x0807FFFF, 131072, 7}};
// Readable and writeable, not erasable, and a read-only one after it.
const memory_segments option_bytes = {{0x1FFFF800, 0x1FFFF80F, 16, 5}, {0x1FFFF810, 0x1FFFF81F, 16, 1}};

// One request for a single alternate setting and the answer expected. The name becomes part of the
// test's name, so it must be unique and hold only letters, digits and underscores.
struct check_case {
    const char* name;
    // Points at one of the constant layouts above, which live as long as the program.
    const memory_segments* layout;
    std::vector<programmed_range> ranges;
    bool writes_success_flag;
    bool force;
    bool mass_erase;
    bool reverse_erase;
    std::string refusal;  // empty: accepted
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// a dump of its bytes.
void PrintTo(const check_case& given, std::ostream* out)
{
    *out << given.name;
}

class DownloadCheck : public testing::TestWithParam<check_case> {};

TEST_P(DownloadCheck, RefusesWhatCannotBeWrittenWhole)
{
    const check_case& given = GetParam();
    download_request request;
    request.targets.push_back({0, given.layout, given.ranges});
    request.flag_address = flag;
    if (given.writes_success_flag)
        request.flag_setting = 0;
    request.force = given.force;
    request.mass_erase = given.mass_erase;
    request.reverse_erase = given.reverse_erase;
    EXPECT_EQ(check_download_request(request).value_or(""), given.refusal);
}

// In a layout's last number 1 stands for readable, 2 for erasable and 4 for writeable, so 5 cannot
// be erased. Ranges are a start and a size, messages name the last byte: 0x7C001 bytes from
// 0x08000000 reach 0x0807C000, the flag page's first byte. In the sector layout that page is a
// whole 128 KiB, so an image ending at 0x0806FFFF already overlaps it. 0xFFFFF000 plus 0x1000 ends
// exactly at the last address and passes. Overlapping ranges are reported in address order, not in
// the order given.
INSTANTIATE_TEST_SUITE_P(
    Requests, DownloadCheck,
    testing::Values(
        check_case{"DesktopUpdate", &flash, {{0x08000000, 492000}}, true, false, false, true, ""},
        check_case{"DesktopUpdateWithMassErase", &flash, {{0x08000000, 492000}}, true, true, true, false, ""},
        check_case{"ImageEndingAtTheFlagPage", &flash, {{0x08000000, flag - 0x08000000}}, true, false, false, true, ""},
        check_case{"ImageAboveTheFlagPage", &flash, {{0x0807C800, 2048}}, true, false, false, true, ""},
        check_case{"ImageOneByteIntoTheFlagPage", &flash, {{0x08000000, flag - 0x08000000 + 1}}, true, false, false,
                   true, "Cannot write 0x08000000-0x0807c000: it overlaps the success flag's page 0x0807c000-0x0807c7ff"},
        // Force skips the layout's access bits, never the flag's page.
        check_case{"ImageIntoTheFlagPageWithMassEraseAndForce", &flash, {{0x08000000, 512000}}, true, true, true, false,
                   "Cannot write 0x08000000-0x0807cfff: it overlaps the success flag's page 0x0807c000-0x0807c7ff"},
        check_case{"FlagPageOfALargeSector", &sectors, {{0x08000000, 0x70000}}, true, false, false, true,
                   "Cannot write 0x08000000-0x0806ffff: it overlaps the success flag's page 0x08060000-0x0807ffff"},
        check_case{"FlagOutsideTheLayout", &small_flash, {{0x08000000, 4096}}, true, false, false, false,
                   "The success flag at 0x0807c000 is not writeable"},
        check_case{"PastTheEndOfTheAddressSpace", &flash, {{0xFFFFF000, 0x2000}}, false, true, false, false,
                   "The 8192 bytes at 0xfffff000 run past the end of the address space"},
        check_case{"UpToTheEndOfTheAddressSpace", &flash, {{0xFFFFF000, 0x1000}}, false, true, false, false, ""},
        check_case{"PastTheEndOfTheFlash", &flash, {{0x0807F000, 0x2000}}, false, false, false, false,
                   "Cannot write 0x0807f000-0x08080fff: 0x08080000 is not writeable"},
        check_case{"PastTheEndOfTheFlashWithForce", &flash, {{0x0807F000, 0x2000}}, false, true, false, false, ""},
        check_case{"NotErasable", &option_bytes, {{0x1FFFF800, 16}}, false, false, false, false,
                   "Cannot write 0x1ffff800-0x1ffff80f: 0x1ffff800 can not be erased"},
        check_case{"NotErasableAfterAMassErase", &option_bytes, {{0x1FFFF800, 16}}, false, true, true, false, ""},
        check_case{"ReadOnly", &option_bytes, {{0x1FFFF808, 16}}, false, false, true, false,
                   "Cannot write 0x1ffff808-0x1ffff817: 0x1ffff810 is not writeable"},
        check_case{"ElementsSharingAPage", &flash, {{0x08000000, 256}, {0x08000100, 256}}, false, false, false, true, ""},
        check_case{"OverlappingElements", &flash, {{0x08000100, 256}, {0x08000000, 257}}, false, false, false, false,
                   "Cannot write 0x08000000-0x08000100 and 0x08000100-0x080001ff: they overlap"},
        check_case{"ReverseOrderAfterAMassErase", &flash, {{0x08000000, 4096}}, true, true, true, true,
                   "The reverse erase order erases the flag page at 0x0807c000, which a mass erase does not allow"},
        check_case{"ReverseOrderWhereTheFlagPageCannotBeErased", &option_bytes, {{0x1FFFF800, 16}}, false, true, false,
                   true, "The reverse erase order erases the flag page at 0x0807c000, which alternate setting 0 can not "
                         "erase"}),
    [](const testing::TestParamInfo<check_case>& named) { return std::string(named.param.name); });

}  // namespace
