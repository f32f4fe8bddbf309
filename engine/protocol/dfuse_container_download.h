#pragma once

#include "dfu_interface.h"
#include "firmware_file.h"

#include <span>

// Writes every image of a DfuSe container to the alternate setting it names, the
// container checked whole before the first request. chain: the selected record (with
// the open handle), then the device's other alternate settings, each with its memory
// layout built. Images for a setting the device lacks are skipped. Returns 0, or the
// first non-zero result of an element write.
int dfuse_write_container(std::span<dfu_interface> chain, int transfer_size, const dfu_file& file);
