// DfuSe upload and the leave request against the emulated boot loader in this process.

#include "captured_streams.h"
#include "dfuse_bench.h"
#include "dfuse_driver.h"
#include "scratch_folder.h"
#include "test_files.h"
#include "update_log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

using namespace vornix;

namespace {

// 524288 bytes, the length the driver reports when it limits an upload to the end of the segment.
constexpr std::size_t flash_size = 512 * 1024;

// Each test gets a boot loader whose whole flash holds a known pattern and a new, empty file for
// the upload. The driver writes through descriptor_, and uploaded() reads the result back through
// the same descriptor, hence the read and write access in SetUp.
class DfuseUpload : public dfuse_bench_test {
protected:
    void SetUp() override
    {
        image_ = std::make_unique<temporary_file>(pattern(flash_size));
        descriptor_ = open(folder_.file("upload.bin").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(descriptor_, 0);
    }
    void TearDown() override
    {
        close(descriptor_);
        // The override replaces the bench's own TearDown, so that one has to be called by hand,
        // after the file is closed.
        dfuse_bench_test::TearDown();
    }

    // The options are appended directly to the image path, so a non-empty string must begin with a
    // comma, as in ",name=...".
    dfu_interface& open_loader(const std::string& options = "")
    {
        return open_device("tessaro,image=" + image_->path() + options).front();
    }

    std::vector<std::uint8_t> uploaded() const
    {
        // One byte more than the flash holds: an upload that ran past the end shows up as a wrong
        // size instead of being cut to a match.
        std::vector<std::uint8_t> content(flash_size + 1);
        // pread starts at offset 0 wherever the upload left the file position, and does not move
        // it. A failed read gives an empty vector, which then fails the comparison.
        const ssize_t count = pread(descriptor_, content.data(), content.size(), 0);
        content.resize(count < 0 ? 0 : static_cast<std::size_t>(count));
        return content;
    }

    // The first count bytes of the emulated flash. Keep count within the memory's size, as resize
    // would pad a larger one with zeros.
    std::vector<std::uint8_t> flash_start(std::size_t count)
    {
        std::vector<std::uint8_t> memory = device().memory();
        memory.resize(count);
        return memory;
    }

    // The upload of a run whose target string is target.
    int upload_with(dfu_interface& loader, const char* target, int transfer_size = 2048)
    {
        run().settings.dfuse_string = target;
        // Only a run that returns gives a status here. A refusal that ends the run has to be
        // caught by wrapping the call in exit_status_of.
        return dfuse_run_upload(run(), loader, transfer_size, descriptor_).status;
    }

    int descriptor_ = -1;

private:
    std::unique_ptr<temporary_file> image_;
    scratch_folder folder_;
};

// Builds the log line of a successful upload request: block number and length as four hex digits
// each, then the data in hex. Block 2 with 904 bytes begins "read a1 02 0002 0000 0388 ". The
// length is not checked against the data, so the caller keeps the two equal.
std::string read_line(std::uint16_t block, std::uint16_t length, const std::vector<std::uint8_t>& data)
{
    char head[48];
    std::snprintf(head, sizeof head, "read a1 02 %04x 0000 %04x ", block, length);
    std::string line = head;
    for (std::uint8_t byte : data) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        line += hex;
    }
    return line + " ok";
}

TEST_F(DfuseUpload, ReadsAWholeSegmentFromTheAddress)
{
    dfu_interface& loader = open_loader();
    captured_streams streams;
    EXPECT_EQ(upload_with(loader, "0x08000000"), 0);
    EXPECT_EQ(uploaded(), device().memory());
    EXPECT_NE(streams.out().find("Limiting upload to end of memory segment, 524288 bytes\n"), std::string::npos)
        << streams.out();
}

// The device reads block b at its pointer + (b - 2) x the request's length, so a short
// last request is read as block 2 of its own address.
TEST_F(DfuseUpload, ShortLastBlockComesFromItsOwnAddress)
{
    dfu_interface& loader = open_loader();
    const std::vector<std::uint8_t> memory = device().memory();
    captured_streams streams;
    EXPECT_EQ(upload_with(loader, "0x08000000:5000"), 0);
    EXPECT_EQ(uploaded(), flash_start(5000));

    std::vector<std::string> expected;
    // An abort followed by a status answer whose fifth byte, 02, is dfuIDLE. The driver goes
    // through this between setting an address and reading, and again after the reads.
    const auto idle = [&expected] {
        expected.push_back("abort 21 06 0000 0000 0000 - ok");
        expected.push_back("getstatus a1 03 0000 0000 0006 000000000200 ok");
    };
    const auto from = [&memory](std::size_t offset, std::size_t count) {
        return std::vector<std::uint8_t>(memory.begin() + static_cast<std::ptrdiff_t>(offset),
                                         memory.begin() + static_cast<std::ptrdiff_t>(offset + count));
    };
    expect_command(expected, "set-address", 0x21, 0x08000000);
    idle();
    expected.push_back(read_line(2, 2048, from(0, 2048)));
    expected.push_back(read_line(3, 2048, from(2048, 2048)));
    idle();
    // 5000 bytes are 2048 + 2048 + 904, so the rest starts at offset 4096, or 0x1000. Asked for as
    // block 4 with length 904, it would come from (4 - 2) x 904 = 1808 instead.
    expect_command(expected, "set-address", 0x21, 0x08001000);
    idle();
    expected.push_back(read_line(2, 904, from(4096, 904)));
    idle();
    EXPECT_EQ(requests_since_open(), expected);
}

TEST_F(DfuseUpload, AddressInAWriteOnlySegmentIsRefused)
{
    // The letter d after the page size marks the pages as writable only; g would add reading and
    // erasing.
    dfu_interface& loader = open_loader(",name=@Internal Flash  /0x08000000/256*02Kd");
    captured_streams streams;
    EXPECT_EQ(exit_status_of([&] { upload_with(loader, "0x08000000"); }), 64);
    EXPECT_EQ(streams.err(), "Page at 0x08000000 is not readable\n");
    // The refusal comes from the layout alone, before the device receives a request.
    EXPECT_TRUE(requests_since_open().empty());
}

TEST_F(DfuseUpload, WithoutAddressOrLengthReadsTheDefaultFromThePointer)
{
    dfu_interface& loader = open_loader();
    captured_streams streams;
    EXPECT_EQ(upload_with(loader, ":force"), 0);
    EXPECT_EQ(streams.err(), "Unbound upload not supported on DfuSe devices\n");
    // rfind with position 0 matches only at the start, so the limit must be the first thing
    // printed.
    EXPECT_EQ(streams.out().rfind("Limiting default upload to 16384 bytes\n", 0), 0u) << streams.out();
    EXPECT_EQ(uploaded().size(), 16384u);
    EXPECT_EQ(uploaded(), flash_start(16384));
}

// Without an address the device reads on from its pointer, so the last block is asked
// for whole and only its first bytes kept.
TEST_F(DfuseUpload, WithoutAddressTheShortLastBlockComesFromItsOwnPlace)
{
    dfu_interface& loader = open_loader();
    captured_streams streams;
    // The third block is number 4, read whole from (4 - 2) x 2048 = 4096; of its 2048 bytes 904
    // are kept.
    EXPECT_EQ(upload_with(loader, ":5000"), 0);
    EXPECT_EQ(uploaded(), flash_start(5000));
}

// Block 65535 is followed by block 0, the command list: the device is pointed anew
// and the numbering starts again at 2.
TEST_F(DfuseUpload, TheBlockNumberNeverWraps)
{
    dfu_interface& loader = open_loader();
    captured_streams streams;
    // With one byte per block, blocks 2 to 65535 carry 65534 bytes. The 6 left over need a second
    // address, 0x08000000 + 65534 = 0x0800fffe, sent low byte first as feff0008.
    constexpr std::size_t length = 65534 + 6;
    EXPECT_EQ(upload_with(loader, "0x08000000:65540", 1), 0);
    EXPECT_EQ(uploaded(), flash_start(length));
    std::vector<std::string> addresses;
    for (const std::string& line : requests_since_open())
        if (line.rfind("set-address ", 0) == 0)
            addresses.push_back(line);
    EXPECT_EQ(addresses, (std::vector<std::string>{"set-address 21 01 0000 0000 0005 2100000008 ok",
                                                   "set-address 21 01 0000 0000 0005 21feff0008 ok"}));
}

// 1000000 bytes in blocks of 8 are 125000 blocks. Pointing the device anew needs a known address,
// so without one the numbering cannot start again.
TEST_F(DfuseUpload, WithoutAddressAReadPastBlock65535IsRefusedBeforeTheFirstRequest)
{
    dfu_interface& loader = open_loader();
    captured_streams streams;
    EXPECT_EQ(exit_status_of([&] { upload_with(loader, ":1000000", 8); }), 64);
    EXPECT_NE(streams.err().find("Reading 1000000 bytes in blocks of 8 needs more than 65534 blocks, which only an "
                                 "address allows\n"),
              std::string::npos)
        << streams.err();
    EXPECT_TRUE(requests_since_open().empty());
}

TEST_F(DfuseUpload, AFileThatCannotBeWrittenEndsTheRunWith74)
{
    dfu_interface& loader = open_loader();
    // A folder of its own, since the fixture's file is open for writing. The read-only descriptor
    // makes the driver's write to the file fail while the device itself answers normally.
    const scratch_folder folder;
    const std::string name = folder.write("upload.bin", {});
    const int read_only = open(name.c_str(), O_RDONLY);
    ASSERT_GE(read_only, 0);
    run().settings.dfuse_string = "0x08000000:4096";
    captured_streams streams;
    EXPECT_EQ(exit_status_of([&] { static_cast<void>(dfuse_run_upload(run(), loader, 2048, read_only)); }), 74);
    close(read_only);
}

class DfuseLeave : public dfuse_bench_test {
protected:
    int leave_with(dfu_interface& loader, const char* target)
    {
        run().settings.dfuse_string = target;
        return dfuse_leave(run(), &loader).status;
    }
};

// The part answers dfuMANIFEST and then starts its application: it is gone because it
// did what was asked.
TEST_F(DfuseLeave, APartThatLeavesTheBusAfterManifestHasLeft)
{
    dfu_interface& loader = open_device("tessaro").front();
    captured_streams streams;
    EXPECT_TRUE(dfuse_leave(run(), &loader).ok());
    EXPECT_EQ(streams.out(), "Submitting leave request...\nTransitioning to dfuMANIFEST state\n");
    EXPECT_EQ(streams.err(), "");
    EXPECT_FALSE(device().present());
}

// Here the part is gone before it has reported dfuMANIFEST, so its absence counts as a failure,
// unlike in the test above. The output accordingly lacks the line about the transition.
TEST_F(DfuseLeave, QuietLeaveOfAPartThatDropsOffReportsTheErrorState)
{
    dfu_interface& gd32 = open_device(
        "tessaro,vid=28e9,pid=0189,release=0189,serial=3CBJ,strings=raw-utf8,alts=1,fault=drop-after@leave").front();
    captured_streams streams;
    EXPECT_EQ(dfuse_leave(run(), &gd32).status, status_leave_failed);
    EXPECT_EQ(streams.out(), "Submitting leave request...\n");
    EXPECT_EQ(streams.err(), "Error: DFU state is DFU Error (expected Manifest)\n");
}

// A manifestation tolerant part back in dfuIDLE after the leave request has not left.
TEST_F(DfuseLeave, APartThatStaysIdleHasNotLeft)
{
    dfu_interface& loader = open_device("tessaro,after-leave=idle").front();
    captured_streams streams;
    EXPECT_EQ(dfuse_leave(run(), &loader).status, status_leave_failed);
    EXPECT_EQ(streams.err(), "Error: DFU state is DFU Idle (expected Manifest)\n");
    // An exact count, so a driver that kept polling the idle part would fail here.
    EXPECT_EQ(device().request_count("getstatus"), 3u);
}

TEST_F(DfuseLeave, SetsTheAddressFirstWhenOneIsGiven)
{
    dfu_interface& loader = open_device("tessaro").front();
    captured_streams streams;
    EXPECT_EQ(leave_with(loader, "0x08000000"), 0);
    const std::vector<std::string> sent = requests_since_open();
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ(sent[0], "set-address 21 01 0000 0000 0005 2100000008 ok");
    // State 05 is dfuDNLOAD-IDLE: the leave request, a download of zero length, follows the
    // address without an abort between them.
    EXPECT_EQ(sent[3], "getstatus a1 03 0000 0000 0006 000000000500 ok");
    EXPECT_EQ(sent[4], "leave 21 01 0002 0000 0000 - ok");
}

}  // namespace
