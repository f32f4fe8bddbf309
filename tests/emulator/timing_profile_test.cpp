// The poll timeouts the boot loader reports against the time it really stays busy,
// driven on the model itself with the test's own clock.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device_catalog.h"
#include "dfu_protocol.h"

namespace {

using std::chrono::milliseconds;
using emulator::bench_clock;
using emulator::setup_packet;

struct reply {
    uint32_t poll_timeout = 0;
    uint8_t state = 0;
    milliseconds delay{0};  // how long the busy part keeps the host waiting for it
};

class boot_loader_model {
public:
    explicit boot_loader_model(const char* profile)
    {
        emulator::option_list options("tessaro");
        model_ = emulator::make_model(options, emulator::timing_named(profile));
    }

    void dnload(uint16_t block, const std::vector<uint8_t>& data, bench_clock::time_point now)
    {
        const setup_packet setup{0x21, emulator::dfu_dnload, block, 0, static_cast<uint16_t>(data.size())};
        ASSERT_FALSE(model_->control(setup, data, now).stall);
    }

    reply getstatus(bench_clock::time_point now)
    {
        const emulator::control_answer answer = model_->control({0xA1, emulator::dfu_getstatus, 0, 0, 6}, {}, now);
        const std::vector<uint8_t>& bytes = answer.data;
        return {static_cast<uint32_t>(bytes.at(1) | bytes.at(2) << 8 | bytes.at(3) << 16), bytes.at(4),
                answer.delay};
    }

    std::vector<uint8_t> memory() const { return model_->memory(); }

private:
    std::unique_ptr<emulator::device_model> model_;
};

enum class operation { erase, write };

struct busy_case {
    const char* profile;
    operation kind;
    uint32_t reported_ms;
    milliseconds done_after;  // the flash's own time, rounded up
};

// Starts the operation at `start` and returns the status reply that carries it out.
reply start(boot_loader_model& loader, operation kind, bench_clock::time_point start)
{
    if (kind == operation::erase) {
        loader.dnload(0, {0x41, 0x00, 0x08, 0x00, 0x08}, start);
        return loader.getstatus(start);
    }
    loader.dnload(0, {0x21, 0x00, 0x00, 0x00, 0x08}, start - milliseconds(500));
    loader.getstatus(start - milliseconds(500));
    loader.dnload(2, std::vector<uint8_t>(2048, 0x5A), start);
    return loader.getstatus(start);
}

TEST(TimingProfiles, RomLoaderReportsLongerWaitsThanTheFlashTakes)
{
    const busy_case cases[] = {
        {"rom", operation::erase, 100, milliseconds(30)},
        {"rom", operation::write, 104, milliseconds(54)},
        {"realistic", operation::erase, 30, milliseconds(30)},
        {"realistic", operation::write, 54, milliseconds(54)},
    };
    const bench_clock::time_point t0 = bench_clock::time_point{} + std::chrono::hours(1);
    for (const busy_case& test : cases) {
        SCOPED_TRACE(std::string(test.profile) + (test.kind == operation::erase ? " erase" : " write"));
        boot_loader_model done(test.profile);
        const reply carried_out = start(done, test.kind, t0);
        EXPECT_EQ(carried_out.poll_timeout, test.reported_ms);
        EXPECT_EQ(carried_out.state, emulator::state_dnbusy);
        // Asked once the flash is done, though before the reported wait is over.
        const reply after = done.getstatus(t0 + test.done_after);
        EXPECT_EQ(after.delay, milliseconds(0));
        EXPECT_EQ(after.state, emulator::state_dnload_idle);
        if (test.kind == operation::write) {
            EXPECT_EQ(done.memory().at(2047), 0x5A);
        }

        boot_loader_model busy(test.profile);
        start(busy, test.kind, t0);
        // Asked a moment early, the part keeps the host waiting until the flash is done.
        const reply early = busy.getstatus(t0 + test.done_after - milliseconds(1));
        EXPECT_EQ(early.delay, milliseconds(1));
        EXPECT_EQ(early.state, emulator::state_dnload_idle);
    }
}

TEST(TimingProfiles, UnknownNameListsTheProfiles)
{
    try {
        emulator::timing_named("fast");
        FAIL() << "no error";
    } catch (const emulator::description_error& error) {
        EXPECT_STREQ(error.what(), "unknown timing profile \"fast\" (profiles: zero, realistic, rom)");
    }
}

}  // namespace
