/*
 * Checks how errors are reported on standard error and how fatal ones unwind. The tests that look
 * at output capture the streams before they provoke the error, then compare the captured text.
 * Fatal calls go through one helper, which turns the thrown exit back into a status number.
 */
#include "captured_streams.h"
#include "diagnostics.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <libusb.h>

using namespace vornix;

namespace {

int status_of(void (*failing)())
{
    // Only engine_exit is caught here. A call that returns normally is recorded as a failure, and
    // the -1 then matches none of the expected statuses.
    try {
        failing();
    } catch (const engine_exit& exit) {
        return exit.status;
    }
    ADD_FAILURE() << "no fatal error";
    return -1;
}

TEST(Diagnostics, ReportErrorAddsItsOwnLineEnd)
{
    captured_streams streams;
    report_error("Cannot open device: %s", libusb_error_name(LIBUSB_ERROR_NO_DEVICE));
    report_error("carries its own line end\n");
    EXPECT_EQ(streams.err(), "Cannot open device: LIBUSB_ERROR_NO_DEVICE\ncarries its own line end\n\n");
    EXPECT_EQ(streams.out(), "");
}

TEST(Diagnostics, FatalErrorReportsThenUnwindsWithItsStatus)
{
    captured_streams streams;
    const int status = status_of([] {
        fatal_error(status_io_error, "error get_status: %s", libusb_error_name(LIBUSB_ERROR_PIPE));
    });
    EXPECT_EQ(status, 74);
    EXPECT_EQ(streams.err(), "error get_status: LIBUSB_ERROR_PIPE\n");
}

TEST(Diagnostics, SystemErrorFormPutsTheSystemTextFirst)
{
    captured_streams streams;
    // Set right before the call, since other library calls in between may change errno.
    errno = ENOENT;
    report_system_error("Could not open file %s for reading", "missing.bin");
    errno = EEXIST;
    const int status = status_of([] { fatal_system_error(status_no_input, "Cannot open file %s", "x"); });
    EXPECT_EQ(status, 66);
    // One strerror text at a time: a C library may answer every call from one buffer.
    std::string expected = std::strerror(ENOENT);
    expected += ": Could not open file missing.bin for reading\n";
    expected += std::strerror(EEXIST);
    expected += ": Cannot open file x\n";
    EXPECT_EQ(streams.err(), expected);
}

TEST(Diagnostics, FailedAllocationNamesTheLow32BitsOfTheSize)
{
    captured_streams streams;
    // Far beyond any address space, with 5000000000 in its low 33 bits.
    static const std::size_t impossible = (std::size_t{1} << 62) | std::size_t{5000000000};
    // The size is static, so the lambda needs no capture and still converts to a plain function
    // pointer. The report shows 5000000000 - 4294967296 = 705032704.
    const int status = status_of([] { std::free(dfu_malloc(impossible)); });
    EXPECT_EQ(status, 70);
    // A sanitizer runtime may say its own word about the failed allocation first.
    const std::string message = "Cannot allocate memory of size 705032704 bytes\n";
    const std::string& err = streams.err();
    EXPECT_TRUE(err == message || err.ends_with("\n" + message)) << err;
}

TEST(Diagnostics, ZeroByteAllocationStillGivesABlock)
{
    // The C standard lets malloc(0) return null, which would look like a failed allocation.
    void* block = dfu_malloc(0);
    EXPECT_NE(block, nullptr);
    std::free(block);
}

}  // namespace
