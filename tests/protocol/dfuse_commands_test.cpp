// DfuSe special commands and data blocks on the wire, and how their status polling
// treats stalls, zero poll timeouts, busy devices and error states.

#include "captured_streams.h"
#include "dfuse_bench.h"
#include "dfuse_commands.h"
#include "device_waits.h"
#include "dfuse_target.h"
#include "fake_device_clock.h"
#include "memory_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <utility>
#include <vector>

using namespace vornix;

namespace {

class DfuseCommands : public dfuse_bench_test {
protected:
    dfu_interface& open(const std::string& description)
    {
        open_device(description);
        record().memory_layout = memory_layout_parse(record().interface_name.c_str());
        return record();
    }
};

TEST_F(DfuseCommands, SendEachCommandAsItsDfuseBytes)
{
    dfu_interface& loader = open("tessaro");
    dfuse_command(run(), loader, 0x08000000, dfuse_special_command::set_address);
    dfuse_command(run(), loader, 0x08000123, dfuse_special_command::erase_page);
    dfuse_command(run(), loader, 0, dfuse_special_command::mass_erase);
    // The part answers busy once, then wipes itself and resets without another word.
    EXPECT_TRUE(dfuse_read_unprotect(run(), loader).ok());

    const std::vector<std::string> expected = {
        "set-address 21 01 0000 0000 0005 2100000008 ok",
        "getstatus a1 03 0000 0000 0006 000000000400 ok",
        "getstatus a1 03 0000 0000 0006 000000000500 ok",
        "erase 21 01 0000 0000 0005 4123010008 ok",
        "getstatus a1 03 0000 0000 0006 000000000400 ok",
        "getstatus a1 03 0000 0000 0006 000000000500 ok",
        "mass-erase 21 01 0000 0000 0001 41 ok",
        "getstatus a1 03 0000 0000 0006 000000000400 ok",
        "getstatus a1 03 0000 0000 0006 000000000500 ok",
        "unprotect 21 01 0000 0000 0001 92 ok",
        "getstatus a1 03 0000 0000 0006 000000000400 ok",
    };
    std::vector<std::string> sent = requests_since_open();
    // The part then leaves the bus and comes back; the log goes on with that.
    sent.resize(std::min(sent.size(), expected.size()));
    EXPECT_EQ(sent, expected);
}

enum class step { erase_page, mass_erase, set_address, write_chunk, leave_request };

const std::vector<unsigned char> block(2048, 0x5A);

// The step's result: 0 when it came through; for a block that failed without ending the
// run, libusb's code, or -1 for a block the part did not take.
int perform(step action, run_context& run, dfu_interface& loader)
{
    switch (action) {
    case step::erase_page:
        dfuse_command(run, loader, 0x08000000, dfuse_special_command::erase_page);
        return 0;
    case step::mass_erase:
        dfuse_command(run, loader, 0, dfuse_special_command::mass_erase);
        return 0;
    case step::set_address:
        dfuse_command(run, loader, 0x08000000, dfuse_special_command::set_address);
        return 0;
    case step::write_chunk: {
        const operation_result written =
            dfuse_write_chunk(run, loader, block.data(), static_cast<std::uint16_t>(block.size()), 2);
        if (written.ok())
            return 0;
        EXPECT_EQ(written.status, 74);
        return written.libusb_code != 0 ? written.libusb_code : -1;
    }
    case step::leave_request:
        return dfuse_send_leave_request(run, loader).bStatus == dfu_status_ok ? 0 : -1;
    }
    return 0;
}

struct polling_case {
    const char* name;
    const char* device;
    step action;
    std::optional<int> exit_status;  // nothing: the operation returns result
    int result;
    std::size_t getstatus_requests;
    std::string err;
    std::string out;
    int verbose = 0;
    bool fast = false;
    bool will_reset = false;
};

void PrintTo(const polling_case& given, std::ostream* out)
{
    *out << given.name;
}

class Polling : public DfuseCommands, public testing::WithParamInterface<polling_case> {};

TEST_P(Polling, FollowsTheDevicesReplies)
{
    const polling_case& given = GetParam();
    dfu_interface& loader = open(given.device);
    run().target.fast = given.fast;
    run().target.will_reset = given.will_reset;
    this_process().verbose_level = given.verbose;

    int result = 0;
    captured_streams streams;
    const std::optional<int> status = exit_status_of([&] { result = perform(given.action, run(), loader); });
    this_process().verbose_level = 0;

    EXPECT_EQ(status, given.exit_status);
    if (!given.exit_status) {
        EXPECT_EQ(result, given.result);
    }
    EXPECT_EQ(streams.err(), given.err);
    EXPECT_EQ(streams.out(), given.out);
    const std::vector<std::string> sent = requests_since_open();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& line) { return line.rfind("getstatus", 0) == 0; }),
              static_cast<std::ptrdiff_t>(given.getstatus_requests));
}

const std::string pipe_error = "-9 (LIBUSB_ERROR_PIPE)";
const std::string erase_trace = "Erasing page size 2048 at address 0x08000000, page starting at 0x08000000\n";
const std::string stall_trace = "* Device stalled USB pipe, reusing last poll timeout\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, Polling,
    testing::Values(
        polling_case{"ThreeStallsAfterAnEraseAreTolerated",
                     "tessaro,fault=stall@getstatus#1,fault=stall@getstatus#2,fault=stall@getstatus#3",
                     step::erase_page, std::nullopt, 0, 5, erase_trace + stall_trace + stall_trace + stall_trace, "", 1},
        polling_case{"TheFourthStallIsFatal", "tessaro,fault=stall@getstatus#1+", step::erase_page, 74, 0, 4,
                     "Error during special command \"ERASE_PAGE\" get_status: " + pipe_error + "\n", ""},
        polling_case{"AStallAfterAZeroPollTimeoutIsFatal", "tessaro,fault=stall@getstatus#2", step::erase_page, 74, 0,
                     2, "Error during special command \"ERASE_PAGE\" get_status: " + pipe_error + "\n", ""},
        polling_case{"AHundredZeroTimeoutRepliesMeanStuck", "tessaro,fault=busy@getstatus#1+", step::erase_page, 74, 0,
                     100,
                     "Device stopped answering: stuck in dfuDNBUSY during command ERASE_PAGE, 100 replies in a row "
                     "asked for no wait\n",
                     ""},
        // The part never saw the block: back in dfuIDLE, it has not taken it.
        polling_case{"AChunkAnsweredWithIdleHasNotBeenTaken", "tessaro,fault=ignore@write", step::write_chunk,
                     std::nullopt, -1, 1, "DFU state(2) = dfuIDLE, status(0) = No error condition is present\n",
                     " failed!\n"},
        polling_case{"ACommandFirstAnsweredWithIdleIsAProtocolError", "tessaro,fault=ignore@erase", step::erase_page,
                     76, 0, 1,
                     "DFU state(2) = dfuIDLE, status(0) = No error condition is present\n"
                     "Wrong state after command \"ERASE_PAGE\" download\n",
                     ""},
        polling_case{"ARefusedCommandIsFatal", "tessaro,fault=stall@erase", step::erase_page, 74, 0, 0,
                     "dfuse_download: libusb_control_transfer returned " + pipe_error + "\n" +
                         "Error during special command \"ERASE_PAGE\" download: " + pipe_error + "\n",
                     ""},
        polling_case{"ACommandEndingInAnErrorStatusIsFatal", "tessaro,fault=status=4@erase", step::erase_page, 74, 0,
                     2, "ERASE_PAGE not correctly executed\n", ""},
        polling_case{"AMassEraseAnnouncingAHundredMillisecondsWaitsThirtyFiveSeconds",
                     "tessaro,fault=poll=100@getstatus#1", step::mass_erase, std::nullopt, 0, 2,
                     "   Poll timeout 35000 ms on command MASS_ERASE (state=dfuDNBUSY)\n"
                     "   Poll timeout 0 ms on command MASS_ERASE (state=dfuDNLOAD-IDLE)\n",
                     "Setting timeout to 35 seconds\n", 2, true},
        polling_case{"AChunkWithWillResetEndsAtBusy", "tessaro", step::write_chunk, std::nullopt, 0, 1, "", "", 0,
                     false, true},
        polling_case{"AChunkWithWillResetEndsAtAStall", "tessaro,fault=stall@getstatus#1", step::write_chunk,
                     std::nullopt, -1, 1,
                     "DFU state(4) = dfuDNBUSY, status(14) = Something went wrong, but the device does not know "
                     "what it was\n",
                     " failed!\n", 0, false, true},
        polling_case{"AChunkEndingInErrorReturnsMinusOne", "tessaro,fault=status=3@write", step::write_chunk,
                     std::nullopt, -1, 2, "DFU state(10) = dfuERROR, status(3) = Device is unable to write memory\n",
                     " failed!\n"},
        polling_case{"AChunkWhoseStatusStallsFourTimesReturnsTheCode", "tessaro,fault=stall@getstatus#1+",
                     step::write_chunk, std::nullopt, -9, 4, "Error during download get_status: " + pipe_error + "\n",
                     ""},
        polling_case{"ARefusedChunkIsFatal", "tessaro,fault=stall@write", step::write_chunk, 74, 0, 0,
                     "dfuse_download: libusb_control_transfer returned " + pipe_error + "\n" +
                         "Error during download: " + pipe_error + "\n",
                     ""}),
    [](const testing::TestParamInfo<polling_case>& named) { return std::string(named.param.name); });

// On a clock that moves only by the engine's waits: every poll of a part that is still
// working waits what it asked for, or the shortest interval under fast or when it asks
// for none, and a part that never finishes is given up with what it kept asking for.
struct clocked_case {
    const char* name;
    const char* device;
    step action;
    bool fast;
    std::optional<int> exit_status;  // nothing: the step returns result
    int result;
    std::string err;
    std::size_t getstatus_requests;
    std::vector<std::chrono::milliseconds> waits;
};

void PrintTo(const clocked_case& given, std::ostream* out)
{
    *out << given.name;
}

class OnTheDeviceClock : public DfuseCommands, public testing::WithParamInterface<clocked_case> {};

// On a clock that moves only by waits, a host that polls without waiting never reaches a
// deadline; the part leaves the bus at this poll, so such a host fails the test instead
// of hanging it. No case polls this often.
const std::string leaves_when_spun = ",fault=drop@getstatus#3000";

TEST_P(OnTheDeviceClock, WaitsBetweenPolls)
{
    const clocked_case& given = GetParam();
    dfu_interface& loader = open(given.device + leaves_when_spun);
    run().target.fast = given.fast;
    const fake_device_clock clock;
    int result = 0;
    captured_streams streams;
    EXPECT_EQ(exit_status_of([&] { result = perform(given.action, run(), loader); }), given.exit_status);
    if (!given.exit_status) {
        EXPECT_EQ(result, given.result);
    }
    EXPECT_EQ(streams.err(), given.err);
    EXPECT_EQ(device().request_count("getstatus"), given.getstatus_requests);
    EXPECT_EQ(clock.waits(), given.waits);
}

std::vector<std::chrono::milliseconds> waits_of(std::initializer_list<std::pair<std::size_t, int>> runs)
{
    std::vector<std::chrono::milliseconds> waits;
    for (const auto& [count, milliseconds] : runs)
        waits.insert(waits.end(), count, std::chrono::milliseconds(milliseconds));
    return waits;
}

// Polled every 100 ms from 0 s to 10 s, the shortest bound: 101 polls, 100 waits.
const std::vector<std::chrono::milliseconds> hundred_ms_until_the_bound = waits_of({{100, 100}});
const std::string still_there = "asked for 100 ms each time, still there after 10 s\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, OnTheDeviceClock,
    testing::Values(
        clocked_case{"ABusyEraseIsGivenUpAtTheShortestBound", "tessaro,fault=busy=100@erase", step::erase_page, false,
                     74, 0, "Device stopped answering: stuck in dfuDNBUSY during command ERASE_PAGE, " + still_there,
                     101, hundred_ms_until_the_bound},
        clocked_case{"ABlockInDownloadSyncIsGivenUpAtTheShortestBound", "tessaro,fault=sync=100@write",
                     step::write_chunk, false, 74, 0,
                     "Device stopped answering: stuck in dfuDNLOAD-SYNC during download, " + still_there, 101,
                     hundred_ms_until_the_bound},
        clocked_case{"ASetAddressAskingForAWaitIsGivenUpAtTheShortestBound", "tessaro,fault=busy=100@set-address",
                     step::set_address, false, 74, 0,
                     "Device stopped answering: stuck in dfuDNBUSY during command SET_ADDRESS, " + still_there, 101,
                     hundred_ms_until_the_bound},
        clocked_case{"ALeaveRequestLeftBusyIsGivenUpAtTheShortestBound", "tessaro,after-leave=manifest,fault=busy=100@leave",
                     step::leave_request, false, 74, 0,
                     "Device stopped answering: stuck in dfuDNBUSY during download, " + still_there, 101,
                     hundred_ms_until_the_bound},
        // The first reply asks for 10 ms, every later one for 100.
        clocked_case{"WaitsThatDifferAreReportedAsTheirRange", "tessaro,fault=busy=100@erase,fault=poll=10@getstatus#1",
                     step::erase_page, false, 74, 0,
                     "Device stopped answering: stuck in dfuDNBUSY during command ERASE_PAGE, asked for between 10 and "
                     "100 ms each time, still there after 10 s\n",
                     102, waits_of({{1, 10}, {100, 100}})},
        // A part that asks for long waits gets ten of them.
        clocked_case{"ALongWaitIsGivenTenTimesOver", "tessaro,fault=busy=5000@erase", step::erase_page, false, 74, 0,
                     "Device stopped answering: stuck in dfuDNBUSY during command ERASE_PAGE, asked for 5000 ms each "
                     "time, still there after 50 s\n",
                     11, waits_of({{10, 5000}})},
        clocked_case{"AWaitAboveTheCapIsGivenTenCappedWaits", "tessaro,fault=busy=16777215@erase", step::erase_page,
                     false, 74, 0,
                     "Device stopped answering: stuck in dfuDNBUSY during command ERASE_PAGE, asked for 16777215 ms "
                     "each time, still there after 600 s\n",
                     11, waits_of({{10, 60000}})},
        // The mass erase asks for 100 ms, is waited for 35 s, then 20 s more at 100 ms.
        clocked_case{"AMassEraseGetsItsOwnWaitAndAMargin", "tessaro,fault=busy=100@mass-erase", step::mass_erase,
                     false, 74, 0,
                     "Device stopped answering: stuck in dfuDNBUSY during command MASS_ERASE, " +
                         std::string("asked for 100 ms each time, still there after 55 s\n"),
                     202, waits_of({{1, 35000}, {200, 100}})},
        // The first three polls without a wait come at once, the rest a millisecond apart.
        clocked_case{"AZeroWaitPartIsPolledAtOnceThenAtTheShortestInterval", "tessaro,fault=busy=0@write",
                     step::write_chunk, false, 74, 0,
                     "Device stopped answering: stuck in dfuDNBUSY during download, 100 replies in a row asked for no "
                     "wait\n",
                     100, waits_of({{96, 1}})},
        // Five replies ask for 100 ms, then the erase is done.
        clocked_case{"ABusyPartUnderFastIsPolledAtOnceThenAtTheShortestInterval",
                     "tessaro,fault=busy=100@getstatus#1,fault=busy=100@getstatus#2,fault=busy=100@getstatus#3,"
                     "fault=busy=100@getstatus#4,fault=busy=100@getstatus#5",
                     step::erase_page, true, std::nullopt, 0, "", 6, waits_of({{2, 1}})},
        // A wait between them starts the count again.
        clocked_case{"AWaitEndsARunOfPollsWithout",
                     "tessaro,fault=busy=0@getstatus#1,fault=busy=0@getstatus#2,fault=busy=0@getstatus#3,"
                     "fault=busy=5@getstatus#4,fault=busy=0@getstatus#5,fault=busy=0@getstatus#6,"
                     "fault=busy=0@getstatus#7,fault=busy=0@getstatus#8",
                     step::write_chunk, false, std::nullopt, 0, "", 9, waits_of({{1, 5}, {1, 1}})},
        // The stall reuses the wait of the reply before it.
        clocked_case{"ASetAddressWaitsWhatItAsksForAcrossAStall",
                     "tessaro,fault=poll=5000@getstatus#1,fault=stall@getstatus#2", step::set_address, false,
                     std::nullopt, 0, "", 3, waits_of({{2, 5000}})}),
    [](const testing::TestParamInfo<clocked_case>& named) { return std::string(named.param.name); });

TEST_F(DfuseCommands, EachRequestedWaitIsCappedAndTheMassEraseWaitFitsUnderTheCap)
{
    dfu_interface& loader = open("tessaro,fault=poll=16777215@getstatus#1,fault=poll=100@getstatus#3");
    const fake_device_clock clock;
    captured_streams streams;
    dfuse_command(run(), loader, 0x08000000, dfuse_special_command::erase_page);
    dfuse_command(run(), loader, 0, dfuse_special_command::mass_erase);
    EXPECT_EQ(clock.waits(), (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(longest_requested_wait_ms),
                                                                     std::chrono::milliseconds(35000)}));
}

TEST_F(DfuseCommands, EraseOutsideTheLayoutIsRefusedBeforeTheWire)
{
    dfu_interface& loader = open("tessaro");
    captured_streams streams;
    EXPECT_EQ(exit_status_of([&] { dfuse_command(run(), loader, 0x08080000, dfuse_special_command::erase_page); }),
              64);
    EXPECT_EQ(streams.err(), "Page at 0x08080000 can not be erased\n");
    EXPECT_TRUE(requests_since_open().empty());
}

}  // namespace
