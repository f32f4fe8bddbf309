#pragma once

#include "scratch_folder.h"

#include <cstdint>
#include <string>
#include <vector>

using bytes = std::vector<std::uint8_t>;

// count bytes that differ from block to block, so a misplaced block shows.
bytes pattern(std::size_t count);

// Data followed by a DFU suffix; its checksum comes from zlib's CRC-32, independent of
// the engine's own.
bytes with_suffix(bytes data, std::uint16_t vendor, std::uint16_t product, std::uint16_t dfu_version = 0x0100);

// The DFU class requests and bus events of a request log, without the descriptor reads
// of probing.
std::vector<std::string> wire(const std::vector<std::string>& log_lines);

// Standard output with the progress bar's drawings taken out; what the bar drew is
// checked through the hook.
std::string without_progress_bars(const std::string& out);

// Request log lines as the bench writes them.
std::string hex(const bytes& data);
std::string getstatus_line(int state, int status = 0, int interface_number = 0, std::uint32_t poll_ms = 0);
std::string dnload_line(unsigned block, const bytes& data, const char* outcome = "ok");
std::string upload_line(unsigned block, unsigned length, const bytes& received);
