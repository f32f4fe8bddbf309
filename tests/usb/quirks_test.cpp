#include "quirks.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct quirk_case {
    std::uint16_t vendor_id;
    std::uint16_t product_id;
    std::uint16_t device_release;
    std::uint16_t flags;
};

void PrintTo(const quirk_case& given, std::ostream* out)
{
    *out << std::hex << given.vendor_id << ':' << given.product_id << " release " << given.device_release;
}

class QuirkTable : public testing::TestWithParam<quirk_case> {};

TEST_P(QuirkTable, GivesTheRowsFlags)
{
    const quirk_case& given = GetParam();
    EXPECT_EQ(lookup_quirks(given.vendor_id, given.product_id, given.device_release), given.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QuirkTable,
    testing::Values(
        // Product ranges are inclusive at both ends and nothing beyond.
        quirk_case{0x1D50, 0x5116, 0, 0}, quirk_case{0x1D50, 0x5117, 0, QUIRK_FIXED_POLL},
        quirk_case{0x1D50, 0x5126, 0x1234, QUIRK_FIXED_POLL}, quirk_case{0x1D50, 0x5127, 0, 0},
        quirk_case{0x1457, 0x5116, 0, 0}, quirk_case{0x1457, 0x5117, 0, QUIRK_FIXED_POLL},
        quirk_case{0x1457, 0x5126, 0xFFFF, QUIRK_FIXED_POLL}, quirk_case{0x1457, 0x5127, 0, 0},
        quirk_case{0x16C0, 0x0762, 7, QUIRK_FIXED_POLL}, quirk_case{0x16C0, 0x076B, 0, QUIRK_FIXED_POLL},
        quirk_case{0x16C0, 0x076C, 0, QUIRK_FIXED_POLL}, quirk_case{0x16C0, 0x0763, 0, 0},
        quirk_case{0x16C0, 0x076A, 0, 0}, quirk_case{0x16C0, 0x076D, 0, 0},
        // Release-bound rows.
        quirk_case{0x0908, 0x02C4, 0x0000, QUIRK_FIXED_POLL}, quirk_case{0x0908, 0x02C5, 0x0000, QUIRK_FIXED_POLL},
        quirk_case{0x0908, 0x02C4, 0x0001, 0}, quirk_case{0x0908, 0x02C6, 0x0000, 0},
        quirk_case{0x0763, 0x2806, 0x0100, QUIRK_FIXED_POLL}, quirk_case{0x0763, 0x2807, 0, 0},
        quirk_case{0x1EAF, 0x0003, 0x0200, QUIRK_DFU_1_1}, quirk_case{0x1EAF, 0x0003, 0x0201, 0},
        quirk_case{0x1EAF, 0x0004, 0x0200, 0},
        quirk_case{0x28E9, 0x0189, 0x0000, 0x1C}, quirk_case{0x28E9, 0x0189, 0xBEEF, 0x1C},
        quirk_case{0x28E9, 0x0188, 0, 0},
        // Identifiers of one row under another vendor, and the instrument itself.
        quirk_case{0x0483, 0x5117, 0, 0}, quirk_case{0x0483, 0xDF11, 0x2200, 0}));

TEST(Quirks, FlagBitsAreDistinctAndLowFive)
{
    EXPECT_EQ(QUIRK_FIXED_POLL | QUIRK_DFU_1_1 | QUIRK_RAW_SERIAL | QUIRK_LAYOUT_FIX | QUIRK_QUIET_LEAVE, 0x1F);
    EXPECT_EQ(QUIRK_RAW_SERIAL | QUIRK_LAYOUT_FIX | QUIRK_QUIET_LEAVE, 0x1C);
}

}  // namespace
