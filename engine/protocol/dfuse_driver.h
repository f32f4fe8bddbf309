#pragma once

#include "dfu_interface.h"
#include "firmware_file.h"

#include <span>

// The DfuSe operations of a run. chain: the selected record, then the records after it
// in the probed list (the device's other alternate settings). A null target string
// means none was given.

// Erases and writes the file (a raw image at the target address, followed by the
// success flag, or a DfuSe container), or only runs the target string's commands when
// the file has no path. Returns 0, or a negative value when a write failed softly.
int dfuse_run_download(std::span<dfu_interface> chain, int transfer_size, const dfu_file& file,
                       const char* target_string);

// Reads device memory into the file. Returns 0, or the libusb code of a failed read.
int dfuse_run_upload(dfu_interface& record, int transfer_size, int file_descriptor, const char* target_string);

// Asks the device to leave DFU mode. Returns 0 when it did, -1 otherwise; 0 without a
// record.
int dfuse_leave(dfu_interface* record, const char* target_string);
