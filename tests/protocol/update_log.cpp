/*
 * Builds the request log that a desktop update is expected to leave and reads addresses back out
 * of such logs. The expect_ functions append to the log they are given, so their call order is the
 * wire order, and a command or block brings its two polls with it. desktop_update_log chains them
 * into the whole sequence. erased_pages and written_addresses parse the same line format by prefix
 * and position, so a change to the format has to be made on both sides.
 */
#include "update_log.h"

#include <cstdio>

namespace {

constexpr std::uint32_t flash_start = 0x08000000;
constexpr std::uint32_t flash_size = 512 * 1024;
// Offset 0x7C000 from flash_start: page 248 of the 256, counted from 0.
constexpr std::uint32_t flag_address = 0x0807C000;
constexpr std::uint32_t page = 2048;
// The word 0xDEADBEEF, least significant byte first.
const std::vector<std::uint8_t> flag = {0xEF, 0xBE, 0xAD, 0xDE};

void expect_polls(std::vector<std::string>& log)
{
    // The fifth reply byte is the state: 04 is dfuDNBUSY, 05 in the next line is dfuDNLOAD-IDLE.
    log.push_back("getstatus a1 03 0000 0000 0006 000000000400 ok");
    log.push_back("getstatus a1 03 0000 0000 0006 000000000500 ok");
}

void expect_region(std::vector<std::string>& log, std::uint32_t address, const std::uint8_t* data, std::size_t size)
{
    // The address is set anew for each page, so every block can carry number 2. 5000 bytes give
    // blocks of 2048, 2048 and 904; size 0 adds nothing.
    for (std::size_t offset = 0; offset < size; offset += page) {
        expect_command(log, "set-address", 0x21, address + static_cast<std::uint32_t>(offset));
        expect_block(log, data + offset, std::min<std::size_t>(page, size - offset));
    }
}

// The address of a special command's line, given the line's start up to the command byte.
std::vector<std::uint32_t> command_addresses(const std::vector<std::string>& log, const std::string& prefix)
{
    std::vector<std::uint32_t> addresses;
    for (const std::string& line : log) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::uint32_t address = 0;
        // The address is sent low byte first, so it is read from its last byte back: 00c00708
        // becomes 0x0807C000.
        for (int byte = 3; byte >= 0; --byte)
            address = address << 8 |
                      static_cast<std::uint32_t>(std::stoul(line.substr(prefix.size() + 2 * byte, 2), nullptr, 16));
        addresses.push_back(address);
    }
    return addresses;
}

}  // namespace

std::vector<std::uint32_t> erased_pages(const std::vector<std::string>& log)
{
    return command_addresses(log, "erase 21 01 0000 0000 0005 41");
}

std::vector<std::uint32_t> written_addresses(const std::vector<std::string>& log)
{
    const std::string set_address = "set-address 21 01 0000 0000 0005 21";
    std::vector<std::uint32_t> written;
    std::uint32_t pointer = 0;
    for (const std::string& line : log) {
        // Writes without a new address repeat the last one; a write before any set-address counts
        // as 0.
        if (line.rfind(set_address, 0) == 0)
            pointer = command_addresses({line}, set_address).front();
        else if (line.rfind("write ", 0) == 0)
            written.push_back(pointer);
    }
    return written;
}

void expect_command(std::vector<std::string>& log, const char* kind, std::uint8_t command, std::uint32_t address)
{
    char line[80];
    // Erasing 0x0807C000 gives the data 4100c00708.
    std::snprintf(line, sizeof line, "%s 21 01 0000 0000 0005 %02x%02x%02x%02x%02x ok", kind, command,
                  address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF, address >> 24);
    log.push_back(line);
    expect_polls(log);
}

void expect_block(std::vector<std::string>& log, const std::uint8_t* data, std::size_t size)
{
    char head[40];
    std::snprintf(head, sizeof head, "write 21 01 0002 0000 %04zx ", size);
    std::string line = head;
    for (std::size_t i = 0; i < size; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", data[i]);
        line += hex;
    }
    log.push_back(line + " ok");
    expect_polls(log);
}

void expect_return_to_idle(std::vector<std::string>& log)
{
    log.push_back("abort 21 06 0000 0000 0000 - ok");
    log.push_back("getstatus a1 03 0000 0000 0006 000000000200 ok");
}

void expect_flag_page_erase(std::vector<std::string>& log)
{
    expect_command(log, "erase", 0x41, flag_address);
    // The read takes its start from this address, and the abort must come between them because an
    // upload starts from dfuIDLE.
    expect_command(log, "set-address", 0x21, flag_address);
    expect_return_to_idle(log);
    log.push_back("read a1 02 0002 0000 0004 ffffffff ok");
    expect_return_to_idle(log);
}

std::vector<std::string> desktop_update_log(const std::vector<std::uint8_t>& image)
{
    std::vector<std::string> log;
    // Rounds up: 5000 bytes take 3 pages, erased at 0x08001000, 0x08000800 and 0x08000000. An
    // empty image gives 0 and skips the loop.
    const std::uint32_t pages = static_cast<std::uint32_t>((image.size() + page - 1) / page);
    expect_flag_page_erase(log);
    for (std::uint32_t number = pages; number >= 1; --number)
        expect_command(log, "erase", 0x41, flash_start + (number - 1) * page);
    expect_region(log, flash_start, image.data(), image.size());
    // The flag's own page is the one erased last, so it is not erased twice.
    expect_command(log, "erase", 0x41, flag_address);
    expect_region(log, flag_address, flag.data(), flag.size());
    expect_return_to_idle(log);
    return log;
}

std::vector<std::uint8_t> flash_after_update(const std::vector<std::uint8_t>& image)
{
    std::vector<std::uint8_t> flash(flash_size, 0xFF);
    // The image must fit in flash_size, as the copy does not check. The flag is copied second, so
    // its four bytes win over image data there.
    std::copy(image.begin(), image.end(), flash.begin());
    std::copy(flag.begin(), flag.end(), flash.begin() + (flag_address - flash_start));
    return flash;
}
