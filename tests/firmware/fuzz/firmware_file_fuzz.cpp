// Loads arbitrary bytes as a firmware file, through a path or standard input, under
// every suffix and prefix rule, and checks the record against the bytes.

#include "diagnostics.h"
#include "firmware_file.h"
#include "diagnostics.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

using namespace vornix;

namespace {

void require(bool condition)
{
    // Aborting makes the fuzzer keep the input as a crash, and unlike assert it still works in
    // builds with NDEBUG.
    if (!condition)
        std::abort();
}

int content_file()
{
    // One in-memory file serves every input of the process.
    static const int descriptor = memfd_create("firmware", 0);
    return descriptor;
}

void check_record(const dfu_file& file, const std::uint8_t* data, std::size_t size)
{
    require(file.total_size == static_cast<std::int32_t>(size));
    require(std::memcmp(file.data.get(), data, size) == 0);
    require(file.prefix_length + file.suffix_length <= file.total_size);
    require(file.suffix_length == 0 || file.suffix_length >= dfu_suffix_size);
    if (file.suffix_length == 0)
        require(file.idVendor == suffix_id_any && file.idProduct == suffix_id_any && file.bcdDFU == 0);
    else
        require(dfu_file_crc(data, size - 4) == file.dwCRC);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t input_size)
{
    if (input_size == 0)
        return 0;
    // One byte selects all options in mixed radix. For 31: suffix rule 31 % 3 = 1, prefix rule 10
    // % 3 = 1, verbosity 3 % 2 = 1, and 31 / 18 = 1 chooses standard input.
    const unsigned control = input[0];
    const std::uint8_t* data = input + 1;
    const std::size_t size = input_size - 1;

    const int descriptor = content_file();
    // Drops the previous input, whose tail would otherwise follow a shorter one.
    require(ftruncate(descriptor, 0) == 0);
    require(pwrite(descriptor, data, size, 0) == static_cast<ssize_t>(size));
    const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    const bool from_standard_input = (control / 18) % 2 != 0;
    if (from_standard_input) {
        // Descriptor 0 shares this file's offset, which an earlier load may have left at the end.
        require(lseek(descriptor, 0, SEEK_SET) == 0);
        require(dup2(descriptor, 0) == 0);
    }

    this_process().verbose_level = static_cast<std::int32_t>((control / 9) % 2);
    dfu_file file;
    file.path = from_standard_input ? "-" : path.c_str();
    try {
        load_firmware_file(file, static_cast<suffix_rule>(control % 3), static_cast<prefix_rule>(control / 3 % 3));
        check_record(file, data, size);
    } catch (const engine_exit& exit) {
        // Arbitrary content may only be refused as bad data; a status for missing input or failed
        // reading aborts.
        require(exit.status == status_data_error);
    }
    return 0;
}
