// The typed progress hook over whole DfuSe updates through the engine's entry: one bar
// from 0 to 1 across every stage, in the order the download plan does them.

#include "bench_fixture.h"
#include "container_file.h"
#include "engine.h"
#include "engine_entry.h"
#include "fake_device_clock.h"
#include "flash_model.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

struct typed_report {
    std::string description;
    std::uint64_t done;
    std::uint64_t total;
    engine_stage stage;
    double overall;
};

void record_report(void* context, const engine_progress& report)
{
    static_cast<std::vector<typed_report>*>(context)->push_back(
        {report.description, report.done, report.total, report.stage, report.overall});
}

// The stages in the order the reports name them, each once per stretch.
std::vector<engine_stage> stage_order(const std::vector<typed_report>& reports)
{
    std::vector<engine_stage> order;
    for (const typed_report& report : reports)
        if (order.empty() || order.back() != report.stage)
            order.push_back(report.stage);
    return order;
}

struct update_case {
    const char* name;
    std::vector<std::string> target;  // -s and its argument, or nothing
    std::vector<flash_region> regions;  // one: a raw image; more: a container's elements
    std::vector<engine_stage> stages;
    const char* device = "";  // added to the boot loader's description
};

void PrintTo(const update_case& given, std::ostream* out)
{
    *out << given.name;
}

using enum engine_stage;

const flash_bytes image = pattern(3 * 2048 + 480);

// The entries' filters last in the process; the tests after these expect none.
class TypedProgressBench : public emulated_usb_test {
protected:
    void TearDown() override
    {
        reset_process_settings();
        emulated_usb_test::TearDown();
    }
};
class TypedProgress : public TypedProgressBench, public testing::WithParamInterface<update_case> {};
class TypedProgressFailure : public TypedProgressBench {};

TEST_P(TypedProgress, OneBarAcrossTheStagesInThePlansOrder)
{
    const update_case& given = GetParam();
    const temporary_file older(older_firmware());
    add_device("tessaro,image=" + older.path() + given.device);
    const temporary_file file(given.regions.size() == 1 ? given.regions.front().data
                                                        : dfuse_container({{0, given.regions}}));
    std::vector<std::string> arguments = {"-a", "0", "-d", "0483:df11"};
    arguments.insert(arguments.end(), given.target.begin(), given.target.end());
    arguments.insert(arguments.end(), {"-D", file.path()});
    reset_process_settings();
    std::vector<typed_report> reports;
    const engine_hooks hooks{.context = &reports, .progress = record_report};

    const entry_result run = enter_with_hooks(arguments, hooks);

    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(stage_order(reports), given.stages);
    double before = 0;
    for (const typed_report& report : reports) {
        EXPECT_GE(report.overall, before) << report.description << " " << report.done << " of " << report.total;
        EXPECT_LE(report.done, report.total) << report.description;
        EXPECT_NE(report.description.rfind("FAIL", 0), 0u) << report.description;
        before = report.overall;
    }
    EXPECT_EQ(reports.back().overall, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Updates, TypedProgress,
    testing::Values(
        update_case{"RawImage", {"-s", "0x08000000:492000:reverse-erase"}, {{flash_start, image}},
                    {erasing, programming, writing_flag}},
        update_case{"RawImageVerified", {"-s", "0x08000000:492000:reverse-erase:verify"}, {{flash_start, image}},
                    {erasing, programming, verifying, writing_flag}},
        // The mass erase draws nothing, yet the caller's bar shows it.
        update_case{"MassErase", {"-s", "0x08000000:492000:mass-erase:force:verify"}, {{flash_start, image}},
                    {erasing, programming, verifying, writing_flag}},
        update_case{"Container", {"-s", ":verify"}, {{flash_start, pattern(3000)}, {0x08004000, pattern(2500)}},
                    {erasing, programming, erasing, programming, verifying, writing_flag}},
        // The older firmware differs in every page: the comparison, then the whole update.
        update_case{"ChangedOnly", {"-s", "0x08000000:492000:reverse-erase:changed-only"}, {{flash_start, image}},
                    {comparing, erasing, programming, verifying, writing_flag}},
        // The part refuses to read the second page: the update in full goes on from there.
        update_case{"ChangedOnlyReadRefused", {"-s", "0x08000000:492000:reverse-erase:changed-only"},
                    {{flash_start, image}}, {comparing, erasing, programming, verifying, writing_flag},
                    ",fault=stall@read#3"},
        // A dropped block fails the read-back: the update in full goes on from there.
        update_case{"ChangedOnlyFallingBack", {"-s", "0x08000000:492000:reverse-erase:changed-only"},
                    {{flash_start, image}},
                    {comparing, erasing, programming, verifying, erasing, programming, verifying, writing_flag},
                    ",fault=ignore@write#2"}),
    [](const testing::TestParamInfo<update_case>& param) { return std::string(param.param.name); });

std::vector<std::string> untyped_reports;

void record_untyped(const char* description, std::uint64_t, std::uint64_t)
{
    untyped_reports.emplace_back(description);
}

// The flag's reports come after a pause for the untyped hook of a plain entry alone, and
// the pause is the run's own wait: a test's clock sees it, and the update does not
// sleep through it. An entry with typed hooks only never pauses.
TEST_F(TypedProgressFailure, FlagReportsPauseForTheUntypedHookOnly)
{
    const temporary_file older(older_firmware());
    add_device("tessaro,image=" + older.path());
    const temporary_file file(image);
    const std::vector<std::string> arguments = {"-a", "0", "-d", "0483:df11", "-s", "0x08000000:492000:reverse-erase",
                                                "-D", file.path()};
    const auto pauses = [](const fake_device_clock& clock) {
        return std::ranges::count(clock.waits(), std::chrono::milliseconds(2000));
    };
    reset_process_settings();
    std::vector<typed_report> reports;
    std::ptrdiff_t typed_pauses = 0;
    {
        const fake_device_clock clock;
        const entry_result typed = enter_with_hooks(arguments, {.context = &reports, .progress = record_report});
        ASSERT_EQ(typed.status, 0) << typed.err;
        typed_pauses = pauses(clock);
    }
    untyped_reports.clear();
    set_progress_callback(record_untyped);
    const fake_device_clock clock;
    const entry_result plain = enter(arguments);
    set_progress_callback(nullptr);

    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(typed_pauses, 0);
    EXPECT_EQ(pauses(clock), 2);
    EXPECT_EQ(std::ranges::count(untyped_reports, std::string("Success flag written!")), 1);
    EXPECT_EQ(reports.back().description, "Success flag written!");
}

bool names_a_failure(const std::string& description)
{
    return description.rfind("FAIL ", 0) == 0;
}

// A read-back that the part refuses ends the update with a failure notice at 50 of 100:
// the untyped hook of a plain entry receives it as documented, the typed hook does not.
TEST_F(TypedProgressFailure, NoticeReachesTheUntypedHookOnly)
{
    const temporary_file older(older_firmware());
    add_device("tessaro,image=" + older.path() + ",fault=stall@read#1+");
    const temporary_file file(image);
    const std::vector<std::string> arguments = {"-a", "0", "-d", "0483:df11", "--dfuse-address",
                                                "0x08000000:492000:reverse-erase:verify", "-D", file.path()};
    reset_process_settings();
    untyped_reports.clear();
    set_progress_callback(record_untyped);
    const entry_result plain = enter(arguments);
    set_progress_callback(nullptr);
    std::vector<typed_report> typed;
    const entry_result hooked = enter_with_hooks(arguments, {.context = &typed, .progress = record_report});

    EXPECT_EQ(plain.status, 74) << plain.err;
    EXPECT_EQ(hooked.status, 74) << hooked.err;
    EXPECT_EQ(std::ranges::count_if(untyped_reports, names_a_failure), 1);
    EXPECT_FALSE(typed.empty());
    EXPECT_TRUE(std::ranges::none_of(typed, [](const typed_report& report) { return names_a_failure(report.description); }));
}

}  // namespace
