// The download plan: what is erased and written, in which order, decided before the
// first command. Every plan, accepted or refused, must keep the plan's invariants; a few
// orders are spelled out where they are the point.

#include "download_plan.h"
#include "page_comparison.h"
#include "plan_invariants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace vornix;

namespace {

constexpr std::uint32_t flash_start = 0x08000000;

// The instrument: 256 pages of 2 KiB.
const memory_segments flash = {{0x08000000, 0x0807FFFF, 2048, 7}};
// The lower and upper halves of that flash as two alternate settings.
const memory_segments lower_flash = {{0x08000000, 0x0803FFFF, 2048, 7}};
const memory_segments upper_flash = {{0x08040000, 0x0807FFFF, 2048, 7}};
// Sectors of 16, 64 and 128 KiB.
const memory_segments sectors = {{0x08000000, 0x0800FFFF, 16384, 7},
                                 {0x08010000, 0x0801FFFF, 65536, 7},
                                 {0x08020000, 0x0807FFFF, 131072, 7}};
// Pages of 1 KiB, below the 2 KiB step.
const memory_segments small_pages = {{0x08000000, 0x0807FFFF, 1024, 7}};
// Readable and writeable, not erasable.
const memory_segments option_bytes = {{0x1FFFF800, 0x1FFFF80F, 16, 5}};
// A sector that starts off its own size, after memory that cannot be erased.
const memory_segments offset_sectors = {
    {0x08000000, 0x080003FF, 1024, 5}, {0x08000400, 0x080007FF, 1024, 5}, {0x08000800, 0x080107FF, 16384, 7}};
// The instrument's flash with a flag page that only a mass erase clears.
const memory_segments fixed_flag_page = {{0x08000000, 0x0807BFFF, 2048, 7}, {0x0807C000, 0x0807FFFF, 2048, 5}};
// Writeable and erasable, not readable.
const memory_segments unreadable = {{0x08000000, 0x0807FFFF, 2048, 6}};

const std::vector<unsigned char>& bytes()
{
    static const std::vector<unsigned char> made = [] {
        std::vector<unsigned char> pattern(600000);
        for (std::size_t index = 0; index < pattern.size(); ++index)
            pattern[index] = static_cast<unsigned char>(index * 13 + index / 256);
        return pattern;
    }();
    return made;
}

region_bytes region(std::uint32_t address, std::uint32_t size, std::size_t from = 0)
{
    return {address, size, bytes().data() + from};
}

write_request raw(const memory_segments& layout, region_bytes image, const char* modifiers)
{
    write_request request;
    request.raw_image = true;
    request.images.push_back({0, &layout, {image}});
    const std::string given = modifiers;
    request.force = given.find('f') != std::string::npos;
    request.reverse_erase = given.find('r') != std::string::npos;
    request.verify = given.find('v') != std::string::npos;
    if (given.find('m') != std::string::npos)
        request.mass_erased_setting = 0;
    return request;
}

// The request rewriting only these of the pages the image touches (counted from 0).
write_request changed(write_request request, std::vector<std::size_t> indexes)
{
    const image_request& image = request.images.front();
    const std::vector<layout_page> touched = pages_touched(*image.layout, image.regions.front()).value();
    request.rewritten_pages.emplace();
    for (const std::size_t index : indexes)
        request.rewritten_pages->push_back(touched.at(index));
    return request;
}

write_request container(std::vector<image_request> images, const char* modifiers)
{
    write_request request = raw(flash, region(0, 0), modifiers);
    request.raw_image = false;
    request.images = std::move(images);
    return request;
}

struct plan_case {
    const char* name;
    write_request request;
    std::string refusal;  // empty: accepted
};

void PrintTo(const plan_case& given, std::ostream* out)
{
    *out << given.name;
}

class DownloadPlan : public testing::TestWithParam<plan_case> {};

TEST_P(DownloadPlan, KeepsItsInvariants)
{
    const plan_case& given = GetParam();
    const planned_download planned = plan_writes(given.request);
    EXPECT_EQ(planned.refusal.value_or(""), given.refusal);
    EXPECT_EQ(broken_plan_invariant(given.request, planned).value_or(""), "");
}

INSTANTIATE_TEST_SUITE_P(
    Requests, DownloadPlan,
    testing::Values(
        plan_case{"DesktopUpdate", raw(flash, region(flash_start, 492000), "rv"), ""},
        plan_case{"StandardOrder", raw(flash, region(flash_start, 492000), "v"), ""},
        plan_case{"MassErase", raw(flash, region(flash_start, 492000), "mfv"), ""},
        plan_case{"UnalignedInReverseOrder", raw(flash, region(0x08000400, 4096), "r"), ""},
        plan_case{"UnalignedInStandardOrder", raw(flash, region(0x08000C00, 4096), ""), ""},
        plan_case{"LargeSectors", raw(sectors, region(flash_start, 0x30000), "rv"), ""},
        plan_case{"LargeSectorsInStandardOrder", raw(sectors, region(flash_start, 0x30000), ""), ""},
        plan_case{"PagesBelowTheStep", raw(small_pages, region(flash_start, 4000), "r"), ""},
        plan_case{"SharedPagesInReverseOrder",
                  container({{0, &flash, {region(0x08000000, 100), region(0x08000600, 2500, 100),
                                          region(0x08000100, 300, 2600)}}},
                            "r"),
                  ""},
        plan_case{"SharedPagesInStandardOrder",
                  container({{0, &flash, {region(0x08000000, 100), region(0x08000600, 2500, 100),
                                          region(0x08000100, 300, 2600)}}},
                            ""),
                  ""},
        plan_case{"SectorStartingOffItsSize",
                  container({{0, &offset_sectors, {region(0x08000000, 1024), region(0x08000400, 8192, 1024)}}}, "f"),
                  ""},
        plan_case{"TwoSettingsWithMassErase",
                  container({{0, &lower_flash, {region(0x08000000, 5000)}}, {1, &upper_flash, {region(0x08040800, 5000)}}},
                            "mf"),
                  ""},
        plan_case{"ForceOverMemoryThatCannotBeErased",
                  container({{0, &flash, {region(0x08000000, 5000)}}, {1, &option_bytes, {region(0x1FFFF800, 16)}}},
                            "f"),
                  ""},
        plan_case{"MemoryThatCannotBeErased",
                  container({{0, &flash, {region(0x08000000, 5000)}}, {1, &option_bytes, {region(0x1FFFF800, 16)}}},
                            ""),
                  "Cannot write 0x1ffff800-0x1ffff80f: 0x1ffff800 can not be erased"},
        plan_case{"EmptyImage", raw(flash, region(flash_start, 0), "mfv"),
                  "Nothing to download: the image holds no bytes"},
        plan_case{"EmptyElementsOnly", container({{0, &flash, {region(0x08000000, 0), region(0x08004000, 0)}}}, ""),
                  "Nothing to download: the DfuSe file's elements hold no bytes"},
        plan_case{"VerifyOfUnreadableMemory", raw(unreadable, region(flash_start, 4096), "rv"),
                  "Cannot verify 0x08000000-0x08000fff: 0x08000000 is not readable"},
        plan_case{"ReverseOrderPastTheFlashWithForce", raw(flash, region(0x0807F800, 4096), "rf"),
                  "The reverse erase order needs the last byte of 0x0807f800-0x080807ff in erasable memory"},
        plan_case{"ImageIntoTheFlagPage", raw(flash, region(flash_start, 512000), "r"),
                  "Cannot write 0x08000000-0x0807cfff: it overlaps the success flag's page 0x0807c000-0x0807c7ff"},
        // A container for the flag's memory is held to the raw image's rules.
        plan_case{"ContainerElementIntoTheFlagPage",
                  container({{0, &flash, {region(0x08000000, 4096), region(0x0807C7FC, 8)}}}, "r"),
                  "Cannot write 0x0807c7fc-0x0807c803: it overlaps the success flag's page 0x0807c000-0x0807c7ff"},
        plan_case{"ContainerElementIntoTheFlagPageWithForce",
                  container({{0, &flash, {region(0x0807C000, 4)}}}, "f"),
                  "Cannot write 0x0807c000-0x0807c003: it overlaps the success flag's page 0x0807c000-0x0807c7ff"},
        plan_case{"ContainerIntoTheFlagPageOfAnotherSetting",
                  container({{0, &lower_flash, {region(0x08000000, 5000)}}, {1, &upper_flash, {region(0x0807B800, 4096)}}},
                            "v"),
                  "Cannot write 0x0807b800-0x0807c7ff: it overlaps the success flag's page 0x0807c000-0x0807c7ff"},
        plan_case{"ContainerWithVerifyOfAnUnreadableFlag",
                  container({{0, &unreadable, {region(0x08000000, 4096)}}}, "fv"),
                  "The success flag at 0x0807c000 is not readable"},
        plan_case{"ContainerWithoutTheFlagPage", container({{0, &lower_flash, {region(0x08000000, 5000)}}}, "v"), ""},
        plan_case{"ContainerOfThreeSettingsWithMassErase",
                  container({{1, &upper_flash, {region(0x08040000, 300)}},
                             {0, &lower_flash, {region(0x08000000, 5000)}},
                             {2, &option_bytes, {region(0x1FFFF800, 16)}}},
                            "mfv"),
                  ""},
        plan_case{"ChangedPagesInReverseOrder", changed(raw(flash, region(flash_start, 8 * 2048 + 480), "rv"), {1, 2, 5}),
                  ""},
        plan_case{"ChangedPagesInStandardOrder", changed(raw(flash, region(flash_start, 8 * 2048 + 480), "v"), {1, 2, 5}),
                  ""},
        plan_case{"NoPageChanged", changed(raw(flash, region(flash_start, 8 * 2048 + 480), "rv"), {}), ""},
        plan_case{"ChangedLastPageEndingMidPage", changed(raw(flash, region(flash_start, 8 * 2048 + 480), "v"), {8}),
                  ""},
        plan_case{"ChangedPagesOfAnUnalignedImage", changed(raw(flash, region(0x08000400, 4096), "rv"), {0, 2}), ""},
        plan_case{"ChangedPagesInLargeSectors", changed(raw(sectors, region(flash_start, 0x30000), "rv"), {1, 4, 5}),
                  ""},
        plan_case{"ChangedPagesInLargeSectorsInStandardOrder",
                  changed(raw(sectors, region(flash_start, 0x30000), ""), {0, 5}), ""},
        plan_case{"ChangedPagesAfterAMassErase",
                  changed(raw(fixed_flag_page, region(flash_start, 8 * 2048 + 480), "mfv"), {1, 2}), ""},
        plan_case{"ChangedPagesBelowTheStep", changed(raw(small_pages, region(flash_start, 4000), "rv"), {1, 3}), ""},
        plan_case{"ChangedPagesInSmallTransfers",
                  [] {
                      write_request request = changed(raw(flash, region(0x08000100, 3 * 2048), "rv"), {0, 3});
                      request.transfer_size = 1000;
                      return request;
                  }(),
                  ""},
        // The whole image is checked, not only the pages it rewrites.
        plan_case{"ChangedPageOfAnImageIntoTheFlagPage", changed(raw(flash, region(flash_start, 512000), "r"), {0}),
                  "Cannot write 0x08000000-0x0807cfff: it overlaps the success flag's page 0x0807c000-0x0807c7ff"}),
    [](const testing::TestParamInfo<plan_case>& named) { return std::string(named.param.name); });

std::vector<std::pair<int, std::uint32_t>> erases(const download_plan& plan)
{
    std::vector<std::pair<int, std::uint32_t>> found;
    for (const plan_step& step : plan.steps)
        if (step.action == plan_action::erase_page)
            found.emplace_back(step.alt_setting, step.address);
    return found;
}

download_plan accepted(const write_request& request)
{
    planned_download planned = plan_writes(request);
    EXPECT_FALSE(planned.refusal) << *planned.refusal;
    return std::move(planned.plan);
}

// The standard order erases the flag page before the image's first page, and again
// right before the flag, so an update that stops part-way leaves no flag over a partial
// image.
TEST(DownloadPlanOrder, StandardOrderErasesTheFlagPageFirstAndBeforeTheFlag)
{
    const download_plan plan = accepted(raw(flash, region(flash_start, 3 * 2048 + 480), ""));
    const std::vector<std::pair<int, std::uint32_t>> expected = {
        {0, flag_page_address}, {0, 0x08000000}, {0, 0x08000800}, {0, 0x08001000}, {0, 0x08001800}, {0, flag_page_address}};
    EXPECT_EQ(erases(plan), expected);
}

// A mass erase clears the memory of the setting selected then; another setting's pages
// are erased one by one before they are written. The flag lies in that other memory, so
// its page goes before the mass erase, with setting 0 selected again for the mass erase.
TEST(DownloadPlanOrder, MassEraseLeavesOtherSettingsToPageErases)
{
    const download_plan plan = accepted(container(
        {{0, &lower_flash, {region(0x08000000, 5000)}}, {1, &upper_flash, {region(0x08040800, 5000)}}}, "mf"));
    ASSERT_FALSE(plan.steps.empty());
    EXPECT_EQ(std::ranges::count(plan.steps, plan_action::mass_erase, &plan_step::action), 1);
    const std::vector<std::pair<int, std::uint32_t>> expected = {
        {1, flag_page_address}, {1, 0x08040800}, {1, 0x08041000}, {1, 0x08041800}, {1, flag_page_address}};
    EXPECT_EQ(erases(plan), expected);
    std::vector<std::pair<plan_action, int>> device_order;
    for (const plan_step& step : plan.steps)
        if (step.action == plan_action::select_setting || step.action == plan_action::mass_erase ||
            (step.action == plan_action::erase_page && step.address == flag_page_address))
            device_order.emplace_back(step.action, step.alt_setting);
    const std::vector<std::pair<plan_action, int>> expected_order = {
        {plan_action::select_setting, 1}, {plan_action::erase_page, 1},     {plan_action::select_setting, 0},
        {plan_action::mass_erase, 0},     {plan_action::select_setting, 1}, {plan_action::erase_page, 1}};
    EXPECT_EQ(device_order, expected_order);
}

// Memory whose layout lacks the flag page gets the container's elements and nothing else.
TEST(DownloadPlanOrder, AContainerForMemoryWithoutTheFlagPageWritesNoFlag)
{
    const download_plan plan = accepted(container({{0, &lower_flash, {region(0x08000000, 5000)}}}, "v"));
    EXPECT_EQ(erases(plan),
              (std::vector<std::pair<int, std::uint32_t>>{{0, 0x08000000}, {0, 0x08000800}, {0, 0x08001000}}));
    EXPECT_TRUE(std::ranges::none_of(plan.steps, [](const plan_step& step) {
        return step.action == plan_action::verify_flag || step.action == plan_action::report_to_hook ||
               step.address == flag_page_address;
    }));
}

// An empty element among others is passed over with a warning, and its page is left
// as it was (only the flag page around the other element is erased).
TEST(DownloadPlanOrder, AnEmptyElementIsSkippedWithoutAnErase)
{
    const download_plan plan =
        accepted(container({{0, &flash, {region(0x08000000, 0), region(0x08004000, 100)}}}, ""));
    EXPECT_EQ(erases(plan), (std::vector<std::pair<int, std::uint32_t>>{
                                {0, flag_page_address}, {0, 0x08004000}, {0, flag_page_address}}));
    EXPECT_NE(std::ranges::find(plan.steps, std::string("Skipping the element at 0x08000000: it holds no bytes"),
                                &plan_step::text),
              plan.steps.end());
}

// The reverse order's last steps: the flag page again, the flag, and with verify its
// read-back, then nothing but the closing words.
TEST(DownloadPlanOrder, TheFlagComesLastAndIsReadBack)
{
    const download_plan plan = accepted(raw(flash, region(flash_start, 3 * 2048 + 480), "rv"));
    std::vector<plan_action> device_steps;
    for (const plan_step& step : plan.steps)
        if (step.action == plan_action::erase_page || step.action == plan_action::download_block ||
            step.action == plan_action::verify_image || step.action == plan_action::verify_flag)
            device_steps.push_back(step.action);
    const std::vector<plan_action> tail = {plan_action::download_block, plan_action::verify_image, plan_action::erase_page,
                                           plan_action::download_block, plan_action::verify_flag};
    ASSERT_GE(device_steps.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), device_steps.end() - static_cast<std::ptrdiff_t>(tail.size())));
    EXPECT_EQ(plan.steps.back().text, "Success flag written!");
}

std::vector<std::uint32_t> blocks(const download_plan& plan)
{
    std::vector<std::uint32_t> found;
    for (const plan_step& step : plan.steps)
        if (step.action == plan_action::download_block)
            found.push_back(step.address);
    return found;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> image_read_backs(const download_plan& plan)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
    for (const plan_step& step : plan.steps)
        if (step.action == plan_action::verify_image)
            for (const region_bytes& region : step.regions)
                found.emplace_back(region.address, region.size);
    return found;
}

constexpr std::uint32_t page_1 = 0x08000800;
constexpr std::uint32_t page_2 = 0x08001000;
constexpr std::uint32_t page_5 = 0x08002800;

// Rewriting pages 1, 2 and 5 of nine: the flag page goes first in either order, before
// any page of the image, then only those pages in the run's order, the reverse one
// top-down. Adjacent pages are read back as one run.
TEST(DownloadPlanOrder, OnlyTheChangedPagesAfterTheFlagPage)
{
    const region_bytes image = region(flash_start, 8 * 2048 + 480);
    for (const char* modifiers : {"rv", "v"}) {
        SCOPED_TRACE(modifiers);
        const download_plan plan = accepted(changed(raw(flash, image, modifiers), {1, 2, 5}));
        const std::vector<std::pair<int, std::uint32_t>> reverse = {
            {0, flag_page_address}, {0, page_5}, {0, page_2}, {0, page_1}};
        const std::vector<std::pair<int, std::uint32_t>> standard = {
            {0, flag_page_address}, {0, page_1}, {0, page_2}, {0, page_5}};
        EXPECT_EQ(erases(plan), std::string(modifiers) == "rv" ? reverse : standard);
        EXPECT_EQ(blocks(plan), (std::vector<std::uint32_t>{page_1, page_2, page_5, flag_page_address}));
        // Every page the image touches, rewritten or not, to its last page's end.
        EXPECT_EQ(image_read_backs(plan),
                  (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{flash_start, 9 * 2048}}));
        EXPECT_EQ(plan.steps.back().text, "Success flag written!");
    }
}

// The same firmware: the flag page is erased once and the flag written again after every
// page is read back, nothing else.
TEST(DownloadPlanOrder, NoChangedPageWritesOnlyTheFlag)
{
    for (const char* modifiers : {"rv", "v"}) {
        SCOPED_TRACE(modifiers);
        const download_plan plan = accepted(changed(raw(flash, region(flash_start, 8 * 2048 + 480), modifiers), {}));
        EXPECT_EQ(erases(plan), (std::vector<std::pair<int, std::uint32_t>>{{0, flag_page_address}}));
        EXPECT_EQ(blocks(plan), std::vector<std::uint32_t>{flag_page_address});
        EXPECT_EQ(image_read_backs(plan),
                  (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{flash_start, 9 * 2048}}));
    }
}

// A page's reports carry the number a full update gives it, and the last page is
// programmed up to the image's end only.
TEST(DownloadPlanOrder, ChangedPagesKeepTheirNumbers)
{
    const download_plan plan = accepted(changed(raw(flash, region(flash_start, 8 * 2048 + 480), "rv"), {5, 8}));
    std::vector<std::string> labels;
    for (const plan_step& step : plan.steps)
        if (step.action == plan_action::report && step.stage != engine_stage::writing_flag &&
            step.text.find("page[") != std::string::npos)
            labels.push_back(step.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"Erase page[009]", "Erase page[006]", "Download page[006]",
                                                "Download page[009]"}));
    const auto last = std::ranges::find_if(plan.steps, [](const plan_step& step) {
        return step.action == plan_action::download_block && step.address == 0x08004000;
    });
    ASSERT_NE(last, plan.steps.end());
    EXPECT_EQ(last->size, 480u);
}

// Placed within a part of the bar, a plan keeps its order and fills that part.
TEST(DownloadPlanOrder, PlacedWithinAPartOfTheBar)
{
    download_plan plan = accepted(changed(raw(flash, region(flash_start, 8 * 2048 + 480), "rv"), {1, 2, 5}));
    EXPECT_GT(plan.work, 0u);
    place_within(plan, 0.25, 0.75);
    double reached = 0.25;
    for (const plan_step& step : plan.steps) {
        EXPECT_GE(step.overall_before, reached);
        EXPECT_GE(step.overall_after, step.overall_before);
        reached = step.overall_after;
    }
    EXPECT_DOUBLE_EQ(reached, 0.75);
}

}  // namespace
