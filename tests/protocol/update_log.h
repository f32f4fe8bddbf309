#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Expected request log lines of the boot loader on the zero timing profile, where each
// command and block is answered busy once and then idle.

// A special command (SET_ADDRESS, ERASE_PAGE) with its address and its two polls.
void expect_command(std::vector<std::string>& log, const char* kind, std::uint8_t command, std::uint32_t address);

// One data block with block number 2 and its two polls.
void expect_block(std::vector<std::string>& log, const std::uint8_t* data, std::size_t size);

// ABORT and the GETSTATUS that finds dfuIDLE.
void expect_return_to_idle(std::vector<std::string>& log);

// The flag page's first erase and the read of the flag word that checks it, which finds
// it erased.
void expect_flag_page_erase(std::vector<std::string>& log);

// The requests of the desktop update of an image at 0x08000000: the flag page, the
// image pages from the top down, the pages upward with an address each, then the
// success flag and the return to dfuIDLE.
std::vector<std::string> desktop_update_log(const std::vector<std::uint8_t>& image);

// The image followed by erased flash, with the success flag at 0x0807C000.
std::vector<std::uint8_t> flash_after_update(const std::vector<std::uint8_t>& image);

// The page addresses of the erase commands on the wire (ERASE_PAGE 0x41 + address).
std::vector<std::uint32_t> erased_pages(const std::vector<std::string>& log);

// The address each written block went to: the SET_ADDRESS before it.
std::vector<std::uint32_t> written_addresses(const std::vector<std::string>& log);
