/*
 * Checks lookup_quirks as a plain function of vendor, product and release, with no device
 * involved. Chosen triples pin the exact flags at the edges of the table's rows. The sweeps then
 * fix two of the three identifiers, run the third through its 65536 values and count how many give
 * flags. Edges and counts need each other: a count alone does not say which values matched, and
 * the edges alone do not rule out a stray match elsewhere.
 */
#include "quirks.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace vornix;

namespace {

struct quirk_case {
    std::uint16_t vendor_id;
    std::uint16_t product_id;
    std::uint16_t device_release;
    std::uint16_t flags;
};

// Names the failing triple in hexadecimal without a prefix, for example "1d50:5117 release 0".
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

// Ranges are tested one step outside and right on each end: 0x5116 gives 0, 0x5117 and 0x5126 give
// the flag, 0x5127 gives 0. For release-bound rows a neighbouring release must give 0. The literal
// 0x1C has three bits set, 0x04, 0x08 and 0x10, so that row combines three quirks.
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

// How many of the 65536 values of one identifier give flags, the other two fixed. Flags
// never use the bits above the five quirks.
template <typename Lookup>
int flagged_values(Lookup lookup)
{
    int flagged = 0;
    // The counter is wider than the identifier on purpose: a 16-bit one would wrap from 0xFFFF to
    // 0 and the loop would never end.
    for (std::uint32_t value = 0; value <= 0xFFFF; ++value) {
        const std::uint16_t flags = lookup(static_cast<std::uint16_t>(value));
        // 0x1F covers the five lowest bits. A stray higher bit is reported with the value that
        // gave it, and the sweep goes on.
        EXPECT_EQ(flags & ~0x1FU, 0U) << value;
        flagged += flags != 0 ? 1 : 0;
    }
    return flagged;
}

struct identifiers {
    std::uint16_t vendor_id;
    std::uint16_t product_id;
};

// The number of products that must give flags for this vendor at this release.
struct product_count {
    std::uint16_t vendor_id;
    std::uint16_t device_release;
    int products;
};

// Together with the edges above, the counts leave no product id outside the rows.
TEST(Quirks, EachVendorFlagsOnlyItsListedProducts)
{
    // The range 0x5117 to 0x5126 holds 0x5126 - 0x5117 + 1 = 16 products. Vendors with
    // release-bound rows appear twice, once with a matching release and once with another that
    // must give 0.
    const product_count counts[] = {
        {0x1D50, 0x0000, 16}, {0x1457, 0xFFFF, 16}, {0x16C0, 0x0100, 3}, {0x0908, 0x0000, 2},
        {0x0908, 0x0200, 0},  {0x0763, 0x0000, 1},  {0x1EAF, 0x0200, 1}, {0x1EAF, 0x0000, 0},
        {0x28E9, 0x1234, 1},  {0x0483, 0x2200, 0},
    };
    for (const product_count& given : counts) {
        const int products = flagged_values([&](std::uint16_t product_id) {
            return lookup_quirks(given.vendor_id, product_id, given.device_release);
        });
        EXPECT_EQ(products, given.products) << std::hex << given.vendor_id << " release " << given.device_release;
    }
}

TEST(Quirks, ReleaseCountsOnlyWhereARowNamesOne)
{
    // For these, each of the 65536 releases must give flags, hence the count 0x10000.
    const identifiers any_release[] = {{0x1D50, 0x5117}, {0x1457, 0x5126}, {0x16C0, 0x076B}, {0x0763, 0x2806},
                                      {0x28E9, 0x0189}};
    for (const identifiers& given : any_release) {
        EXPECT_EQ(flagged_values([&](std::uint16_t release) {
                      return lookup_quirks(given.vendor_id, given.product_id, release);
                  }),
                  0x10000)
            << std::hex << given.vendor_id << ':' << given.product_id;
    }
    // A count of 1 shows that a single release matches; the rows tested above say which one,
    // 0x0000 for vendor 0x0908 and 0x0200 for 0x1EAF.
    const identifiers one_release[] = {{0x0908, 0x02C4}, {0x0908, 0x02C5}, {0x1EAF, 0x0003}};
    for (const identifiers& given : one_release) {
        EXPECT_EQ(flagged_values([&](std::uint16_t release) {
                      return lookup_quirks(given.vendor_id, given.product_id, release);
                  }),
                  1)
            << std::hex << given.vendor_id << ':' << given.product_id;
    }
}

// The listed products under any other vendor.
TEST(Quirks, ListedProductsOfOtherVendorsGetNone)
{
    const std::uint16_t listed_vendors[] = {0x1D50, 0x1457, 0x16C0, 0x0908, 0x0763, 0x1EAF, 0x28E9};
    const std::uint16_t listed_products[] = {0x5117, 0x5126, 0x0762, 0x076B, 0x076C, 0x02C4,
                                             0x02C5, 0x2806, 0x0003, 0x0189};
    // Both values are needed, because the release-bound rows of 0x0908 match at 0x0000 and that of
    // 0x1EAF at 0x0200.
    const std::uint16_t releases[] = {0x0000, 0x0200};
    for (const std::uint16_t product_id : listed_products) {
        for (const std::uint16_t release : releases) {
            const int vendors = flagged_values(
                [&](std::uint16_t vendor_id) { return lookup_quirks(vendor_id, product_id, release); });
            // The listed vendors are part of the full sweep, so equal counts mean that no other
            // vendor gives flags. For product 0x5117 both counts are 2, from 0x1D50 and 0x1457. A
            // vendor entered twice in the list would be counted twice here and break the
            // comparison.
            int listed = 0;
            for (const std::uint16_t vendor_id : listed_vendors)
                listed += lookup_quirks(vendor_id, product_id, release) != 0 ? 1 : 0;
            EXPECT_EQ(vendors, listed) << std::hex << product_id << " release " << release;
        }
    }
}

}  // namespace
