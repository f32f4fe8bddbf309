// Which memory a backup holds: the layout's segments from 0x08000000 on, as far as they
// follow one another and can be read.

#include "backup_file.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vornix;

namespace {

struct flash_case {
    const char* title;
    const char* layout;
    std::optional<std::uint32_t> size;  // from 0x08000000; nothing when no backup can be made
};

class WholeFlash : public testing::TestWithParam<flash_case> {};

TEST_P(WholeFlash, RunsFromTheStartAsFarAsTheSegmentsFollowOneAnother)
{
    const std::optional<flash_extent> flash = whole_flash(memory_layout_parse(GetParam().layout));
    ASSERT_EQ(flash.has_value(), GetParam().size.has_value());
    if (flash) {
        EXPECT_EQ(flash->address, 0x08000000u);
        EXPECT_EQ(flash->size, *GetParam().size);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeFlash,
    testing::Values(flash_case{"Instrument", "@Internal Flash  /0x08000000/256*02Kg", 512 * 1024},
                    flash_case{"Sectors", "@Internal Flash  /0x08000000/04*016Kg,01*064Kg,07*128Kg", 1024 * 1024},
                    flash_case{"SecondZoneAfterAGap", "@Flash  /0x08000000/128*02Kg/0x08050000/16*02Kg", 256 * 1024},
                    flash_case{"SecondZoneRightAfter", "@Flash  /0x08000000/128*02Kg/0x08040000/128*02Kg", 512 * 1024},
                    flash_case{"StartsInsideASegment", "@Flash  /0x07FFF800/257*02Kg", 512 * 1024},
                    flash_case{"WriteOnlyAbove", "@Flash  /0x08000000/248*02Kg,8*02Kd", std::nullopt},
                    flash_case{"NothingAtTheStart", "@Option Bytes  /0x1FFFF800/01*016 e", std::nullopt}),
    [](const testing::TestParamInfo<flash_case>& named) { return std::string(named.param.title); });

}  // namespace
