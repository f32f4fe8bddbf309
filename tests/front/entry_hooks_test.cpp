// The hooks of one entry (engine_main_with_hooks): the listing's typed records, and the
// one-run guard that keeps a refused entry's hooks and the running entry's apart.

#include "bench_fixture.h"
#include "engine.h"
#include "engine_entry.h"
#include "output.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct listed_interface {
    std::uint16_t vendor_id;
    std::uint16_t product_id;
    engine_device_mode mode;
    std::string path;
    unsigned interface_number;
    unsigned alt_setting;
    std::string serial;
    unsigned instrument;
};

// What one entry's hooks received.
struct received {
    std::vector<listed_interface> listed;
    std::string output;
    int progress_reports = 0;
    // Called at the first output of the entry, while it runs.
    void (*at_first_output)() = nullptr;
};

engine_hooks hooks_into(received& target)
{
    return {&target,
            [](void* context, const engine_progress&) { ++static_cast<received*>(context)->progress_reports; },
            [](void* context, engine_output_stream, engine_output_kind, const char* text, std::size_t length) {
                received& into = *static_cast<received*>(context);
                if (into.output.empty() && into.at_first_output)
                    into.at_first_output();
                into.output.append(text, length);
            },
            [](void* context, const engine_listed_interface& device) {
                static_cast<received*>(context)->listed.push_back(
                    {device.vendor_id, device.product_id, device.mode, device.path, device.interface_number,
                     device.alt_setting, device.serial, device.instrument});
            }};
}

class EntryHooks : public emulated_usb_test {
protected:
    // An instrument running its firmware (one run-time interface) and another in its
    // boot loader (two alternate settings).
    void SetUp() override
    {
        add_device("runtime,serial=R1");
        add_device("tessaro,serial=B1");
        reset_process_settings();
    }
    // The listing's filters last in the process; the tests after these expect none.
    void TearDown() override
    {
        reset_process_settings();
        emulated_usb_test::TearDown();
    }
};

// Each instrument's interfaces share its number, numbers count from 0 in listing order,
// and a quiet listing hands over the same records while it prints nothing.
TEST_F(EntryHooks, ListingHandsOverEveryInterfaceWithModeAndInstrument)
{
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "-q" : "");
        std::vector<std::string> arguments = {"-d", "0483:5740,0483:df11", "-l"};
        if (quiet)
            arguments.push_back("-q");
        received hooked;
        const entry_result run = enter_with_hooks(arguments, hooks_into(hooked));

        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(hooked.output, run.out);
        EXPECT_EQ(run.out.empty(), quiet);
        ASSERT_EQ(hooked.listed.size(), 3u);
        EXPECT_EQ(hooked.listed.front().instrument, 0u);
        std::set<unsigned> runtime_instruments, dfu_instruments;
        for (const listed_interface& one : hooked.listed) {
            const bool runtime = one.mode == engine_device_mode::runtime;
            EXPECT_EQ(one.vendor_id, 0x0483);
            EXPECT_EQ(one.product_id, runtime ? 0x5740 : 0xDF11);
            EXPECT_EQ(one.serial, runtime ? "R1" : "B1");
            EXPECT_EQ(one.interface_number, runtime ? 1u : 0u);
            EXPECT_FALSE(one.path.empty());
            if (!quiet) {
                EXPECT_NE(run.out.find("path=\"" + one.path + "\", alt=" + std::to_string(one.alt_setting)),
                          std::string::npos);
            }
            (runtime ? runtime_instruments : dfu_instruments).insert(one.instrument);
        }
        EXPECT_EQ(runtime_instruments.size(), 1u);
        EXPECT_EQ(dfu_instruments.size(), 1u);
        EXPECT_NE(*runtime_instruments.begin(), *dfu_instruments.begin());
        EXPECT_LE(std::max(*runtime_instruments.begin(), *dfu_instruments.begin()), 1u);
    }
}

received* refused_hooks = nullptr;
int refused_status = -1;

// A second entry, made on another thread while the first one runs, with hooks of its
// own: it is refused before anything of it is called, and the running entry's remaining
// records and output still reach the running entry's hooks.
TEST_F(EntryHooks, RefusedEntryCallsNoneOfItsHooksAndLeavesTheRunningOnesAlone)
{
    received refused;
    refused_hooks = &refused;
    refused_status = -1;
    received running;
    running.at_first_output = [] {
        std::thread([] {
            const engine_hooks hooks = hooks_into(*refused_hooks);
            refused_status = enter_with_hooks({"-l"}, hooks).status;
        }).join();
    };

    const entry_result run = enter_with_hooks({"-d", "0483:5740,0483:df11", "-l"}, hooks_into(running));

    EXPECT_EQ(refused_status, 70);
    EXPECT_TRUE(refused.listed.empty());
    EXPECT_TRUE(refused.output.empty());
    EXPECT_EQ(refused.progress_reports, 0);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(running.listed.size(), 3u);
    EXPECT_EQ(running.output, run.out);
    EXPECT_EQ(std::string(engine_last_error()), "");
}

// The hooks belong to the run: what another thread writes through the engine's output
// while the run goes on, outside any entry, never reaches them.
TEST_F(EntryHooks, OutputOfAnotherThreadStaysOutOfTheRunningEntrysHooks)
{
    received running;
    running.at_first_output = [] {
        std::thread([] { vornix::out_printf("written beside the run\n"); }).join();
    };

    const entry_result run = enter_with_hooks({"-d", "0483:5740,0483:df11", "-l"}, hooks_into(running));

    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(running.listed.size(), 3u);
    EXPECT_EQ(running.output.find("written beside the run"), std::string::npos) << running.output;
}

}  // namespace
