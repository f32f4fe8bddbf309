#include "firmware_file.h"

#include "diagnostics.h"
#include "file_access.h"
#include "little_endian.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>

namespace vornix {

namespace {

// Built at compile time: each entry is its index put through eight shift steps of the reflected
// polynomial. Index 128, for example, is shifted down to 1 in seven steps, and the eighth turns it
// into 0xEDB88320.
constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t index = 0; index < table.size(); ++index) {
        std::uint32_t value = index;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) != 0 ? 0xEDB88320U ^ (value >> 1) : value >> 1;
        table[index] = value;
    }
    return table;
}();

// Standard input is read in steps of this size.
constexpr std::size_t input_step = 65536;
// A single read never asks for more than this.
constexpr std::size_t largest_read = 0x7FFFF000;


bool verbose()
{
    return verbosity() >= 1;
}

[[noreturn]] void fail_too_big()
{
    // No system call has failed here, so errno is set by hand to give the system error report a
    // fitting reason.
    errno = EOVERFLOW;
    fatal_system_error(status_software, "File size is too big");
}

// Moves the buffer into a block of the new size; false, with the buffer as it was, when
// memory runs out.
bool resize(firmware_buffer& buffer, std::size_t size)
{
    void* block = std::realloc(buffer.get(), size);
    if (block == nullptr)
        return false;
    // After a successful realloc the old pointer is no longer valid. It is released first, since
    // reset alone would free it a second time.
    static_cast<void>(buffer.release());
    buffer.reset(static_cast<std::uint8_t*>(block));
    return true;
}

// Reads a stream (standard input, a pipe, a FIFO) until its end: a pipe may deliver less
// than was asked for long before it ends. The buffer grows geometrically, so the image
// is moved a few times at most. name: the stream in messages.
void read_stream(dfu_file& file, int descriptor, const char* name)
{
    std::size_t capacity = input_step;
    file.data.reset(static_cast<std::uint8_t*>(dfu_malloc(capacity)));
    std::size_t total = 0;
    for (;;) {
        if (capacity - total < input_step) {
            const std::size_t grown = std::min(std::max(2 * capacity, total + input_step),
                                               std::size_t{INT32_MAX} + input_step);
            if (!resize(file.data, grown))
                fatal_system_error(status_software, "Could not allocate firmware buffer");
            capacity = grown;
        }
        const long long count = read_bytes(descriptor, file.data.get() + total, input_step);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fatal_system_error(status_io_error, "Could not read firmware from %s", name);
        }
        total += static_cast<std::size_t>(count);
        if (total > INT32_MAX)
            fail_too_big();
    }
    // Give back the unused room; when even that fails the larger block serves as well.
    static_cast<void>(resize(file.data, std::max<std::size_t>(total, 1)));
    file.total_size = static_cast<std::int32_t>(total);
}

void read_standard_input(dfu_file& file)
{
    binary_standard_input();
    read_stream(file, 0, "standard input");
    if (verbose())
        out_printf("Read %lli bytes from stdin\n", static_cast<long long>(file.total_size));
}

void read_named_file(dfu_file& file)
{
    const int descriptor = open_for_reading(file.path);
    if (descriptor < 0)
        fatal_system_error(status_no_input, "Could not open file %s for reading", file.path);
    const file_descriptor holder(descriptor);

    switch (kind_of(descriptor)) {
    case file_kind::regular:
        break;
    case file_kind::stream:
        read_stream(file, descriptor, file.path);
        if (verbose())
            out_printf("Read %lli bytes from %s\n", static_cast<long long>(file.total_size), file.path);
        return;
    case file_kind::directory:
        fatal_error(status_no_input, "%s is a directory, not a firmware file", file.path);
    case file_kind::device:
        fatal_error(status_no_input, "%s is a device, not a firmware file", file.path);
    case file_kind::unknown:
        fatal_system_error(status_no_input, "Could not tell what %s is", file.path);
    }

    // Files of the kernel's own (in /proc, for one) are regular but have no size.
    const file_offset size = seek(descriptor, 0, SEEK_END);
    if (size < 0)
        fatal_system_error(status_io_error, "Could not find the size of %s", file.path);
    if (size > INT32_MAX)
        fail_too_big();
    if (seek(descriptor, 0, SEEK_SET) != 0)
        fatal_system_error(status_io_error, "Could not seek to beginning");

    file.total_size = static_cast<std::int32_t>(size);
    file.data.reset(static_cast<std::uint8_t*>(dfu_malloc(static_cast<std::size_t>(size))));
    const auto wanted = static_cast<std::size_t>(size);
    std::size_t done = 0;
    errno = 0;
    while (done < wanted) {
        const long long count = read_bytes(descriptor, file.data.get() + done, std::min(wanted - done, largest_read));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    if (done < wanted)
        fatal_system_error(status_io_error, "Could only read %lld of %lld bytes from %s",
                           static_cast<long long>(done), static_cast<long long>(wanted), file.path);
}

// Why the file's last bytes are no valid suffix, and whether there is none at all (not a
// damaged one); no reason when they are one.
struct suffix_check {
    const char* reason = nullptr;
    bool missing = false;
};

suffix_check suffix_refusal(dfu_file& file)
{
    if (file.total_size < dfu_suffix_size)
        return {"File too short for DFU suffix", true};
    const std::uint8_t* suffix = file.data.get() + file.total_size - dfu_suffix_size;
    if (suffix[8] != 'U' || suffix[9] != 'F' || suffix[10] != 'D')
        return {"Invalid DFU suffix signature", true};
    file.dwCRC = read_le32(suffix + 12);
    if (file.dwCRC != dfu_file_crc(file.data.get(), static_cast<std::size_t>(file.total_size) - 4))
        return {"DFU suffix CRC does not match", false};
    return {};
}

// Call only after suffix_refusal has returned nullptr, which proves that 16 bytes exist. The
// fields are read at fixed distances from the end of the file, so a declared length above 16 does
// not move them.
void take_suffix(dfu_file& file, suffix_rule rule)
{
    const std::uint8_t* suffix = file.data.get() + file.total_size - dfu_suffix_size;
    file.bcdDFU = read_le16(suffix + 6);
    if (verbose())
        out_printf("DFU suffix version %x\n", file.bcdDFU);
    file.suffix_length = suffix[11];
    if (file.suffix_length < dfu_suffix_size)
        fatal_error(status_data_error, "Unsupported DFU suffix length %d", file.suffix_length);
    if (file.suffix_length > file.total_size)
        fatal_error(status_data_error, "Invalid DFU suffix length %d", file.suffix_length);
    file.idVendor = read_le16(suffix + 4);
    file.idProduct = read_le16(suffix + 2);
    file.bcdDevice = read_le16(suffix);
    // Tested last, so a suffix with a bad length is reported as such even when any suffix is
    // forbidden.
    if (rule == SUFFIX_FORBIDDEN)
        fatal_error(status_data_error, "Please remove existing DFU suffix before adding a new one.\n");
}

void check_suffix(dfu_file& file, suffix_rule rule)
{
    const suffix_check checked = suffix_refusal(file);
    if (checked.reason == nullptr) {
        take_suffix(file, rule);
        return;
    }
    if (rule == SUFFIX_REQUIRED) {
        report_error("%s", checked.reason);
        fatal_error(status_data_error, "Valid DFU suffix needed");
    }
    if (rule == SUFFIX_OPTIONAL) {
        // A raw image has none by design: a caller may leave this warning out.
        const output_kind_scope kind(checked.missing ? engine_output_kind::missing_suffix_warning : engine_output_kind::ordinary);
        report_warning("Warning: %s", checked.reason);
        report_warning("A valid DFU suffix will be required in a future vornix release");
    }
}

// Halves the 16-bit little-endian number in bytes 2 and 3, dropping the lowest bit. Bytes 0x03 and
// 0x01 make 259, which gives 129.
std::uint32_t nxp_payload_kib(const std::uint8_t* data)
{
    return static_cast<std::uint32_t>(data[2] >> 1) | static_cast<std::uint32_t>(data[3]) << 7;
}

// Needs suffix_length to be set already. Detection is by pattern only, and a file without a match
// keeps PREFIX_NONE.
void detect_prefix(dfu_file& file)
{
    if (file.total_size < ti_stellaris_prefix_size)
        return;
    const std::uint8_t* data = file.data.get();
    if (data[0] == 0x01) {
        // The length stored in the prefix must equal what remains without prefix and suffix: a
        // 1024-byte file with a 16-byte suffix must state 1000. The signed 64-bit type lets a
        // negative remainder match nothing.
        const long long payload =
            static_cast<long long>(file.total_size) - file.suffix_length - ti_stellaris_prefix_size;
        if (data[1] == 0x00 && read_le32(data + 4) == payload) {
            file.prefix_kind = PREFIX_TI_STELLARIS;
            file.prefix_length = ti_stellaris_prefix_size;
            // The address is stored in units of 1024 bytes, so 8 becomes 0x2000. Widening before
            // the multiplication keeps the largest value, 65535, in range.
            file.prefix_address = std::uint32_t{read_le16(data + 2)} * 1024;
        }
    } else if ((data[0] & 0x3F) == 0x1A && (data[1] & 0x3F) == 0x3F) {
        file.prefix_kind = PREFIX_NXP_LPC;
        file.prefix_length = nxp_lpc_prefix_size;
    }
    // Drops a prefix that would overlap the suffix, as in a 24-byte file with 16 bytes of each.
    // Only the NXP case can get here, since a matching Stellaris length already proves that both
    // fit.
    if (file.suffix_length + file.prefix_length > file.total_size) {
        file.prefix_kind = PREFIX_NONE;
        file.prefix_length = 0;
    }
}

void check_prefix(const dfu_file& file, prefix_rule rule)
{
    if (file.prefix_kind == PREFIX_NONE) {
        if (rule == PREFIX_REQUIRED)
            fatal_error(status_data_error, "Valid DFU prefix needed");
        return;
    }
    if (rule == PREFIX_FORBIDDEN)
        fatal_error(status_data_error, "A prefix already exists, please delete it first");
    if (!verbose())
        return;
    if (file.prefix_kind == PREFIX_TI_STELLARIS)
        out_printf("Possible TI Stellaris DFU prefix with the following properties\n"
                    "Address:        0x%08x\n"
                    "Payload length: %d\n",
                    file.prefix_address, static_cast<int>(read_le32(file.data.get() + 4)));
    else
        out_printf("Possible unencrypted NXP LPC DFU prefix with the following properties\n"
                    "Payload length: %d kiByte\n",
                    static_cast<int>(nxp_payload_kib(file.data.get())));
}

}  // namespace

// Each step uses the low byte of the running value, mixed with the next data byte, to pick a table
// entry. Zero length returns the initial value 0xFFFFFFFF.
std::uint32_t dfu_file_crc(const std::uint8_t* data, std::size_t length)
{
    std::uint32_t crc = 0xFFFFFFFFU;
    for (std::size_t index = 0; index < length; ++index)
        crc = crc_table[(crc ^ data[index]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void load_firmware_file(dfu_file& file, suffix_rule suffix, prefix_rule prefix)
{
    // Everything but path is reset, so a record can be loaded again without keeping results of the
    // previous file.
    file.data.reset();
    file.total_size = 0;
    file.prefix_length = 0;
    file.suffix_length = 0;
    file.prefix_address = 0;
    file.prefix_kind = PREFIX_NONE;
    file.dwCRC = 0;
    file.bcdDFU = 0;
    file.idVendor = file.idProduct = file.bcdDevice = suffix_id_any;

    if (std::string_view(file.path) == "-") {
        read_standard_input(file);
        // Replaces the caller's rule, so for standard input a missing suffix only warns and an
        // existing one is accepted even where it was forbidden.
        suffix = SUFFIX_OPTIONAL;
    } else {
        read_named_file(file);
    }
    check_suffix(file, suffix);
    detect_prefix(file);
    check_prefix(file, prefix);
}

void write_block(int descriptor, const void* data, std::size_t count)
{
    const long long written = write_bytes(descriptor, data, count);
    // The sign is tested before the cast, because a negative result would turn into a huge
    // unsigned count.
    if (written < 0 || static_cast<std::size_t>(written) != count)
        fatal_system_error(status_io_error, "Could not write %d bytes to file %d", static_cast<int>(count),
                           descriptor);
}

}  // namespace vornix
