#pragma once

#include "dfu_interface.h"

#include <cstdint>

// The page that holds the success flag; the reverse erase order erases it first.
inline constexpr std::uint32_t flag_page_address = 0x0807C000;

// Erases the region's 2048-byte pages (in reverse order: the flag page first, then the
// pages from the top down) and programs it chunk by chunk, each chunk after its own
// SET_ADDRESS. Returns 0, or -2 when the reverse order may not erase the flag page;
// every other failure ends the run. The record's memory layout must be built.
int dfuse_write_element(const dfu_interface& record, std::uint32_t address, std::uint32_t size,
                        const unsigned char* data, int transfer_size);
