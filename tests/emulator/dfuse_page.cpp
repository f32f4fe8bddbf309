// dfuse_page [--no-erase] ADDRESS: erases the 2 KiB flash page at ADDRESS of the
// boot loader at 0483:df11, programs a test pattern into it and reads it back, all
// through DfuSe requests. Exit status 0 when the page reads back as programmed, 1 when
// the device refused to program it, 2 for any other failure.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dfu_link.h"
#include "page_pattern.h"

namespace {

constexpr uint8_t state_dnload_idle = 5;

bool report(const char* step, const dfu_link::status& status)
{
    std::printf("%s: result %d state %u status %u\n", step, status.result, status.state, status.code);
    return status.result == 6 && status.state == state_dnload_idle;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool erase = !(argc == 3 && std::strcmp(argv[1], "--no-erase") == 0);
    if (argc != (erase ? 2 : 3)) {
        std::fprintf(stderr, "usage: dfuse_page [--no-erase] ADDRESS\n");
        return 2;
    }
    const auto address = static_cast<uint32_t>(std::strtoul(argv[argc - 1], nullptr, 0));
    dfu_link link(0x0483, 0xDF11);
    if (!link.is_open() || link.set_alternate(0) != 0) {
        std::fprintf(stderr, "cannot open the boot loader\n");
        return 2;
    }
    if (erase && !report("erase", link.erase_page(address)))
        return 2;
    if (!report("set-address", link.set_address(address)))
        return 2;
    const std::vector<uint8_t> pattern = page_pattern(address);
    if (!report("program", link.download_block(2, pattern)))
        return 1;

    std::vector<uint8_t> read_back;
    if (link.abort() != 0 || link.upload(2, static_cast<uint16_t>(pattern.size()), read_back) < 0) {
        std::fprintf(stderr, "cannot read the page back\n");
        return 2;
    }
    const bool same = read_back == pattern;
    std::printf("read back: %s\n", same ? "same" : "different");
    return same ? 0 : 2;
}
