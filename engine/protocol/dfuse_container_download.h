#pragma once

#include "dfu_interface.h"
#include "dfuse_container.h"

#include <span>
#include <vector>

// Writes every image of a DfuSe container, read and checked whole before (see
// plan_download), to the alternate setting it names, and with verify reads each image
// back. chain: the selected record (with the open handle), then the device's other
// alternate settings, each with its memory layout built. Images for a setting the
// device lacks are skipped. Returns 0, or the first non-zero result of an element
// write; an image that reads back different ends the run (status 74).
int dfuse_write_container(std::span<dfu_interface> chain, int transfer_size, const std::vector<dfuse_image>& images);
