// The DfuSe download driver, element writes and leave request against the emulated
// boot loader in this process.

#include "captured_streams.h"
#include "dfuse_bench.h"
#include "dfuse_commands.h"
#include "dfuse_driver.h"
#include "dfuse_plan_run.h"
#include "download_plan.h"
#include "dfuse_target.h"
#include "engine_entry.h"
#include "flash_model.h"
#include "memory_layout.h"
#include "progress_calls.h"
#include "test_files.h"
#include "update_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace vornix;

namespace {

constexpr std::uint32_t desktop_image_size = 492000;

dfu_file raw_file(const bytes& content)
{
    dfu_file file;
    file.path = "image.bin";
    file.data.reset(static_cast<std::uint8_t*>(std::malloc(content.size())));
    std::memcpy(file.data.get(), content.data(), content.size());
    file.total_size = static_cast<std::int32_t>(content.size());
    file.idVendor = file.idProduct = suffix_id_any;
    return file;
}

class DfuseDownload : public dfuse_bench_test {};

// The update the window runs, through the engine's entry with the progress hook
// installed: the flag page, the image pages from the top down, then every page upward
// with its own address, then the flag, each report in its order.
TEST_F(DfuseDownload, DesktopUpdateWritesTheImageBetweenFlagPageEraseAndFlag)
{
    emulator::emulated_device& loader = add_device("tessaro");
    reset_process_settings();
    const bytes image = pattern(desktop_image_size);
    const temporary_file file(image);
    const std::size_t before = loader.log_lines().size();
    recorded_progress progress;
    const entry_result run = enter(
        {"-a", "0", "-d", "0483:df11", "--dfuse-address", "0x08000000:492000:reverse-erase", "-D", file.path()});

    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> log = loader.log_lines();
    const auto first_erase = std::find_if(log.begin() + static_cast<std::ptrdiff_t>(before), log.end(),
                                          [](const std::string& line) { return line.rfind("erase ", 0) == 0; });
    EXPECT_EQ(std::vector<std::string>(first_erase, log.end()), desktop_update_log(image));
    EXPECT_EQ(loader.memory(), flash_after_update(image));

    const std::vector<progress_call>& seen = progress.calls();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_TRUE(in_order_within(seen, desktop_update_progress(desktop_image_size)));
    EXPECT_EQ(seen.back(), (progress_call{"Success flag written!", 100, 100}));
    const auto writing = std::find(seen.begin(), seen.end(), progress_call{"Writing success flag: ", 1, 100});
    ASSERT_NE(writing, seen.end());
    ASSERT_NE(writing, seen.begin());
    // The window shows each direct report for a moment before the next one comes.
    EXPECT_GE(writing->when - (writing - 1)->when, std::chrono::milliseconds(2000));
    EXPECT_GE(seen.back().when - (seen.end() - 2)->when, std::chrono::milliseconds(2000));

    for (const char* line :
         {"Downloading element to address = 0x08000000, size = 492000\n", "\nErasing pages in reverse order...\n",
          "Attempting to erase FLAG PAGE...\n", "Successfully erased FLAG PAGE\n", "File downloaded successfully\n",
          "Flag written successfully after firmware update.\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

// The page erased last is remembered per run. A failed entry that erased the first
// page and programmed half of it must not keep the next entry from erasing it again:
// programming over the written half would fail on the part's erase check.
TEST_F(DfuseDownload, NextEntryErasesAgainThePageAFailedEntryLeftHalfWritten)
{
    const temporary_file older(pattern(4096));
    emulator::emulated_device& loader = add_device("tessaro,fault=status=3@write#2,image=" + older.path());
    reset_process_settings();
    bytes image = pattern(2048);
    for (std::uint8_t& byte : image)
        byte = static_cast<std::uint8_t>(~byte);
    const temporary_file file(image);
    const std::vector<std::string> arguments = {"-a", "0", "-d", "0483:df11", "-t", "1024", "-s", "0x08000000",
                                                "-D", file.path()};

    EXPECT_EQ(enter(arguments).status, 74);
    const std::size_t before = loader.log_lines().size();
    const entry_result second = enter(arguments);
    EXPECT_EQ(second.status, 0) << second.err;

    const std::vector<std::string> log = loader.log_lines();
    EXPECT_NE(std::find(log.begin() + static_cast<std::ptrdiff_t>(before), log.end(),
                        "erase 21 01 0000 0000 0005 4100000008 ok"),
              log.end());
    const std::vector<std::uint8_t> memory = loader.memory();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), memory.begin()));
}

// Layouts built for a download live in the records only while it runs, also when it
// ends early or with a fatal error.
TEST_F(DfuseDownload, LayoutsAreReleasedOnEveryWayOut)
{
    std::span<dfu_interface> chain = open_device("tessaro,alts=3");
    const dfu_file none;
    captured_streams streams;
    run().settings.dfuse_string = ":unprotect:force";
    EXPECT_TRUE(dfuse_run_download(run(), chain, 2048, none).ok());
    for (const dfu_interface& one : chain)
        EXPECT_TRUE(one.memory_layout.empty()) << one.interface_name;

    run().target = dfuse_target{};
    run().settings.dfuse_string = "0x1FFFF800";
    const dfu_file image = raw_file(pattern(16));
    EXPECT_EQ(exit_status_of([&] { static_cast<void>(dfuse_run_download(run(), chain, 2048, image)); }), 64);
    for (const dfu_interface& one : chain)
        EXPECT_TRUE(one.memory_layout.empty()) << one.interface_name;
}

// Layouts with pages below 2048 bytes (a GD32VF103 once its layout is corrected): each
// 2048-byte step covers two pages, and both must be erased before they are programmed.
// The part erases 1024-byte pages and holds an older firmware, so a page left out
// keeps its old bytes.
TEST_F(DfuseDownload, PagesSmallerThanTheStepAreEachErased)
{
    const temporary_file older(older_firmware());
    std::span<dfu_interface> chain =
        open_device("tessaro,alts=1,page-size=1024,image=" + older.path() + ",name=@Internal Flash  /0x08000000/512*01Kg");
    dfu_interface& loader = chain.front();
    loader.memory_layout = memory_layout_parse(loader.interface_name.c_str());
    captured_streams streams;
    const bytes image = pattern(4000);
    write_request request;
    request.images.push_back({0, &loader.memory_layout, {{0x08000000, 4000, image.data()}}});
    const planned_download planned = plan_writes(request);
    ASSERT_FALSE(planned.refusal) << *planned.refusal;
    const auto write = [&] { EXPECT_TRUE(run_download_plan(run(), chain, 2048, planned.plan).result.ok()); };
    EXPECT_EQ(exit_status_of(write), std::nullopt) << streams.err();

    std::vector<std::string> erases;
    for (const std::string& line : requests_since_open())
        if (line.rfind("erase ", 0) == 0)
            erases.push_back(line);
    std::vector<std::string> expected;
    for (std::uint32_t address : {flag_address, 0x08000000u, 0x08000400u, 0x08000800u, 0x08000C00u, flag_address})
        expect_command(expected, "erase", 0x41, address);
    std::erase_if(expected, [](const std::string& line) { return line.rfind("erase ", 0) != 0; });
    EXPECT_EQ(erases, expected);
    bytes flash = older_firmware();
    std::fill_n(flash.begin(), 4096, 0xFF);
    std::ranges::copy(image, flash.begin());
    // The flag's page is 1 KiB too.
    std::fill_n(flash.begin() + (flag_address - flash_start), 1024, 0xFF);
    std::ranges::copy(success_flag_bytes, flash.begin() + (flag_address - flash_start));
    EXPECT_EQ(device().memory(), flash);
}

// With verify the image is read back between its last block and the flag page's
// erase, as a progress stage of its own.
TEST_F(DfuseDownload, VerifyReadsTheImageBackBeforeTheFlag)
{
    const temporary_file older(older_firmware());
    emulator::emulated_device& loader = add_device("tessaro,image=" + older.path());
    const bytes image = pattern(3 * 2048 + 480);
    const temporary_file file(image);
    reset_process_settings();
    recorded_progress progress;
    const entry_result run = enter({"-a", "0", "-d", "0483:df11", "--dfuse-address",
                                    "0x08000000:492000:reverse-erase:verify", "-D", file.path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(loader.memory(),
              flash_after(older_firmware(), {{flash_start, image}, {flag_address, success_flag_bytes}}, true));

    // The flag page is erased first and again for the flag; the image's last block comes
    // between, and the read-back after it (the read of the flag word after its erase
    // comes before the first block).
    const std::vector<std::string> log = loader.log_lines();
    const std::string flag_page_erase = "erase 21 01 0000 0000 0005 4100c00708 ok";
    const auto first_flag_erase = std::ranges::find(log, flag_page_erase);
    ASSERT_NE(first_flag_erase, log.end());
    const auto second_flag_erase = std::find(first_flag_erase + 1, log.end(), flag_page_erase);
    ASSERT_NE(second_flag_erase, log.end());
    const auto is_read = [](const std::string& line) { return line.rfind("read ", 0) == 0; };
    const auto is_write = [](const std::string& line) { return line.rfind("write ", 0) == 0; };
    const auto first_write = std::find_if(first_flag_erase, second_flag_erase, is_write);
    const auto first_read = std::find_if(first_write, second_flag_erase, is_read);
    ASSERT_NE(first_read, second_flag_erase) << "no read-back before the flag";
    EXPECT_TRUE(std::none_of(first_read, second_flag_erase, is_write)) << "the image was read back before its end";

    const std::vector<progress_call>& seen = progress.calls();
    const auto verify_stage = std::ranges::find(seen, "Verify", &progress_call::description);
    const auto flag_report = std::ranges::find(seen, "Writing success flag: ", &progress_call::description);
    ASSERT_NE(verify_stage, seen.end());
    EXPECT_LT(verify_stage, flag_report);
}

// The first erase of the flag page is read back before any image page is touched: a
// part that acknowledged it without erasing, or that will not show the flag word, ends
// the run with 74, the older firmware whole behind its flag page, nothing else erased.
struct flag_erase_case {
    const char* name;
    const char* target;
    const char* fault;
    const char* err;  // the run's last error
    bool flag_left;   // the erase was not done: the older firmware keeps its flag
};

void PrintTo(const flag_erase_case& given, std::ostream* out)
{
    *out << given.name;
}

class FlagPageErase : public dfuse_bench_test, public testing::WithParamInterface<flag_erase_case> {};

TEST_P(FlagPageErase, IsCheckedBeforeAnyImagePage)
{
    const flag_erase_case& given = GetParam();
    const flash_bytes older = older_firmware();
    const temporary_file older_file(older);
    emulator::emulated_device& loader = add_device("tessaro,image=" + older_file.path() + ",fault=" + given.fault);
    const temporary_file file(pattern(3 * 2048 + 480));
    reset_process_settings();
    recorded_progress progress;
    const entry_result run = enter({"-a", "0", "-d", "0483:df11", "-s", given.target, "-D", file.path()});

    EXPECT_EQ(run.status, 74) << run.err;
    EXPECT_NE(run.err.find(std::string(given.err) + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(std::string(engine_last_error()), given.err);
    const std::vector<std::string> log = loader.log_lines();
    EXPECT_EQ(erased_pages(log), std::vector<std::uint32_t>{flag_address});
    EXPECT_EQ(written_addresses(log), std::vector<std::uint32_t>{});
    flash_bytes expected = older;
    if (!given.flag_left)
        std::fill_n(expected.begin() + (flag_address - flash_start), 2048, 0xFF);
    EXPECT_EQ(loader.memory(), expected);
    EXPECT_NE(std::ranges::find(progress.calls(), "FAIL Writing firmware, aborting, success flag has not been written! ",
                                &progress_call::description),
              progress.calls().end());
}

const char* const flag_left_standing =
    "The device did not erase the flag page: 0x0807c000 still holds the success flag, nothing more is erased";

INSTANTIATE_TEST_SUITE_P(
    Checks, FlagPageErase,
    testing::Values(
        flag_erase_case{"NotDoneInReverseOrder", "0x08000000:reverse-erase", "undone@erase#1", flag_left_standing,
                        true},
        flag_erase_case{"NotDoneInStandardOrder", "0x08000000", "undone@erase#1", flag_left_standing, true},
        // The comparison finds every page changed; the flag page goes first all the same.
        flag_erase_case{"NotDoneBeforeChangedPages", "0x08000000:reverse-erase:changed-only", "undone@erase#1",
                        flag_left_standing, true},
        flag_erase_case{"ReadRefused", "0x08000000:reverse-erase", "stall@read#1",
                        "The device refused to read back 0x0807c000 after its erase: nothing more is erased", false},
        flag_erase_case{"ReadCutShort", "0x08000000:reverse-erase", "short=2@read#1",
                        "The device read back 2 of 4 bytes of 0x0807c000 after its erase: nothing more is erased",
                        false}),
    [](const testing::TestParamInfo<flag_erase_case>& named) { return std::string(named.param.name); });

// Every read after the check of the flag page's erase stalls: asked twice, the part
// still refuses, and the update fails without a flag, its image in place but unchecked.
TEST_F(DfuseDownload, AnImageThatCannotBeReadBackFailsWithoutAFlag)
{
    const temporary_file older(older_firmware());
    emulator::emulated_device& loader = add_device("tessaro,image=" + older.path() + ",fault=stall@read#2+");
    const bytes image = pattern(3 * 2048 + 480);
    const temporary_file file(image);
    reset_process_settings();
    const entry_result run = enter({"-a", "0", "-d", "0483:df11", "--dfuse-address",
                                    "0x08000000:492000:reverse-erase:verify", "-D", file.path()});
    EXPECT_EQ(run.status, 74) << run.err;
    EXPECT_NE(run.err.find("Verification failed: the device refused to read back 0x08000000\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(std::string(engine_last_error()), "Verification failed: the device refused to read back 0x08000000");
    EXPECT_EQ(std::ranges::count_if(loader.log_lines(), [](const std::string& line) { return line.rfind("read ", 0) == 0; }),
              3);
    EXPECT_EQ(loader.memory(), flash_after(older_firmware(), {{flash_start, image}}, true));
}

}  // namespace
