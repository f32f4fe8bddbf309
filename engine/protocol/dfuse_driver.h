#pragma once

#include "dfu_interface.h"
#include "firmware_file.h"

#include <span>

// chain: the selected record, then the records after it in the probed list.
int dfuse_run_download(std::span<dfu_interface> chain, int transfer_size, const dfu_file& file, const char* target_string);
int dfuse_run_upload(dfu_interface& record, int transfer_size, int file_descriptor, const char* target_string);
int dfuse_leave(dfu_interface* record, const char* target_string);
