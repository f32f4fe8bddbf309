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
#include <cmath>
#include <string>
#include <vector>

namespace {

struct typed_report {
    std::string description;
    std::uint64_t done;
    std::uint64_t total;
    engine_stage stage;
    double overall;
    std::uint32_t wait_ms = 0;
    std::chrono::milliseconds waited{};  // by the run's device clock, for a timed_reports hook
};

void record_report(void* context, const engine_progress& report)
{
    static_cast<std::vector<typed_report>*>(context)->push_back(
        {report.description, report.done, report.total, report.stage, report.overall, report.wait_ms});
}

std::vector<std::string> untyped_reports;

void record_untyped(const char* description, std::uint64_t, std::uint64_t)
{
    untyped_reports.emplace_back(description);
}

// Each report with the time the run had waited on the part by then.
struct timed_reports {
    const fake_device_clock& clock;
    std::vector<typed_report> reports;
};

void record_timed_report(void* context, const engine_progress& report)
{
    auto& timed = *static_cast<timed_reports*>(context);
    record_report(&timed.reports, report);
    timed.reports.back().waited = timed.clock.waited();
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

// With the part's own timing, the bar keeps pace with the time the update takes: at
// every report the overall fraction stays near the part of the run's waits on the part
// gone by. The fake clock counts those waits, which are nearly all of a real part's
// time; the rom loader asks for more than the typical figures, so the pace learns.
struct paced_case {
    const char* name;
    const char* target;
    const char* timing;
};

void PrintTo(const paced_case& given, std::ostream* out)
{
    *out << given.name;
}

class EvenPace : public TypedProgressBench, public testing::WithParamInterface<paced_case> {};

TEST_P(EvenPace, OverallKeepsToTheTimeGoneBy)
{
    const paced_case& given = GetParam();
    const temporary_file older(older_firmware());
    add_device("tessaro,image=" + older.path() + ",timing=" + given.timing);
    const temporary_file file(pattern(8 * 2048 + 480));
    reset_process_settings();
    const fake_device_clock clock;
    timed_reports timed{clock, {}};

    const entry_result run = enter_with_hooks(
        {"-a", "0", "-d", "0483:df11", "-s", given.target, "-D", file.path()},
        {.context = &timed, .progress = record_timed_report});

    ASSERT_EQ(run.status, 0) << run.err;
    const double whole = static_cast<double>(clock.waited().count());
    ASSERT_GT(whole, 0);
    double furthest = 0;
    for (const typed_report& report : timed.reports) {
        const double gone = static_cast<double>(report.waited.count()) / whole;
        furthest = std::max(furthest, std::abs(report.overall - gone));
        EXPECT_NEAR(report.overall, gone, 0.1) << report.description << " " << report.done << " of " << report.total;
    }
    EXPECT_EQ(timed.reports.back().overall, 1.0);
    RecordProperty("furthest_from_the_time", std::to_string(furthest));
}

INSTANTIATE_TEST_SUITE_P(
    Updates, EvenPace,
    testing::Values(paced_case{"PageByPage", "0x08000000:492000:reverse-erase:verify:changed-only", "realistic"},
                    paced_case{"EraseAllMemory", "0x08000000:492000:mass-erase:force:verify", "realistic"},
                    paced_case{"RomLoader", "0x08000000:492000:reverse-erase:verify:changed-only", "rom"}),
    [](const testing::TestParamInfo<paced_case>& param) { return std::string(param.param.name); });

// A mass erase is one request that the part answers after up to 35 s: while the engine
// waits, it reports every half second with the whole wait, moving across the erase's
// share towards, never to, its end. The plain entry's untyped hook hears none of it.
TEST_F(TypedProgressFailure, MassEraseReportsTheWaitAsItPasses)
{
    const temporary_file older(older_firmware());
    add_device("tessaro,image=" + older.path() + ",timing=realistic");
    const temporary_file file(image);
    const std::vector<std::string> arguments = {"-a", "0", "-d", "0483:df11", "-s",
                                                "0x08000000:492000:mass-erase:force", "-D", file.path()};
    reset_process_settings();
    const fake_device_clock clock;
    std::vector<typed_report> reports;

    const entry_result run = enter_with_hooks(arguments, {.context = &reports, .progress = record_report});

    ASSERT_EQ(run.status, 0) << run.err;
    const auto first = std::ranges::find(reports, std::string("Mass erase"), &typed_report::description);
    ASSERT_NE(first, reports.end());
    const auto after = std::find_if(first, reports.end(), [](const typed_report& report) {
        return report.description != "Mass erase";
    });
    const std::vector<typed_report> erase(first, after);
    ASSERT_EQ(erase.size(), 2u + 71u);  // 0 of 1, the wait from 0 to 35 000 ms in steps of 500, 1 of 1
    EXPECT_EQ(erase.front().done, 0u);
    EXPECT_EQ(erase.front().wait_ms, 0u);
    EXPECT_EQ(erase.back().done, 1u);
    EXPECT_EQ(erase.back().total, 1u);
    EXPECT_EQ(erase.back().wait_ms, 0u);
    for (std::size_t index = 1; index + 1 < erase.size(); ++index) {
        const typed_report& waiting = erase[index];
        EXPECT_EQ(waiting.stage, engine_stage::erasing);
        EXPECT_EQ(waiting.wait_ms, 35000u);
        EXPECT_EQ(waiting.total, 35000u);
        EXPECT_EQ(waiting.done, (index - 1) * 500);
        EXPECT_LT(waiting.overall, erase.back().overall);
        if (index > 1) {
            EXPECT_GT(waiting.overall, erase[index - 1].overall);
        }
    }
    EXPECT_GT(erase.back().overall, 0.9);  // the erase is most of this update's time

    untyped_reports.clear();
    set_progress_callback(record_untyped);
    const entry_result plain = enter(arguments);
    set_progress_callback(nullptr);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(std::ranges::count(untyped_reports, std::string("Mass erase")), 0);
    EXPECT_EQ(plain.out, run.out);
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

void record_wait(void* context, const engine_device_wait& wait)
{
    static_cast<std::vector<std::chrono::milliseconds>*>(context)->emplace_back(wait.granted_ms);
}

// Every wait on the part is told before it is slept, the 35 s the engine gives a mass
// erase included, so that a caller can tell a part at work from one that is late.
TEST_F(TypedProgressFailure, WaitingHookHearsEveryWaitOnThePart)
{
    const temporary_file older(older_firmware());
    add_device("tessaro,timing=realistic,image=" + older.path());
    const temporary_file file(image);
    reset_process_settings();
    std::vector<std::chrono::milliseconds> told;
    const fake_device_clock clock;

    const entry_result run = enter_with_hooks(
        {"-a", "0", "-d", "0483:df11", "-s", "0x08000000:492000:mass-erase:force", "-D", file.path()},
        {.context = &told, .waiting = record_wait});

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::ranges::count(told, std::chrono::milliseconds(35000)), 1);
    // Each wait told is slept next, a long one in parts that follow one another so that
    // its passing can be shown. The clock also holds sleeps that are no wait on the part,
    // and nothing of a wait of 0.
    const std::vector<std::chrono::milliseconds> slept = clock.waits();
    std::size_t next = 0;
    for (const std::chrono::milliseconds wait : told) {
        if (wait.count() == 0)
            continue;
        bool found = false;
        for (; next < slept.size() && !found; ++next) {
            std::chrono::milliseconds sum{0};
            std::size_t end = next;
            while (end < slept.size() && sum < wait)
                sum += slept[end++];
            if (sum == wait) {
                found = true;
                next = end - 1;
            }
        }
        ASSERT_TRUE(found) << wait.count() << " ms told but not slept";
    }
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
