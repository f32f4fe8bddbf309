/*
 * Loads firmware images made by the tests into a dfu_file record and compares its bytes, suffix
 * fields, prefix fields, exit status and printed text with literal expectations. A test builds
 * content with pattern, with_suffix or ti_stellaris, passes it through load_content or load, and
 * reads the outcome, so that a fatal load shows up as a status instead of ending the test process.
 * The same loader is also fed from FIFOs, pipes and standard input, where the size is not known
 * beforehand. Those standard input tests replace descriptor 0 of the whole process, so they must
 * not run beside other code that reads it. The checksum and write_block are tested directly.
 */
#include "test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#ifdef _WIN32
#include <io.h>
#endif

using namespace vornix;

namespace {

// Windows opens files as text unless told otherwise.
#ifdef _WIN32
constexpr int binary_mode = O_BINARY;
#else
constexpr int binary_mode = 0;
#endif

// Second line of the warning given when a missing or bad suffix is tolerated. The tests compare
// error output as a whole, so any change of wording must be made here too.
const std::string future_release = "A valid DFU suffix will be required in a future vornix release\n";

// Copies total_size bytes from the start of the buffer, so prefix and suffix are included and the
// result can be compared with the complete file content.
bytes loaded_bytes(const dfu_file& file)
{
    return bytes(file.data.get(), file.data.get() + file.total_size);
}

// Makes the file descriptor the process's standard input while it lives.
class standard_input_from {
public:
    // saved_ is initialised before the body runs, so it duplicates the old standard input before
    // dup2 replaces it. The caller keeps ownership of its descriptor and may close it at once.
    explicit standard_input_from(int descriptor) : saved_(dup(0)) { dup2(descriptor, 0); }
    ~standard_input_from()
    {
        // Puts the old input back before closing its duplicate; in the other order there would be
        // nothing left to restore from.
        dup2(saved_, 0);
        close(saved_);
    }
    // A copy would restore and close the same saved_ descriptor a second time.
    standard_input_from(const standard_input_from&) = delete;
    standard_input_from& operator=(const standard_input_from&) = delete;

private:
    int saved_;
};

// Loads "-" with standard input reading the file.
outcome load_from_standard_input(const temporary_file& source, dfu_file& file, suffix_rule suffix,
                                 int verbosity = 0)
{
    const int descriptor = open(source.path().c_str(), O_RDONLY);
    const standard_input_from redirect(descriptor);
    // Descriptor 0 now refers to the same open file, so this one is no longer needed. The redirect
    // itself lasts until load has returned, because locals are destroyed after the return value is
    // made.
    close(descriptor);
    file.path = "-";
    return load(file, suffix, PREFIX_OPTIONAL, verbosity);
}

TEST(DfuFileCrc, IsJamcrcWithItsCheckValueAndTheInverseOfZlibCrc32)
{
    // These nine digits are the customary check input for CRCs. CRC-32 gives 0xCBF43926 for them,
    // and inverting every bit gives 0x340BC6D9.
    const bytes digits = text_bytes("123456789");
    EXPECT_EQ(dfu_file_crc(digits.data(), digits.size()), 0x340BC6D9U);
    const bytes data = pattern(100000);
    EXPECT_EQ(dfu_file_crc(data.data(), data.size()),
              static_cast<std::uint32_t>(~crc32(0, data.data(), static_cast<uInt>(data.size()))));
    // With no bytes zlib's CRC is 0, whose inverse is all ones. The length of zero must keep the
    // null pointer from being read.
    EXPECT_EQ(dfu_file_crc(nullptr, 0), 0xFFFFFFFFU);
}

// One tolerated file: name becomes part of the test's name, so it may hold only letters, digits
// and underscores, and reason is the text between "Warning: " and the line's end.
struct unsuffixed_case {
    const char* name;
    bytes content;
    const char* reason;
};

class UnsuffixedFile : public testing::TestWithParam<unsuffixed_case> {};

TEST_P(UnsuffixedFile, LoadsWholeWithTheWarningAndAnyIdentifiers)
{
    dfu_file file;
    const outcome result = load_content(file, GetParam().content);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, std::string("Warning: ") + GetParam().reason + "\n" + future_release);
    EXPECT_EQ(loaded_bytes(file), GetParam().content);
    EXPECT_EQ(file.suffix_length, 0);
    EXPECT_EQ(file.prefix_length, 0);
    // A file without an accepted suffix gets 0xFFFF for each identifier and 0 for bcdDFU, even in
    // the wrong_crc case, where the rejected suffix holds 0x0483 and 0xDF11.
    EXPECT_EQ(file.idVendor, 0xFFFF);
    EXPECT_EQ(file.idProduct, 0xFFFF);
    EXPECT_EQ(file.bcdDevice, 0xFFFF);
    EXPECT_EQ(file.bcdDFU, 0);
}

bytes wrong_crc()
{
    bytes content = with_suffix(pattern(64), 0x0483, 0xDF11);
    // The CRC fills the last four bytes, so this flips one bit of it and leaves the signature
    // intact. The loader therefore gets as far as comparing checksums, and the stored value is
    // sure to differ from the computed one.
    content.back() ^= 0x80;
    return content;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnsuffixedFile,
    testing::Values(unsuffixed_case{"empty", {}, "File too short for DFU suffix"},
                    unsuffixed_case{"ten_bytes", pattern(10), "File too short for DFU suffix"},
                    unsuffixed_case{"fifteen_bytes", pattern(15), "File too short for DFU suffix"},
                    unsuffixed_case{"raw_image", pattern(4096), "Invalid DFU suffix signature"},
                    unsuffixed_case{"few_mebibytes", pattern(3 * 1024 * 1024 + 5), "Invalid DFU suffix signature"},
                    unsuffixed_case{"wrong_crc", wrong_crc(), "DFU suffix CRC does not match"}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(FirmwareFile, WrongCrcStillKeepsTheStoredCrc)
{
    const bytes content = wrong_crc();
    dfu_file file;
    load_content(file, content);
    std::uint32_t stored = 0;
    std::memcpy(&stored, content.data() + content.size() - 4, 4);
    EXPECT_EQ(file.dwCRC, stored);
}

TEST(FirmwareFile, ValidSuffixGivesItsFieldsAndVersionLine)
{
    const bytes image = pattern(1000);
    // The suffix declares 20 bytes instead of the usual 16, so a loader that assumed the fixed
    // size would fail the suffix_length check below.
    const bytes content = with_suffix(image, 0x0483, 0xDF11, 0x011A, 20);
    dfu_file file;
    const outcome result = load_content(file, content, SUFFIX_REQUIRED, PREFIX_OPTIONAL, 1);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "DFU suffix version 11a\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(loaded_bytes(file), content);
    EXPECT_EQ(file.suffix_length, 20);
    EXPECT_EQ(file.idVendor, 0x0483);
    EXPECT_EQ(file.idProduct, 0xDF11);
    // This value is not among the arguments above; with_suffix puts it in by itself.
    EXPECT_EQ(file.bcdDevice, 0x0200);
    EXPECT_EQ(file.bcdDFU, 0x011A);
}

TEST(FirmwareFile, SuffixAfterAFewMebibytes)
{
    const bytes content = with_suffix(pattern(5 * 1024 * 1024), 0x1234, 0x5678);
    dfu_file file;
    EXPECT_EQ(load_content(file, content).err, "");
    EXPECT_EQ(loaded_bytes(file), content);
    EXPECT_EQ(file.suffix_length, 16);
    EXPECT_EQ(file.idVendor, 0x1234);
}

// One load that must end the run. The statuses in these tests follow sysexits: 65 is bad data, 66
// missing input and 74 an input or output error.
struct fatal_case {
    const char* name;
    bytes content;
    suffix_rule suffix;
    prefix_rule prefix;
    int status;
    const char* err;
};

class FatalFile : public testing::TestWithParam<fatal_case> {};

TEST_P(FatalFile, EndsTheRunWithItsMessageAndStatus)
{
    dfu_file file;
    const outcome result = load_content(file, GetParam().content, GetParam().suffix, GetParam().prefix);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.err, GetParam().err);
}

// Builds an eight-byte header and the payload. The length goes in lowest byte first, so 300
// (0x12C) becomes 2C 01 00 00. It is a parameter of its own so that a test can declare a length
// that disagrees with the payload.
bytes ti_stellaris(std::uint32_t declared_length, const bytes& payload)
{
    bytes content = {0x01, 0x00, 0x02, 0x00};
    for (int shift = 0; shift < 32; shift += 8)
        content.push_back(static_cast<std::uint8_t>(declared_length >> shift));
    content.insert(content.end(), payload.begin(), payload.end());
    return content;
}

// A length of 15 is one below the 16-byte minimum, while 21 is valid in itself but too long for
// the tiny file. In suffix_required the reason comes without "Warning: " because the run ends. The
// prefix_forbidden case has to declare exactly its 40 payload bytes, or the header would not count
// as a prefix and nothing would be refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatalFile,
    testing::Values(
        fatal_case{"suffix_length_15", with_suffix(pattern(40), 1, 2, 0x0100, 15), SUFFIX_OPTIONAL, PREFIX_OPTIONAL,
                   65, "Unsupported DFU suffix length 15\n"},
        fatal_case{"suffix_longer_than_file", with_suffix(pattern(4), 1, 2, 0x0100, 21), SUFFIX_OPTIONAL,
                   PREFIX_OPTIONAL, 65, "Invalid DFU suffix length 21\n"},
        fatal_case{"suffix_forbidden", with_suffix(pattern(40), 1, 2), SUFFIX_FORBIDDEN, PREFIX_OPTIONAL, 65,
                   "Please remove existing DFU suffix before adding a new one.\n\n"},
        fatal_case{"suffix_required", pattern(40), SUFFIX_REQUIRED, PREFIX_OPTIONAL, 65,
                   "Invalid DFU suffix signature\nValid DFU suffix needed\n"},
        fatal_case{"prefix_required", with_suffix(pattern(40), 1, 2), SUFFIX_OPTIONAL, PREFIX_REQUIRED, 65,
                   "Valid DFU prefix needed\n"},
        fatal_case{"prefix_forbidden", with_suffix(ti_stellaris(40, pattern(40)), 1, 2), SUFFIX_OPTIONAL,
                   PREFIX_FORBIDDEN, 65, "A prefix already exists, please delete it first\n"}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(FirmwareFile, MissingFileIsNoInput)
{
    dfu_file file;
    file.path = "/nonexistent/image.bin";
    const outcome result = load(file);
    EXPECT_EQ(result.status, 66);
    EXPECT_EQ(result.err, "No such file or directory: Could not open file /nonexistent/image.bin for reading\n");
}

// Files of no size to ask for: procfs and FIFOs are Linux's.
#ifndef _WIN32
// A FIFO whose writing end this object holds, so that opening it for reading does not
// block.
class named_pipe {
public:
    named_pipe()
    {
        path_ = folder_.file("image.bin");
        mkfifo(path_.c_str(), 0600);
        // Opening for both reading and writing returns at once on Linux, where a write-only open
        // would wait for a reader. It also means the feeder's writes always have a reader, so they
        // cannot raise SIGPIPE.
        writer_ = open(path_.c_str(), O_RDWR);
    }
    ~named_pipe()
    {
        // A load that did not read to the end leaves the feeder waiting: drain the rest.
        if (feeder_.joinable()) {
            // Without O_NONBLOCK a read of the empty pipe could wait forever. Here it fails at
            // once, and the loop sleeps and looks at fed_ again.
            const int drain = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
            char rest[4096];
            while (!fed_)
                if (read(drain, rest, sizeof rest) <= 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            close(drain);
            feeder_.join();
        }
        // Still open only if feed was never called, since the feeder closes it and sets it to -1.
        // The join above makes reading writer_ here free of a race.
        if (writer_ >= 0)
            close(writer_);
    }
    named_pipe(const named_pipe&) = delete;
    named_pipe& operator=(const named_pipe&) = delete;
    const std::string& path() const { return path_; }

    // Writes the content in pieces from a thread of its own, then closes the writing end.
    void feed(bytes content)
    {
        // Call feed once per object: assigning over a thread that is still joinable terminates the
        // process. The thread uses this object's members, which is why the destructor joins it.
        feeder_ = std::thread([this, content = std::move(content)] {
            for (std::size_t at = 0; at < content.size();) {
                const std::size_t piece = std::min<std::size_t>(content.size() - at, 10000);
                const ssize_t written = write(writer_, content.data() + at, piece);
                if (written <= 0)
                    break;
                at += static_cast<std::size_t>(written);
            }
            // Closing the last writing end is what gives the reader its end of file. fed_ is set
            // last, so the destructor stops draining only when no write can still be waiting.
            close(writer_);
            writer_ = -1;
            fed_ = true;
        });
    }

private:
    scratch_folder folder_;
    std::string path_;
    int writer_;
    std::thread feeder_;
    std::atomic<bool> fed_ = false;
};

// Files that are not regular files are refused with a reason that names them.
TEST(FirmwareFile, NonRegularFileIsNamedInTheReason)
{
    struct refused {
        std::string path;
        int status;
        std::string err;
    };
    const std::string folder = std::filesystem::temp_directory_path().string();
    // The procfs entry counts as a regular file by its type and fails only when its size is
    // sought, hence 74 with a system error. The folder and the device are refused for what they
    // are, with 66.
    for (const refused& given :
         {refused{"/proc/self/status", 74, "Invalid argument: Could not find the size of /proc/self/status\n"},
          refused{folder, 66, folder + " is a directory, not a firmware file\n"},
          refused{"/dev/zero", 66, "/dev/zero is a device, not a firmware file\n"}}) {
        SCOPED_TRACE(given.path);
        dfu_file file;
        file.path = given.path.c_str();
        const outcome result = load(file);
        EXPECT_EQ(result.status, given.status);
        EXPECT_EQ(result.err, given.err);
        EXPECT_EQ(file.total_size, 0);
    }
}

// A FIFO is read to its end as a stream, as standard input is, and gives the record a
// file of the same content gives.
TEST(FirmwareFile, FifoIsReadToItsEnd)
{
    // Larger than the 64 KiB a Linux FIFO holds by default, so the feeder is still blocked with
    // its end open when load opens the path. A short content could be written and closed
    // beforehand, and that open would then wait for a writer.
    const bytes content = with_suffix(pattern(200000), 0x0483, 0xDF11, 0x011A);
    named_pipe fifo;
    fifo.feed(content);
    dfu_file file;
    file.path = fifo.path().c_str();
    const outcome result = load(file, SUFFIX_REQUIRED, PREFIX_OPTIONAL, 1);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Read " + std::to_string(content.size()) + " bytes from " + fifo.path() +
                              "\nDFU suffix version 11a\n");
    EXPECT_EQ(loaded_bytes(file), content);
    EXPECT_EQ(file.suffix_length, 16);
    EXPECT_EQ(file.bcdDFU, 0x011A);
}
#endif

TEST(FirmwareFile, SuffixIsForbiddenSilentlyAbsent)
{
    dfu_file file;
    // Under SUFFIX_FORBIDDEN a missing suffix is the wanted state, so the warning that
    // SUFFIX_OPTIONAL gives for such a file must not appear.
    const outcome result = load_content(file, pattern(100), SUFFIX_FORBIDDEN, PREFIX_FORBIDDEN);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

TEST(FirmwarePrefix, TiStellarisBeforeASuffix)
{
    dfu_file file;
    const bytes content = with_suffix(ti_stellaris(300, pattern(300)), 0x1CBE, 0x00FF);
    const outcome result = load_content(file, content, SUFFIX_OPTIONAL, PREFIX_REQUIRED, 1);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "DFU suffix version 100\n"
                          "Possible TI Stellaris DFU prefix with the following properties\n"
                          "Address:        0x00000800\n"
                          "Payload length: 300\n");
    EXPECT_EQ(file.prefix_kind, PREFIX_TI_STELLARIS);
    EXPECT_EQ(file.prefix_length, 8);
    // The header's third and fourth bytes hold 2, counted in units of 1 KiB: 2 * 1024 = 0x800.
    EXPECT_EQ(file.prefix_address, 0x800U);
}

TEST(FirmwarePrefix, TiStellarisLengthMustMatchThePayload)
{
    dfu_file file;
    // 316 is the 300 payload bytes plus the 16 of the suffix, the length that would seem to match
    // if the suffix were counted as payload.
    load_content(file, with_suffix(ti_stellaris(316, pattern(300)), 1, 2));
    EXPECT_EQ(file.prefix_kind, PREFIX_NONE);
    EXPECT_EQ(file.prefix_length, 0);
}

TEST(FirmwarePrefix, NxpLpcWhenItFits)
{
    // Bytes 05 01 read lowest first are 0x0105 = 261, and half of that, rounded down, is the 130
    // kiByte expected below. The file has only 40 bytes, so the declared length is reported
    // without being held against the real size.
    bytes content = {0x5A, 0xFF, 0x05, 0x01};
    content.resize(40, 0xEE);
    dfu_file file;
    const outcome result = load_content(file, content, SUFFIX_OPTIONAL, PREFIX_OPTIONAL, 1);
    EXPECT_EQ(result.out, "Possible unencrypted NXP LPC DFU prefix with the following properties\n"
                          "Payload length: 130 kiByte\n");
    EXPECT_EQ(file.prefix_kind, PREFIX_NXP_LPC);
    EXPECT_EQ(file.prefix_length, 16);
}

TEST(FirmwarePrefix, NxpLpcThatDoesNotFitIsNone)
{
    bytes content = {0x1A, 0x3F};
    // Twelve bytes cannot hold the 16-byte prefix, whatever the first two say.
    content.resize(12);
    dfu_file file;
    load_content(file, content);
    EXPECT_EQ(file.prefix_kind, PREFIX_NONE);
    EXPECT_EQ(file.prefix_length, 0);
}

TEST(FirmwareFile, SecondLoadReplacesTheFirst)
{
    dfu_file file;
    // The first content is longer and has identifiers of its own, so anything left over from it
    // would show in the checks after the second load.
    load_content(file, with_suffix(pattern(5000), 1, 2));
    load_content(file, pattern(10));
    EXPECT_EQ(loaded_bytes(file), pattern(10));
    EXPECT_EQ(file.suffix_length, 0);
    EXPECT_EQ(file.idVendor, 0xFFFF);
}

class StandardInput : public testing::TestWithParam<std::size_t> {};

TEST_P(StandardInput, GivesTheSameRecordAsTheNamedFile)
{
    // The 16-byte suffix brings the first three sizes to 65536, 65537 and 65552: exactly one read
    // step, one byte into the second, and a suffix lying wholly in the second.
    const bytes content = with_suffix(pattern(GetParam()), 0x0483, 0xDF11, 0x011A);
    const temporary_file source(content);
    dfu_file named;
    named.path = source.path().c_str();
    load(named);
    dfu_file piped;
    const outcome result = load_from_standard_input(source, piped, SUFFIX_OPTIONAL, 1);
    EXPECT_EQ(result.out, "Read " + std::to_string(content.size()) + " bytes from stdin\nDFU suffix version 11a\n");
    EXPECT_EQ(loaded_bytes(piped), content);
    EXPECT_EQ(piped.total_size, named.total_size);
    EXPECT_EQ(piped.suffix_length, named.suffix_length);
    EXPECT_EQ(piped.idVendor, named.idVendor);
    EXPECT_EQ(piped.idProduct, named.idProduct);
    EXPECT_EQ(piped.bcdDFU, named.bcdDFU);
    EXPECT_EQ(piped.dwCRC, named.dwCRC);
}

// Sizes around the 64 KiB read step, and a few MiB.
INSTANTIATE_TEST_SUITE_P(Sizes, StandardInput,
                         testing::Values(65536 - 16, 65536 - 15, 65536, 3 * 1024 * 1024 + 17));

TEST(StandardInputRules, SuffixRequiredOnlyWarns)
{
    const temporary_file source(pattern(65536));
    dfu_file file;
    // The same rule ends the run with 65 for a named file; from standard input it only produces
    // the warning, and the data is kept.
    const outcome result = load_from_standard_input(source, file, SUFFIX_REQUIRED);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "Warning: Invalid DFU suffix signature\n" + future_release);
    EXPECT_EQ(loaded_bytes(file), pattern(65536));
}

// A folder cannot be opened as a file descriptor on Windows.
#ifndef _WIN32
TEST(StandardInputRules, DirectoryIsAReadError)
{
    const int folder = open(std::filesystem::temp_directory_path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    dfu_file file;
    file.path = "-";
    outcome result;
    {
        // The block ends the redirect before the checks, so standard input is restored even when
        // one of them fails.
        const standard_input_from redirect(folder);
        result = load(file);
    }
    close(folder);
    EXPECT_EQ(result.status, 74);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Is a directory: Could not read firmware from standard input\n");
}
#endif

TEST(StandardInputRules, PipeThatDeliversInSmallPiecesIsReadToItsEnd)
{
    const bytes content = pattern(1024 * 1024 + 3);
    int ends[2];
#ifdef _WIN32
    ASSERT_EQ(_pipe(ends, 65536, _O_BINARY), 0);
#else
    ASSERT_EQ(pipe(ends), 0);
#endif
    // The pipe holds far less than the content, so writing has to go on while load reads; on a
    // single thread the write would block for good.
    std::thread writer([&] {
        for (std::size_t done = 0; done < content.size();) {
            const std::size_t piece = std::min<std::size_t>(1000, content.size() - done);
            done += static_cast<std::size_t>(write(ends[1], content.data() + done, static_cast<unsigned>(piece)));
            // Pauses about once per 100000 bytes, which lets the reader empty the pipe and meet
            // short reads before the end.
            if (done % 100000 < 1000)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        close(ends[1]);
    });
    dfu_file file;
    file.path = "-";
    outcome result;
    {
        const standard_input_from redirect(ends[0]);
        result = load(file);
    }
    writer.join();
    close(ends[0]);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(loaded_bytes(file), content);
}

TEST(WriteBlock, WritesAllOrEndsTheRun)
{
    const scratch_folder folder;
    // binary_mode keeps Windows from expanding newline bytes in the pattern, which would change
    // the size read back.
    const int descriptor = open(folder.file("block.bin").c_str(), O_RDWR | O_CREAT | O_EXCL | binary_mode, 0600);
    ASSERT_GE(descriptor, 0);
    const bytes data = pattern(70000);
    const outcome written = capture([&] {
        write_block(descriptor, data.data(), 0);
        write_block(descriptor, data.data(), data.size());
    });
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.out + written.err, "");
    // One byte of room more than was written, to see that nothing follows.
    bytes back(data.size() + 1);
    lseek(descriptor, 0, SEEK_SET);
    EXPECT_EQ(read(descriptor, back.data(), static_cast<unsigned>(back.size())), static_cast<ssize_t>(data.size()));
    back.pop_back();
    EXPECT_EQ(back, data);
    close(descriptor);

    const outcome failed = capture([&] { write_block(-1, data.data(), 4); });
    EXPECT_EQ(failed.status, 74);
    EXPECT_EQ(failed.err, "Bad file descriptor: Could not write 4 bytes to file -1\n");
}

}  // namespace
