// The DFU class requests on the wire, against the emulated boot loader in this process.

#include "engine_entry.h"
#include "bench_fixture.h"
#include "captured_streams.h"
#include "diagnostics.h"
#include "dfu_requests.h"
#include "options.h"
#include "probing.h"
#include "quirks.h"
#include "usb_resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <libusb.h>

using namespace vornix;

namespace {

// Plugs one boot loader, probes it and opens its first record with interface 0 claimed.
class DfuRequests : public emulated_usb_test {
protected:
    // The returned reference points into probed_, so it holds until TearDown clears that vector.
    // Nothing may probe into the vector again while a test uses the record.
    dfu_interface& open_loader(const std::string& description)
    {
        loader_ = &add_device(description + ",alts=1,serial=");
        // Settings are process-wide and could carry over from an earlier test, so they are reset
        // before probing reads them.
        reset_process_settings();
        libusb_context* created = nullptr;
        EXPECT_EQ(libusb_init(&created), 0);
        context_.reset(created);
        probe_usb_devices(context_.get(), device_filters{}, probed_);
        EXPECT_FALSE(probed_.empty());
        dfu_interface& record = probed_.front();
        EXPECT_EQ(libusb_open(record.device.get(), &record.handle), 0);
        EXPECT_EQ(libusb_claim_interface(record.handle, 0), 0);
        // Taken last, so that requests made by probing, opening and claiming stay out of
        // requests_since_open.
        probe_log_size_ = loader_->log_lines().size();
        return record;
    }

    // What went over the wire since the record was opened.
    std::vector<std::string> requests_since_open() const
    {
        const std::vector<std::string> log = loader_->log_lines();
        return {log.begin() + static_cast<std::ptrdiff_t>(probe_log_size_), log.end()};
    }

    // The status that dfu_return_to_idle's fatal error unwinds with, or -1 when it returns.
    static int return_to_idle_exit_status(dfu_interface& record)
    {
        // The engine reports a fatal error by throwing engine_exit, which lets the test read the
        // status without ending the process.
        try {
            dfu_return_to_idle(record);
        } catch (const engine_exit& exit) {
            return exit.status;
        }
        return -1;
    }

    void TearDown() override
    {
        // libusb needs the interface released and the handle closed before its context is torn
        // down, and the device references in the records dropped as well. The order here is
        // handle, records, context, then the emulated bench. The handle is null when opening
        // failed.
        if (!probed_.empty() && probed_.front().handle != nullptr) {
            libusb_release_interface(probed_.front().handle, 0);
            libusb_close(probed_.front().handle);
            probed_.front().handle = nullptr;
        }
        probed_.clear();
        context_.reset();
        emulated_usb_test::TearDown();
    }

private:
    emulator::emulated_device* loader_ = nullptr;
    std::size_t probe_log_size_ = 0;
    usb_context context_;
    std::vector<dfu_interface> probed_;
};

TEST_F(DfuRequests, EachWrapperSendsItsSetupPacket)
{
    dfu_interface& record = open_loader("tessaro");
    libusb_device_handle* handle = record.handle;
    dfu_status status;

    // A complete GETSTATUS reply is six bytes: status, three bytes of poll timeout, state and
    // string index.
    EXPECT_EQ(dfu_req_getstatus(record, status), 6);
    // The DfuSe set-address command: opcode 0x21, then the address with its low byte first, here
    // 0x08000000.
    const unsigned char set_address[] = {0x21, 0x00, 0x00, 0x00, 0x08};
    EXPECT_EQ(dfu_req_dnload(handle, 0, sizeof set_address, 0, set_address), 5);
    // The command takes two status reads to finish: the first reports state 4 (dfuDNBUSY), the
    // second state 5 (dfuDNLOAD-IDLE). The abort then returns the device to idle before the
    // upload.
    EXPECT_EQ(dfu_req_getstatus(record, status), 6);
    EXPECT_EQ(dfu_req_getstatus(record, status), 6);
    EXPECT_EQ(dfu_req_abort(handle, 0), 0);
    unsigned char commands[4] = {};
    EXPECT_EQ(dfu_req_upload(handle, 0, sizeof commands, 0, commands), 4);
    // Uploading block 0 returns the opcodes of the commands the device accepts, among them 0x21 to
    // set the address and 0x41 to erase.
    EXPECT_EQ(std::vector<unsigned char>(commands, commands + 4), (std::vector<unsigned char>{0x00, 0x21, 0x41, 0x92}));
    EXPECT_EQ(dfu_req_abort(handle, 0), 0);
    EXPECT_EQ(dfu_req_dnload(handle, 0, 0, 2, nullptr), 0);
    // libusb reports a stalled control request as LIBUSB_ERROR_PIPE. The timeout of 1000 travels
    // in wValue and shows up as 03e8 in the log.
    EXPECT_EQ(dfu_req_detach(handle, 0, 1000), LIBUSB_ERROR_PIPE);
    EXPECT_EQ(dfu_req_clrstatus(handle, 0), 0);

    // Each line holds the kind of request, then bmRequestType, bRequest, wValue, wIndex and
    // wLength in hex, the data bytes or a dash, and the outcome.
    const std::vector<std::string> expected = {
        "getstatus a1 03 0000 0000 0006 000000000200 ok",
        "set-address 21 01 0000 0000 0005 2100000008 ok",
        "getstatus a1 03 0000 0000 0006 000000000400 ok",
        "getstatus a1 03 0000 0000 0006 000000000500 ok",
        "abort 21 06 0000 0000 0000 - ok",
        "commands a1 02 0000 0000 0004 00214192 ok",
        "abort 21 06 0000 0000 0000 - ok",
        // A zero-length DNLOAD is the DfuSe leave request to this device.
        "leave 21 01 0002 0000 0000 - ok",
        "detach 21 00 03e8 0000 0000 - stall",
        "clrstatus 21 04 0000 0000 0000 - ok",
    };
    EXPECT_EQ(requests_since_open(), expected);
}

TEST_F(DfuRequests, InterfaceNumberTravelsInIndex)
{
    dfu_interface& record = open_loader("tessaro");
    static_cast<void>(dfu_req_abort(record.handle, 3));
    const std::vector<std::string> sent = requests_since_open();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rfind("abort 21 06 0000 0003 0000 - ", 0), 0u) << sent[0];
}

// The erase poll timeout of the realistic profile is 100 ms.
TEST_F(DfuRequests, GetStatusDecodesTheReply)
{
    dfu_interface& record = open_loader("tessaro,timing=realistic");
    // An erase opcode without an address erases the whole flash. The next GETSTATUS reports it as
    // busy, along with the time to wait.
    const unsigned char mass_erase[] = {0x41};
    ASSERT_EQ(dfu_req_dnload(record.handle, 0, 1, 0, mass_erase), 1);
    dfu_status status;
    EXPECT_EQ(dfu_req_getstatus(record, status), 6);
    EXPECT_EQ(status.bStatus, 0);
    // The reply carries the timeout as 64 00 00, low byte first, which is 0x64 = 100.
    EXPECT_EQ(status.bwPollTimeout, 100u);
    EXPECT_EQ(status.bState, dfu_state_dnbusy);
    EXPECT_EQ(status.iString, 0);
    EXPECT_EQ(requests_since_open().back(), "getstatus a1 03 0000 0000 0006 006400000400 ok");
}

TEST_F(DfuRequests, FixedPollQuirkReplacesThePollTimeout)
{
    dfu_interface& record = open_loader("tessaro,timing=realistic,vid=1d50,pid=5117");
    // This vendor and product pair is what turns the quirk on. Checking it first keeps a changed
    // quirk table from looking like a decoding error.
    ASSERT_EQ(record.quirk_flags, QUIRK_FIXED_POLL);
    const unsigned char mass_erase[] = {0x41};
    ASSERT_EQ(dfu_req_dnload(record.handle, 0, 1, 0, mass_erase), 1);
    dfu_status status;
    EXPECT_EQ(dfu_req_getstatus(record, status), 6);
    EXPECT_EQ(status.bwPollTimeout, 5u);
    EXPECT_EQ(status.bState, dfu_state_dnbusy);
    // The device still asked for 100 ms on the wire. The 5 comes from the host side, after the
    // reply was received.
    EXPECT_EQ(requests_since_open().back(), "getstatus a1 03 0000 0000 0006 006400000400 ok");
}

struct poll_case {
    const char* description;
    std::uint32_t poll_timeout;
};

// GoogleTest calls this to show the parameter in its messages in place of a dump of its bytes.
void PrintTo(const poll_case& given, std::ostream* out)
{
    *out << given.description;
}

class PollTimeout : public DfuRequests, public testing::WithParamInterface<poll_case> {};

// The poll timeout is three bytes wide; the quirk replaces even a long one.
TEST_P(PollTimeout, TakesAllThreeBytesUnlessFixed)
{
    dfu_interface& record = open_loader(GetParam().description);
    dfu_status status;
    EXPECT_EQ(dfu_req_getstatus(record, status), 6);
    // The reply holds 10 27 00, which is 0x2710 = 10000. A decoder that took only the low byte
    // would give 16.
    EXPECT_EQ(status.bwPollTimeout, GetParam().poll_timeout);
    EXPECT_EQ(status.bState, dfu_state_dfu_idle);
    EXPECT_EQ(requests_since_open().back(), "getstatus a1 03 0000 0000 0006 001027000200 ok");
}

INSTANTIATE_TEST_SUITE_P(Replies, PollTimeout,
                         testing::Values(poll_case{"tessaro,fault=poll=10000@getstatus", 10000},
                                         poll_case{"tessaro,fault=poll=10000@getstatus,vid=1d50,pid=5117", 5}));

struct preset_case {
    const char* fault;
    // What dfu_req_getstatus returns: the number of bytes received, or a negative libusb error.
    int result;
};

void PrintTo(const preset_case& given, std::ostream* out)
{
    *out << given.fault;
}

class GetStatusPresets : public DfuRequests, public testing::WithParamInterface<preset_case> {};

TEST_P(GetStatusPresets, UnusableReplyReadsAsErrorWithoutWait)
{
    dfu_interface& record = open_loader(std::string("tessaro,fault=") + GetParam().fault);
    // Starts with values that no expectation below accepts, so a field left untouched by a failed
    // request is noticed.
    dfu_status status{1, 99, 2, 7};
    EXPECT_EQ(dfu_req_getstatus(record, status), GetParam().result);
    EXPECT_EQ(status.bStatus, dfu_status_err_unknown);
    EXPECT_EQ(status.bwPollTimeout, 0u);
    EXPECT_EQ(status.bState, dfu_state_error);
    EXPECT_EQ(status.iString, 0);
}

// Even five of the six bytes count as no reply: nothing of a partial answer is used, yet the
// caller still gets the true count or error.
INSTANTIATE_TEST_SUITE_P(Faults, GetStatusPresets,
                         testing::Values(preset_case{"short=5@getstatus", 5}, preset_case{"short=0@getstatus", 0},
                                         preset_case{"stall@getstatus", LIBUSB_ERROR_PIPE}));

TEST_F(DfuRequests, ReturnToIdleAbortsAndChecksTheState)
{
    dfu_interface& record = open_loader("tessaro");
    const unsigned char set_address[] = {0x21, 0x00, 0x00, 0x00, 0x08};
    // Leaves the device in the middle of a download, so that the abort has a state to undo.
    ASSERT_EQ(dfu_req_dnload(record.handle, 0, 5, 0, set_address), 5);
    captured_streams streams;
    dfu_return_to_idle(record);
    EXPECT_EQ(streams.err(), "");
    const std::vector<std::string> sent = requests_since_open();
    // The download above, one abort and one status read. The function neither polls repeatedly nor
    // clears the status on this path.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], "abort 21 06 0000 0000 0000 - ok");
    EXPECT_EQ(sent[2], "getstatus a1 03 0000 0000 0006 000000000200 ok");
}

TEST_F(DfuRequests, ReturnToIdleEndsTheRunWhenTheDeviceStaysInDownloadIdle)
{
    dfu_interface& record = open_loader("tessaro,fault=ignore@abort");
    const unsigned char set_address[] = {0x21, 0x00, 0x00, 0x00, 0x08};
    ASSERT_EQ(dfu_req_dnload(record.handle, 0, 5, 0, set_address), 5);
    dfu_status status;
    // Two reads are needed to pass through dfuDNBUSY into dfuDNLOAD-IDLE, the state that the
    // ignored abort then fails to leave.
    ASSERT_EQ(dfu_req_getstatus(record, status), 6);
    ASSERT_EQ(dfu_req_getstatus(record, status), 6);
    ASSERT_EQ(status.bState, dfu_state_dnload_idle);
    captured_streams streams;
    EXPECT_EQ(return_to_idle_exit_status(record), 1);
    // The message is the one for a wrong state, not for a failed request: the outcome is judged by
    // the state read back after the abort, here 5 where 2 was needed.
    EXPECT_EQ(streams.err(), "Failed to enter idle state on abort\n");
    EXPECT_EQ(requests_since_open().back(), "getstatus a1 03 0000 0000 0006 000000000500 ok");
}

struct return_case {
    const char* fault;
    std::string err;
};

void PrintTo(const return_case& given, std::ostream* out)
{
    *out << given.fault;
}

class ReturnToIdleFailure : public DfuRequests, public testing::WithParamInterface<return_case> {};

TEST_P(ReturnToIdleFailure, EndsTheRunWithStatusOne)
{
    dfu_interface& record = open_loader(std::string("tessaro,fault=") + GetParam().fault);
    // Capturing starts after the device is open, so output from probing cannot mix with the
    // expected message.
    captured_streams streams;
    EXPECT_EQ(return_to_idle_exit_status(record), 1);
    EXPECT_EQ(streams.err(), GetParam().err);
    EXPECT_EQ(streams.out(), "");
}

// The message tells which step failed. A short status reply is not a transfer error: it is turned
// into dfuERROR, so it ends in the idle-state message and not in the get_status one.
INSTANTIATE_TEST_SUITE_P(
    Faults, ReturnToIdleFailure,
    testing::Values(return_case{"stall@abort", "Error sending dfu abort request\n"},
                    return_case{"stall@getstatus", "Error during abort get_status\n"},
                    return_case{"short=5@getstatus", "Failed to enter idle state on abort\n"},
                    // The reply shows dfuERROR instead of dfuIDLE.
                    return_case{"status=10@getstatus", "Failed to enter idle state on abort\n"}));

}  // namespace
